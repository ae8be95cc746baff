// What a command did, in the status bar and one message after it.

#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Application.h"
#include "ComPort.h"
#include "ParameterPoints.h"
#include "Settings.h"
#include "SmIOList.h"
#include "Visit.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTime>

// Turns a finished command's report into one status-bar line and, when there is something to
// explain, one message box. A second method asks what to do with waiting changes when a different
// controller answers. showCommandResult sorts the report's writes into taken, refused and
// unconfirmed, and sums up what was read and written. It then picks at most one reason the command
// stopped and adds notes about the copy, the store and the export. The message gathers the copy or
// contact failure, details for each value and the journal failure, and is left to the exception
// display when the pass ended in an error.
void TFormMain::showCommandResult(const TCommandReport &report)
{
    // Nothing is shown while the window closes, when the report holds nothing, or after an abort,
    // so the status line keeps what it had.
    if (closing_ || !report.Any || report.End == TPassEnd::Aborted)
        return;
    // The controller answered on this port, so it is the one to offer next time.
    if (!report.AnsweredOn.isEmpty())
        TSettings::SetLastPort(report.AnsweredOn);

    // A step's passing note (a file saved, say) gives way to the command's result.
    ui->StatusBar1->clearMessage();
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    // Number and agreement come together: n = 1 gives "1 värde skrivet", while n = 3 gives "3
    // värden skrivna".
    const auto values = [](qsizetype n, const char *one, const char *many) {
        return n == 1 ? QStringLiteral("1 värde %1").arg(QString::fromUtf8(one))
                      : QStringLiteral("%1 värden %2").arg(n).arg(QString::fromUtf8(many));
    };
    QList<TWriteOutcome> taken, refused, unconfirmed;
    // Writes still in the NotSent state land in none of the three lists; every state other than
    // Taken and NotTaken counts as unconfirmed.
    for (const TWriteOutcome &write : report.Writes) {
        if (write.State == TWriteState::Taken)
            taken.append(write);
        else if (write.State == TWriteState::NotTaken)
            refused.append(write);
        else if (write.State != TWriteState::NotSent)
            unconfirmed.append(write);
    }
    const qsizetype written = taken.size();

    QString done;
    // With 2 values written and 1 read this gives "2 värden skrivna till och 1 värde läst från
    // styrsystemet".
    if (written > 0 && report.Read > 0)
        done = QStringLiteral("%1 till och %2 från styrsystemet")
                   .arg(values(written, "skrivet", "skrivna"), values(report.Read, "läst", "lästa"));
    else if (written > 0)
        done = QStringLiteral("%1 till styrsystemet").arg(values(written, "skrivet", "skrivna"));
    else if (report.Read > 0)
        done = QStringLiteral("%1 från styrsystemet").arg(values(report.Read, "läst", "lästa"));
    const auto count = [](qsizetype n, const char *one, const char *many) {
        return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
    };
    QStringList notes;
    if (!refused.isEmpty())
        notes << QStringLiteral("%1 tog styrsystemet inte emot").arg(refused.size());
    if (!unconfirmed.isEmpty())
        notes << count(unconfirmed.size(), "obekräftat", "obekräftade");

    // Why the command stopped before it was done, where it did.
    QString stopped;
    // Only the first matching reason is used, in this order: a failed copy, another controller
    // answering, a journal failure in a completed pass with no writes, then a port that did not
    // open (with its own text when the report gives one).
    if (!report.CopyFailure.isEmpty())
        stopped = QStringLiteral("ingen säkerhetskopia kunde göras");
    else if (report.OtherController)
        stopped = QStringLiteral("ett annat styrsystem svarar än det ändringarna gjordes för");
    else if (!report.JournalFailure.isEmpty() && report.Writes.isEmpty() && report.End == TPassEnd::Completed)
        stopped = QStringLiteral("besökets historik kan inte föras");
    else if (report.End == TPassEnd::NotOpened)
        stopped = report.NotOpened.isEmpty() ? QStringLiteral("serieporten kunde inte öppnas") : report.NotOpened;

    QString text;
    // A completed pass with no stop reason shows what it did, or "Inga värden lästa eller skrivna"
    // when it did nothing, followed by the time.
    if (stopped.isEmpty() && report.End == TPassEnd::Completed) {
        if (done.isEmpty())
            done = QStringLiteral("Inga värden lästa eller skrivna");
        text = QStringLiteral("%1 kl. %2").arg(done, time);
    } else {
        // The headline names the stop reason, lost contact, a journal failure or a bad answer, in
        // that order. What was done before the break follows, with its first letter lowered
        // because it comes after a semicolon; counts of values not read or not sent are added only
        // in this branch.
        if (!stopped.isEmpty())
            text = QStringLiteral("Avbrutet kl. %1: %2").arg(time, stopped);
        else if (report.End == TPassEnd::NoContact)
            text = QStringLiteral("Ingen kontakt med styrsystemet kl. %1").arg(time);
        else if (!report.JournalFailure.isEmpty())
            text = QStringLiteral("Avbrutet kl. %1: besökets historik kan inte föras").arg(time);
        else
            text = QStringLiteral("Fel i svaret från styrsystemet kl. %1").arg(time);
        text += done.isEmpty() ? QStringLiteral("; inget läst eller skrivet")
                               : QStringLiteral("; %1 innan det avbröts").arg(done.replace(0, 1, done.at(0).toLower()));
        if (report.NotRead > 0)
            notes << count(report.NotRead, "inte läst", "inte lästa");
        if (report.NotSent > 0)
            notes << count(report.NotSent, "inte skickat", "inte skickade");
    }
    // With 2 values refused and 1 unconfirmed this adds " (2 tog styrsystemet inte emot, 1
    // obekräftat)" before the closing full stop.
    if (!notes.isEmpty())
        text += QStringLiteral(" (%1)").arg(notes.join(QStringLiteral(", ")));
    text += u'.';
    // The copy made on the way is news of its own, after the command's result.
    if (!report.Copy.Path.isEmpty())
        text += QStringLiteral(" Säkerhetskopia före skrivningen: %1.").arg(QFileInfo(report.Copy.Path).fileName());
    // What the store took in on its first start, and a spreadsheet copy that
    // could not be written, are news too; neither stops the command.
    if (!report.StoreNote.isEmpty())
        text += u' ' + report.StoreNote;
    if (!report.ExportWarning.isEmpty())
        text += QStringLiteral(" Varning: ") + report.ExportWarning;
    StatusText->setText(text);
    // The status line names only the copy's file name, while the tooltip gives its full path in
    // native separators; with no copy the tooltip is cleared.
    StatusText->setToolTip(report.Copy.Path.isEmpty() ? QString()
                                                      : QStringLiteral("Styrsystemets värden före skrivningen är sparade i "
                                                                       "%1")
                                                            .arg(QDir::toNativeSeparators(report.Copy.Path)));

    // One message after the command: how the contact ended, what the
    // controller did not take, and what went before an interruption.
    QStringList parts;
    // A failed copy is reported instead of the contact message, because then nothing was sent.
    if (!report.CopyFailure.isEmpty())
        parts << QStringLiteral("Ingen säkerhetskopia kunde göras av styrsystemets värden, så ingenting har skickats.\n\n")
                     + report.CopyFailure;
    else if (!report.ContactMessage.isEmpty())
        parts << report.ContactMessage;
    // Each value line names the point and the raw value sent, shown in the point's own format,
    // then either the value the controller holds or the reason given in how.
    const auto describe = [this](const TWriteOutcome &write, const QString &how) {
        const auto shown = [&write](qint32 raw) { return PointValueText(*write.Point, raw); };
        return QStringLiteral("%1: skickat %2, %3").arg(PointCaption(*write.Point), shown(write.Sent),
                                                         how.isEmpty() ? QStringLiteral("styrsystemet har %1").arg(shown(write.Held)) : how);
    };
    if (!refused.isEmpty()) {
        QStringList lines;
        for (const TWriteOutcome &write : refused)
            lines << describe(write, QString());
        parts << QStringLiteral("Styrsystemet tog inte emot dessa värden:\n") + lines.join(u'\n');
    }
    if (!unconfirmed.isEmpty()) {
        QStringList lines;
        for (const TWriteOutcome &write : unconfirmed)
            lines << describe(write, write.State == TWriteState::Unanswered
                                         ? QStringLiteral("inget svar kom (värdet kan ha nått styrsystemet)")
                                         : QStringLiteral("svaret bekräftade inte värdet"));
        parts << QStringLiteral("Styrsystemet har inte bekräftat dessa värden:\n") + lines.join(u'\n');
    }
    // After lost contact, when values were written or left unsent and the copy did not fail, the
    // message names the writes the controller confirmed before the break, or says that none was.
    if (report.End == TPassEnd::NoContact && report.CopyFailure.isEmpty()
        && (!report.Writes.isEmpty() || report.NotSent > 0)) {
        QStringList names;
        for (const TWriteOutcome &write : taken)
            names << PointCaption(*write.Point);
        parts << (names.isEmpty() ? QStringLiteral("Inget värde hann skrivas innan det avbröts.")
                                  : QStringLiteral("Skrivna och bekräftade innan det avbröts: %1.")
                                        .arg(names.join(QStringLiteral(", "))));
    }
    if (!report.JournalFailure.isEmpty())
        parts << report.JournalFailure;
    // An error that ended the command is shown by the exception display.
    if (!parts.isEmpty() && report.End != TPassEnd::Error) {
        const QString message = parts.join(QStringLiteral("\n\n"));
        // Lost contact gets its own message display; every other ending uses the plain message.
        if (report.End == TPassEnd::NoContact)
            showNoContactMessage(message);
        else
            ::ShowMessage(message);
    }
}

// Lists the waiting changes by caption and asks. Send returns true so the caller goes on; Discard
// drops them through discardChanges and returns false; Cancel, or any other answer, returns false
// and keeps them.
bool TFormMain::SendToOtherController(const QList<TSmIO *> &waiting)
{
    QStringList names;
    for (const TSmIO *point : waiting)
        names << PointCaption(*point);
    const QString text =
        QStringLiteral("Styrsystemet som svarar nu är inte det som svarade när förbindelsen bröts: det har en annan "
                       "version eller andra värden. Ändringarna som väntar gjordes för det förra:\n\n%1\n\nSkicka dem "
                       "till det här styrsystemet, släng dem, eller avbryt?")
            .arg(names.join(u'\n'));
    // The answers are numbered in the order of the buttons passed to AskQuestion, so the enum and
    // the button list must change together.
    enum { Send, Discard, Cancel };
    switch (AskQuestion(text, {QStringLiteral("Skicka till det här"), QStringLiteral("Släng ändringarna"),
                               QStringLiteral("Avbryt")},
                        Cancel, Cancel)) {
    case Send:
        return true;
    case Discard:
        discardChanges();
        return false;
    default:
        return false;
    }
}
