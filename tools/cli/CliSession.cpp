/*
 * Gives every command of the tool one shared session: messages collapsed onto one line of standard
 * error, a per-frame progress line on a terminal, and a visit's use case run with the port opened
 * first, its error captured and its warnings printed. The constructor connects the visit's
 * FrameSent signal to CliHost::ShowFrame and, given a trace path, writes a header and then every
 * Traffic signal to the trace file. Run stores the report and any error text, and failureText,
 * LineHint and StoppedText read what Run stored, so they only make sense after a Run.
 */
#include "CliSession.h"

#include "Console.h"
#include "Exceptions.h"
#include "StopSignals.h"
#include "TorvixVersion.h"
#include "TrafficLog.h"

#include <QDateTime>

// Joins the trimmed, nonempty lines: after a line ending in . : ! ? or ) comes a plain space,
// after any other line an en dash. For example "Cannot open\n/dev/ttyUSB0\nTry again." becomes
// "Cannot open – /dev/ttyUSB0 – Try again.", and an empty message gives an empty string.
QString OneLine(const QString &message)
{
    QString joined;
    for (const QString &raw : message.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // The separator depends on the last character joined so far and goes only between lines,
        // so the result never starts with one.
        if (!joined.isEmpty()) {
            const QChar last = joined.back();
            joined += last == u'.' || last == u':' || last == u'!' || last == u'?' || last == u')'
                          ? QStringLiteral(" ")
                          : QStringLiteral(" \u2013 ");
        }
        joined += line;
    }
    return joined;
}

void PrintError(const QString &message)
{
    // The cause advice is added before collapsing, so its own line breaks are folded into the
    // single line too.
    WriteText(stderr, QStringLiteral("torvix-cli: ") + OneLine(WithSystemCauseAdvice(message)) + u'\n');
}

void PrintLine(const QString &line)
{
    WriteText(stdout, line + u'\n');
}

// Decided once: when standard error is not a terminal, ShowFrame and EndPass write nothing.
CliHost::CliHost() : progress_(StandardErrorIsTerminal()) {}

void CliHost::ShowFrame(const QByteArray &frame)
{
    // The frame's third byte is shown below, so a frame shorter than three bytes is neither shown
    // nor counted.
    if (!progress_ || frame.size() < 3)
        return;
    ++sent_;
    // The carriage return makes each frame overwrite the previous one, for example "Läser X …
    // 5/40", where X is the frame's third byte and 40 is the total set by StartPass.
    WriteText(stderr, QStringLiteral("\r%1 %2 … %3/%4 ").arg(verb_, QChar::fromLatin1(frame.at(2))).arg(sent_).arg(total_));
}

bool CliHost::Stopping() const
{
    return StopRequested();
}

// Called by open with the number of frames the visit flagged; the sent count restarts at zero for
// each pass.
void CliHost::StartPass(const QString &verb, int frames)
{
    verb_ = verb;
    total_ = frames;
    sent_ = 0;
}

void CliHost::EndPass()
{
    // Erases the progress line so the messages that follow start on a clean line; nothing is
    // erased when nothing was drawn.
    if (progress_ && sent_ > 0)
        WriteText(stderr, QStringLiteral("\r\033[K"));
}

// host_'s address goes to the controller, which works only because host_ is declared before
// controller_ and is therefore built first.
CliSession::CliSession(const QString &device, const QString &tracePath) : controller_(device, &host_)
{
    QObject::connect(&controller_.Visit(), &TVisit::FrameSent, [this](const QByteArray &frame) { host_.ShowFrame(frame); });
    // Without a trace path there is no file and the Traffic signal is not connected.
    if (tracePath.isEmpty())
        return;
    trace_ = std::make_unique<QFile>(tracePath);
    // Truncate starts each trace anew; a file that cannot be opened ends construction with the
    // Refused code before any port is touched.
    if (!trace_->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw Failure{Refused, QStringLiteral("Spårfilen kan inte skrivas: %1 (%2)").arg(tracePath, trace_->errorString())};
    trace_->write(QStringLiteral("Torvix %1, trafik på %2, %3\n")
                      .arg(QStringLiteral(TORVIX_VERSION), device,
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd")))
                      .toUtf8());
    // Each exchange is written and flushed at once, so the file holds everything up to a stop or a
    // crash.
    QObject::connect(&controller_.Visit(), &TVisit::Traffic, [this](TTrafficDirection direction, const QByteArray &bytes) {
        const TTrafficEntry entry{QDateTime::currentDateTime(), direction, bytes};
        trace_->write(TTrafficLog::Line(entry).toUtf8() + '\n');
        trace_->flush();
    });
}

// open runs outside the try, so its PortFailed Failure leaves Run without EndPass or warnings.
// error_ and last_ are cleared so that an earlier command's text cannot leak into this one.
TCommandReport CliSession::Run(const QString &verb, const std::function<TCommandReport()> &command)
{
    open(verb);
    error_.clear();
    last_ = TCommandReport();
    try {
        last_ = command();
    } catch (const EJournalError &) {
        // In the report, as JournalFailure.
        last_ = Visit().LastReport();
    } catch (const Exception &error) {
        // A throwing command returns nothing, so the report is taken from the visit. Only the
        // error message goes into error_, which makes failureText describe a reply fault.
        last_ = Visit().LastReport();
        error_ = error.Message();
        // What the reply error means follows the conversion's English.
        if (dynamic_cast<const EReplyError *>(&error))
            error_ += u'\n' + ReplyErrorAdvice(TAdviceFor::CommandLine);
    }
    // Runs on both paths, clearing the progress line before any warning goes to standard error.
    host_.EndPass();
    // stopped_ is only ever set here and never cleared, so one aborted pass makes WasStopped true
    // for the rest of the session.
    warn(last_);
    // Only a stop signal stops a pass of this program.
    if (Visit().PassReport().End == TPassEnd::Aborted)
        stopped_ = true;
    return last_;
}

// Both notes go through PrintError, so each comes out as one prefixed line.
void CliSession::warn(const TCommandReport &report)
{
    // Warnings that do not end the command: the story is kept either way.
    if (!report.StoreNote.isEmpty())
        PrintError(report.StoreNote);
    if (!report.ExportWarning.isEmpty())
        PrintError(QStringLiteral("varning: ") + report.ExportWarning);
}

// Finish gives the report of the whole command. Check runs last, so the warnings are printed
// before a journal failure ends the command with NotKept.
void CliSession::Whole::End()
{
    TCommandReport report = command_.Finish();
    // The runs inside have printed the store's note already.
    report.StoreNote.clear();
    session_.warn(report);
    Check(report);
}

// Check runs before the End test, so a journal failure ends with NotKept rather than NoContact.
void CliSession::ReadAll()
{
    const TCommandReport report = Run(QStringLiteral("Läser"), [this] { return Visit().ReadAll(); });
    Check(report);
    // Every end other than Completed, Aborted included, exits with NoContact, the failure text and
    // the line hint, if there is one.
    if (report.End != TPassEnd::Completed)
        throw Failure{NoContact, failureText(report), LineHint(report)};
}

// Only JournalFailure is tested here; an empty string means the journal was kept.
void CliSession::Check(const TCommandReport &report)
{
    if (!report.JournalFailure.isEmpty())
        throw Failure{NotKept, report.JournalFailure};
}

// A captured reply error takes precedence; otherwise the text names the device and appends the
// report's Detail.
QString CliSession::failureText(const TCommandReport &report)
{
    if (!error_.isEmpty())
        return QStringLiteral("Fel i svaret från styrsystemet: %1").arg(error_);
    return QStringLiteral("Ingen kontakt med styrsystemet på %1. Kontrollera kabeln och att rätt serieport används. %2")
        .arg(Device(), report.Detail);
}

// Only NoContact and Error ends point at the line; every other end gives an empty hint.
QString CliSession::LineHint(const TCommandReport &report)
{
    if (report.End != TPassEnd::NoContact && report.End != TPassEnd::Error)
        return QString();
    return QStringLiteral("Felsök förbindelsen med \"torvix-cli diagnose %1\": den säger vad som kommer tillbaka "
                          "på porten och vad som bör göras.")
        .arg(Device());
}

// The flagged count is read before the port opens, and StartPass runs only after the port has
// opened. When the serial message ends in '.', the advice follows after a space; otherwise ". " is
// added. For example "Permission denied" becomes "Permission denied. <advice>".
void CliSession::open(const QString &verb)
{
    const int frames = Visit().Flagged();
    try {
        controller_.Port().SetOpen(true);
    } catch (const Exception &error) {
        QString why = error.Message();
        // The port layer's English gets a Swedish line on what to do.
        if (const auto *serial = dynamic_cast<const ESerialError *>(&error)) {
            const QString advice = SerialAdvice(*serial, TAdviceFor::CommandLine);
            if (!advice.isEmpty())
                why += (why.endsWith(u'.') ? QStringLiteral(" ") : QStringLiteral(". ")) + advice;
        }
        throw Failure{PortFailed, QStringLiteral("Serieporten %1 kan inte öppnas: %2").arg(Device(), why)};
    }
    host_.StartPass(verb, frames);
}

QString CliSession::StoppedText(bool writing)
{
    QStringList done;
    const TPassReport &pass = Visit().PassReport();
    // Points that answered without a value count as answered.
    const qsizetype answered = pass.Read.size() + pass.ReadNoValue.size();
    // The read count is shown only when the pass made no writes. For example, 12 read, 2 without a
    // value and 6 not read gives "14 av 20".
    if (pass.Writes.isEmpty() && answered + pass.NotRead.size() > 0)
        done << QStringLiteral("%1 av %2 värden lästa").arg(answered).arg(answered + pass.NotRead.size());
    qsizetype sent = 0;
    qsizetype taken = 0;
    // Writes come from the last Run's report. For example, 3 writes with 2 sent and 1 taken gives
    // "2 av 3 … tog 1" and adds the change-log line.
    for (const TWriteOutcome &write : std::as_const(last_.Writes)) {
        sent += write.State != TWriteState::NotSent ? 1 : 0;
        taken += write.State == TWriteState::Taken ? 1 : 0;
    }
    if (sent > 0) {
        done << QStringLiteral("%1 av %2 ändringar skickade, styrsystemet tog %3 av dem").arg(sent).arg(last_.Writes.size()).arg(taken);
        if (taken > 0)
            done << QStringLiteral("det styrsystemet tog står i ändringsloggen");
    } else if (writing) {
        done << QStringLiteral("ingenting har skickats");
    }
    // The cause goes in parentheses only when StopCause is nonempty; with nothing done, the text
    // ends with a bare period.
    const QString cause = StopCause();
    return QStringLiteral("avbruten%1%2")
        .arg(cause.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(cause),
             done.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + done.join(QStringLiteral("; ")) + u'.');
}
