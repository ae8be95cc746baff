#pragma once

#include "Graphics.h"
#include "Visit.h"

#include <QColor>
#include <QHash>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

namespace Ui {
class FormMain;
}

class QGroupBox;
class QLabel;
class QLineEdit;
class TLed;
class QTimer;
class TComPort;
class TBackupsDialog;
class TChangesDialog;
class TComSelectForm;
class TLineCheckDialog;
struct TLineCheck;
class TCompareDialog;
class TFileDialog;
class TFormTraffic;
class TOpenDialog;
class TParameterEditor;
struct TParameterFileResult;
enum class TFileUse;
struct TParameterKey;
class TSaveDialog;
class TServiceRecordDialog;
class TSession;
class TVisit;
struct TCommandReport;
class TSmBit;
class TSmIO;
class TSmIOList;
class TTrafficLog;

// The close actions a form's close event may choose; the window chooses
// caFree, and the others stay for form code that may set them.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

// The main window: the controller's points, the two transfer commands and
// the parameter-file import.
class TFormMain : public QMainWindow, private TVisitQuestions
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
    // Sends the pending changes (alarm-mask clicks, typed values), then
    // reads them back.
    void SkickaAndringar1Click(QObject *sender);
    // Fil → Ny parameterfil, Redigera parameterfil and Ändra värden: one
    // parameter file in an editor of its own, which needs no controller;
    // Ändra värden starts from the values the controller confirmed.
    void NyParameterfil1Click(QObject *sender);
    void RedigeraParameterfil1Click(QObject *sender);
    void AndraVarden1Click(QObject *sender);
    // Stands in for showing an editor, so that tests can act on it.
    std::function<void(TParameterEditor &)> EditorHook;
    // Makes a service record of the values read, as a PDF or on paper.
    void Serviceprotokoll1Click(QObject *sender);
    void VisaTrafik1Click(QObject *sender);
    // Lists every change the controller confirmed, newest first.
    void VisaAndringar1Click(QObject *sender);
    void ExporteraAndringar1Click(QObject *sender);
    // Where Fil → Exportera ändringar… saves; tests answer it through its hook.
    std::unique_ptr<TSaveDialog> ExportDialog;
    // Compares a copy made before writing with the controller, and sends
    // back what differs.
    void AterstallKopia1Click(QObject *sender);
    void OmTorvix1Click(QObject *sender);
    // Opens the handbook installed with the program.
    void Handbok1Click(QObject *sender);
    // Shows the port chooser without running a pass.
    void BytSerieport1Click(QObject *sender);
    // Checks the line to the controller on the chosen port, asking for a
    // port first when none is chosen.
    void FelsokForbindelsen1Click(QObject *sender);
    // Checks the chosen port's line and shows what it found; the exchanges
    // and the finding go into the traffic view too.
    void CheckConnection();
    // The no-contact message's button that checks the line.
    static QString CheckConnectionCaption() { return QStringLiteral("Felsök förbindelsen…"); }
    // An alarm LED's click, passed to its bit only while the mask is known.
    void LarmLedMouseDown(QObject *sender, TMouseButton button, TShiftState shift, int x, int y);

    void IOChanged(QObject *sender);
    void TransferPoints(QObject *sender);
    // True when no complete reply came (the form's own convention, kept for
    // callers that test it that way round); the pass reads its report instead.
    bool SendMsg(QByteArray frame);

    // The point of a title ("T1", "LarmMask" ...), or none.
    TSmIO *Point(const QString &title) const;
    // The box that shows a point, or none ("LarmMask" shows in LEDs).
    QLineEdit *Box(const TSmIO *point) const;
    bool PassRunning() const { return visit_->PassRunning(); }
    // The visit the window's commands are part of.
    TVisit &Visit();
    // The LEDs show a mask the controller confirmed, or one the user changed
    // by clicking from such a mask, and no later read has put it in doubt.
    bool LarmMaskKnown() const;
    static QString LarmMaskUnknownMessage();
    // What the alarm group's title ends with while its mask may be out of
    // date (the narrow group has room for no more; its tooltip says it).
    static QString StaleGroupEnding() { return QStringLiteral(" (?)"); }
    // The source of a change clicked on the alarm LEDs.
    static QString LedSource() { return TVisit::LedSource(); }
    // A point as messages name it: its row label, with the file's key where
    // that differs ("Önskad Temp (TempSet)").
    QString PointCaption(const TSmIO &point) const;
    // Sends the pending changes and reads them back; true when the
    // controller took every one of them.
    bool SendChanges();
    // With changes waiting, asks whether to send them first, throw them
    // away, or cancel; true when the command may go on.
    bool SettleChanges();
    // Stands in for the comparison dialog's exec, so that tests can act on it.
    std::function<int(TCompareDialog &)> CompareDialogHook;
    // Stands in for the service record dialog's exec.
    std::function<int(TServiceRecordDialog &)> RecordDialogHook;
    // Stand in for the exec of the copies' and the changes' dialogs.
    std::function<int(TBackupsDialog &)> BackupsDialogHook;
    std::function<int(TChangesDialog &)> ChangesDialogHook;
    // Stand in for the exec of the line check's dialog, and of the port
    // chooser that searches the other ports from there.
    std::function<int(TLineCheckDialog &)> LineCheckDialogHook;
    std::function<int(TComSelectForm &)> PortSearchHook;
    // The save dialog of service records (a PDF file).
    std::unique_ptr<TSaveDialog> RecordDialog;
    // The text colour of a value the controller has not confirmed.
    static QColor UnconfirmedColor() { return QColor(0x9c, 0x4a, 0x00); }
    // How long a short note stays in the status bar.
    static constexpr int StatusMessageMs = 15000;

    std::unique_ptr<Ui::FormMain> ui;
    TSmIOList *IOList = nullptr;
    QList<TSmIO *> Points;
    QList<TSmBit *> LarmBits;
    // The LEDs of the alarm bits 0 to 7.
    QList<TLed *> LarmLeds;
    TComPort *ComPort1 = nullptr;
    // Kept for the form's description, which has it; disabled, with no
    // handler, and nothing enables it (the close still stops it if it runs).
    QTimer *Timer1 = nullptr;
    std::unique_ptr<TOpenDialog> OpenDialog1;
    std::unique_ptr<TSaveDialog> SaveDialog1;
    // Every frame of the run; the traffic window shows it once asked for.
    TTrafficLog *TrafficLog = nullptr;
    TFormTraffic *FormTraffic = nullptr;
    // The steady text of the status bar: what to do first, then what the last pass did.
    QLabel *StatusText = nullptr;
    // How many changes wait to be sent, and how to send them; hidden while none.
    QLabel *PendingText = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The visit's questions, answered with the window's dialogs.
    bool SendToOtherController(const QList<TSmIO *> &waiting) override;
    bool StartNewStore(const QString &why) override;
    // Closed during a pass: the exchange on the line gets its answer (at
    // most a second more), then the pass stops and the window goes.
    bool Aborted() const override { return closing_ && (!closedAt_.isValid() || closedAt_.hasExpired(1000)); }
    bool Stopping() const override { return closing_; }

    void setCommandsEnabled(bool enabled);
    // The group boxes that hold the values, the alarm LEDs' last.
    QList<QGroupBox *> valueGroups() const;
    // Each box shows whether its value is the controller's: confirmed,
    // read earlier but not by the last pass (grey), or not confirmed
    // (a change waiting to be sent, or one sent without confirmation).
    void showValueStates();
    void showMaskState();
    // The groups show a change that waits to be sent; "Skicka ändringar" is
    // there while anything waits, and the status bar says how.
    void showPendingChanges();
    void discardChanges();
    // Runs a file dialog with the parameter-file filter; the chosen path, or
    // an empty text on Cancel.
    QString chooseParameterFile(TFileDialog &dialog);
    // Chooses a parameter file and checks it whole; false on Cancel, after
    // saying why the file is refused, or when the user will not use it
    // without keys it names that Torvix does not know.
    bool openParameterFile(TParameterFileResult &file, TFileUse use);
    void importParameterFile();
    // Reads the controller, shows where it differs from the file and can
    // send what differs; source names the change in the journal.
    void compareWithFile(const TParameterFileResult &file, const QString &source, const QString &title);
    void placeWindow();
    // The editor's menu items, and Ändra värden there once the controller was read.
    void setUpEditorCommands();
    // Closes the open editors, each asking about its own changes; false
    // when one stays open.
    bool closeEditors();
    void openEditor(TParameterEditor *editor);
    // What an editor shows, through the comparison: a copy first, only what
    // differs, read back and journaled.
    void sendFromEditor(const TParameterFileResult &file, const QString &source);
    // Each pass runs with the commands disabled.
    void passStarted();
    void passFinished();
    // What a command did: the status bar, and one message after it.
    void showCommandResult(const TCommandReport &report);
    // The message after a command that lost contact, with its button that
    // checks the line.
    void showNoContactMessage(const QString &message);
    TLineCheck runLineCheck(const QString &device);
    void logLineCheck(const TLineCheck &check);
    void searchOtherPorts(const QString &device);

    std::unique_ptr<TVisit> visit_;
    QHash<const TSmIO *, QLineEdit *> boxes_;
    QPointer<QWidget> focusBeforePass_;
    bool closing_ = false;
    QElapsedTimer closedAt_;
    bool grownToForm_ = false;
    // Where the window was put at start; a different place at close is the user's.
    QPoint placedAt_;
    // The chooser is open because the user asked to change the port.
    bool changingPort_ = false;
    // The record's notes, typed once while the window is open (print, then a PDF).
    QString recordNotes_;
};

extern TFormMain *FormMain;
