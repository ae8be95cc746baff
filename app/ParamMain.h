#pragma once

#include "Graphics.h"
#include "Transfer.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

namespace Ui {
class FormMain;
}

class QLabel;
class QTimer;
class TComPort;
class TCompareDialog;
class TFileDialog;
class TFormTraffic;
class TOpenDialog;
struct TParameterFileResult;
enum class TFileUse;
struct TParameterKey;
class TSaveDialog;
class TServiceRecordDialog;
class TSmBit;
class TSmIO;
class TSmIOList;
class TTrafficLog;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// The main window: the controller's points, the two transfer commands and
// the parameter-file import.
class TFormMain : public QMainWindow, private TTransferHost
{
    Q_OBJECT
public:
    explicit TFormMain(QWidget *owner = nullptr);
    ~TFormMain() override;

    void FormCreate(QObject *sender);
    void FormClose(QObject *sender, TCloseAction &action);
    void Avsluta1Click(QObject *sender);
    void ButtonUpdateAllClick(QObject *sender);
    void Button1Click(QObject *sender);
    void LaddaParametrar1Click(QObject *sender);
    // Saves the values held now to a parameter file.
    void SparaParametrar1Click(QObject *sender);
    // Reads the controller and compares it with a parameter file.
    void JamforParameterfil1Click(QObject *sender);
    // Sends the pending changes (alarm-mask clicks), then reads them back.
    void SkickaAndringar1Click(QObject *sender);
    // Makes a service record of the values read, as a PDF or on paper.
    void Serviceprotokoll1Click(QObject *sender);
    void VisaTrafik1Click(QObject *sender);
    void OmTorvix1Click(QObject *sender);
    // Shows the port chooser without running a pass.
    void BytSerieport1Click(QObject *sender);
    // An alarm LED's click, passed to its bit only while the mask is known.
    void LarmLedMouseDown(QObject *sender, TMouseButton button, TShiftState shift, int x, int y);

    void IOChanged(QObject *sender);
    void TransferPoints(QObject *sender);
    TPassResult RunPass();
    // Writes the pending writes of these points in a pass that reads nothing,
    // then reads them back; other points keep their flags for a later pass.
    TPassResult SendAndReadBack(const QList<TSmIO *> &points);
    bool SendMsg(QByteArray frame);

    // The point of a title ("T1", "LarmMask" ...), or none.
    TSmIO *Point(const QString &title) const;
    bool PassRunning() const { return passDepth_ > 0; }
    // The window's pass, for whoever watches its traffic.
    TTransfer &Transfer() { return *transfer_; }
    // "LarmMask" holds a value read from the controller (or sent to it) that
    // no later read has put in doubt.
    bool LarmMaskKnown() const;
    static QString LarmMaskUnknownMessage();
    // The name a parameter-file key has in the window: its row label.
    QString KeyCaption(const TParameterKey &key) const;
    // Stands in for the comparison dialog's exec, so that tests can act on it.
    std::function<int(TCompareDialog &)> CompareDialogHook;
    // Stands in for the service record dialog's exec.
    std::function<int(TServiceRecordDialog &)> RecordDialogHook;
    // The save dialog of service records (a PDF file).
    std::unique_ptr<TSaveDialog> RecordDialog;
    // How long a short note stays in the status bar.
    static constexpr int StatusMessageMs = 15000;

    std::unique_ptr<Ui::FormMain> ui;
    TSmIOList *IOList = nullptr;
    QList<TSmIO *> Points;
    QList<TSmBit *> LarmBits;
    TComPort *ComPort1 = nullptr;
    QTimer *Timer1 = nullptr;
    std::unique_ptr<TOpenDialog> OpenDialog1;
    std::unique_ptr<TSaveDialog> SaveDialog1;
    // Every frame of the run; the traffic window shows it once asked for.
    TTrafficLog *TrafficLog = nullptr;
    TFormTraffic *FormTraffic = nullptr;
    // The steady text of the status bar: what to do first, then what the last pass did.
    QLabel *StatusText = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void SetConnected(bool on) override;
    bool Connected() const override;
    void ShowFrame(const QByteArray &frame) override;
    void ShowMessage(const QString &message) override;
    bool Aborted() const override { return closing_; }

    void setCommandsEnabled(bool enabled);
    void markStaleValues();
    // The alarm group shows a change that waits to be sent; "Skicka
    // ändringar" is there while anything waits.
    void showPendingChanges();
    // Runs a file dialog with the parameter-file filter; the chosen path, or
    // an empty text on Cancel.
    QString chooseParameterFile(TFileDialog &dialog);
    // Chooses a parameter file and checks it whole; false on Cancel, after
    // saying why the file is refused, or when the user will not use it
    // without keys it names that Torvix does not know.
    bool openParameterFile(TParameterFileResult &file, TFileUse use);
    void importParameterFile();
    void placeWindow();
    void passEnded(const QList<TSmIO *> &toRead, const QList<TSmIO *> &toWrite);
    void showPassCounts();

    std::unique_ptr<TTransfer> transfer_;
    int passDepth_ = 0;
    QPointer<QWidget> focusBeforePass_;
    bool closing_ = false;
    // Where the window was put at start; a different place at close is the user's.
    QPoint placedAt_;
    // The passes of one command report together in the status bar.
    struct TStatusBatch
    {
        TFormMain &form;
        explicit TStatusBatch(TFormMain &f) : form(f) { ++form.statusBatchDepth_; }
        ~TStatusBatch()
        {
            if (--form.statusBatchDepth_ == 0)
                form.showPassCounts();
        }
    };
    int statusBatchDepth_ = 0;
    qsizetype passesRead_ = 0;
    qsizetype passesWritten_ = 0;
    // The chooser is open because the user asked to change the port.
    bool changingPort_ = false;
};

extern TFormMain *FormMain;
