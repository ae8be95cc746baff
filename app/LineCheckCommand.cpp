// When there is no contact: a check of the line, from the no-contact
// message or the menu, and what it found.

#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Application.h"
#include "ComPort.h"
#include "LineCheck.h"
#include "LineCheckDialog.h"
#include "PortChooser.h"
#include "Probe.h"
#include "TrafficLog.h"

#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// Says that the check runs, and cannot be closed: the port is the check's
// until it ends, which it does within seconds.
class TBusyBox : public QDialog
{
public:
    TBusyBox(const QString &text, QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("LineCheckBusy"));
        setWindowTitle(TApplication::Title());
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(text, this));
        auto *bar = new QProgressBar(this);
        // A range of 0 to 0 makes the bar an endless busy indicator instead of a percentage.
        bar->setRange(0, 0);
        layout->addWidget(bar);
    }

    // Escape and the close box call reject, which does nothing here. The box goes away only when
    // runLineCheck returns and destroys it.
    void reject() override {}
};

} // namespace

// With no port chosen, asks for one first. changingPort_ makes PortPrompt ask a Change question
// while it is set. Cancelling the choice ends the command with no check.
void TFormMain::FelsokForbindelsen1Click(QObject *)
{
    if (ComPort1->ComName().isEmpty()) {
        changingPort_ = true;
        const bool chosen = ComPort1->AskForPort();
        changingPort_ = false;
        if (!chosen)
            return;
    }
    CheckConnection();
}

void TFormMain::showNoContactMessage(const QString &message)
{
    // ShowErrorBox returns the index of the button pressed. The check's caption is the only extra
    // button, at index 0.
    if (ShowErrorBox(message, {CheckConnectionCaption()}) == 0)
        CheckConnection();
}

void TFormMain::CheckConnection()
{
    const QString device = ComPort1->ComName();
    const TLineCheck check = runLineCheck(device);
    logLineCheck(check);
    // The summary stays in the status bar for StatusMessageMs, apart from the dialog.
    ui->StatusBar1->showMessage(check.Summary, StatusMessageMs);

    // A search is offered only when other ports exist and the finding leaves room for the
    // controller to be on another port: no reply, a missing port, or foreign bytes.
    const bool search = !check.OtherPorts.isEmpty()
                        && (check.Finding == TLineFinding::NoReply || check.Finding == TLineFinding::PortMissing
                            || check.Finding == TLineFinding::ForeignBytes);
    TLineCheckDialog dialog(check, search, this);
    // When LineCheckDialogHook is set, it replaces the modal exec and supplies the choice.
    const int choice = LineCheckDialogHook ? LineCheckDialogHook(dialog) : ExecOnTop(dialog);
    if (choice == TLineCheckDialog::SearchPorts)
        searchOtherPorts(device);
    else if (choice == TLineCheckDialog::ShowTraffic)
        VisaTrafik1Click(this);
}

TLineCheck TFormMain::runLineCheck(const QString &device)
{
    TLineCheck check;
    // A thread of its own: the check's waits are its own whatever the
    // window's events do, and the window keeps painting meanwhile.
    const std::unique_ptr<QThread> worker(QThread::create([&check, device] { check = CheckLine(device); }));
    TBusyBox busy(QStringLiteral("Felsöker förbindelsen på %1 …").arg(device), this);
    QEventLoop wait;
    connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    worker->start();
    // Modality is set before show, so the main window takes no input while the loop below runs.
    busy.setWindowModality(Qt::ApplicationModal);
    busy.show();
    busy.raise();
    busy.activateWindow();
    // The loop is skipped when the check has already ended.
    if (!worker->isFinished())
        wait.exec();
    worker->wait();
    return check;
}

void TFormMain::logLineCheck(const TLineCheck &check)
{
    TrafficLog->AppendNote(QStringLiteral("Felsöker förbindelsen på %1").arg(check.Port), check.StartedAt);
    if (!check.Unprompted.isEmpty())
        TrafficLog->Append(TTrafficDirection::Received, check.Unprompted, check.StartedAt);
    for (const TLineExchange &exchange : check.Exchanges) {
        TrafficLog->Append(TTrafficDirection::Sent, exchange.Sent, exchange.SentAt);
        // A reply is stamped at its send time plus the delay to its first byte, rounded and never
        // negative. A FirstByteMs of 12.6 gives SentAt + 13 ms, and a negative delay gives SentAt.
        if (!exchange.Received.isEmpty())
            TrafficLog->Append(TTrafficDirection::Received, exchange.Received,
                               exchange.SentAt.addMSecs(qMax<qint64>(0, qRound64(exchange.FirstByteMs))));
    }
    for (const QString &line : LineCheckText(check))
        if (!line.isEmpty())
            TrafficLog->AppendNote(line);
    TrafficLog->AppendNote(
        QStringLiteral("Felsökningen tog %1 s.").arg(QLocale().toString(double(check.ElapsedMs) / 1000.0, 'f', 1)));
}

void TFormMain::searchOtherPorts(const QString &device)
{
    // The chooser probes each port with ProbePort and starts with the current device selected.
    TComSelectForm chooser(this, TPortQuestion::Change, ProbePort);
    chooser.Preselect(device);
    int result = QDialog::Rejected;
    if (PortSearchHook) {
        result = PortSearchHook(chooser);
    } else {
        // The search starts as the chooser opens, as if its button were pressed.
        QTimer::singleShot(0, &chooser, Guarded([&chooser] { chooser.Search(); }));
        result = ExecOnTop(chooser);
    }
    // The port changes only on acceptance with a device chosen; otherwise the old name stays.
    if (result == QDialog::Accepted && !chooser.SelectedDevice().isEmpty())
        ComPort1->SetComName(chooser.SelectedDevice());
}
