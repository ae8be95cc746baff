#pragma once

#include "Graphics.h"
#include "Transfer.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace Ui {
class FormMain;
}

class QTimer;
class TComPort;
class TOpenDialog;
class TSaveDialog;
class TSmBit;
class TSmIO;
class TSmIOList;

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
    // Shows the port chooser without running a pass.
    void BytSerieport1Click(QObject *sender);
    // An alarm LED's click, passed to its bit only while the mask is known.
    void LarmLedMouseDown(QObject *sender, TMouseButton button, TShiftState shift, int x, int y);

    void IOChanged(QObject *sender);
    void TransferPoints(QObject *sender);
    bool SendMsg(QByteArray frame);

    // The point of a title ("T1", "LarmMask" ...), or none.
    TSmIO *Point(const QString &title) const;
    bool PassRunning() const { return passDepth_ > 0; }
    // "LarmMask" holds a value read from the controller (or sent to it) that
    // no later read has put in doubt.
    bool LarmMaskKnown() const;
    static QString LarmMaskUnknownMessage();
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

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void SetConnected(bool on) override;
    bool Connected() const override;
    void ShowFrame(const QByteArray &frame) override;
    void PumpMessages() override;
    void ShowMessage(const QString &message) override;
    bool Aborted() const override { return closing_; }

    void setCommandsEnabled(bool enabled);
    void markStaleValues();
    void importParameterFile();

    std::unique_ptr<TTransfer> transfer_;
    int passDepth_ = 0;
    QPointer<QWidget> focusBeforePass_;
    bool closing_ = false;
    // The chooser is open because the user asked to change the port.
    bool changingPort_ = false;
};

extern TFormMain *FormMain;
