// What the passes of a command did, in the status bar and one message after them.

#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Application.h"
#include "Backups.h"
#include "ComPort.h"
#include "ParameterPoints.h"
#include "Settings.h"
#include "SmIOList.h"

#include <QDir>
#include <QLabel>
#include <QTime>
#include <algorithm>
#include <utility>

void TFormMain::passEnded(const TPassReport &report, const QString &notOpened)
{
    if (closing_ || report.End == TPassEnd::Aborted)
        return;
    // A pass with nothing to send has nothing to report.
    if (report.End == TPassEnd::Completed && report.Read.isEmpty() && report.ReadNoValue.isEmpty()
        && report.Writes.isEmpty())
        return;
    batch_.any = true;
    batch_.read += report.Read.size();
    for (const TWriteOutcome &write : report.Writes) {
        if (write.State == TWriteState::NotSent)
            continue;
        // A point written twice in one command counts once, as it last fared.
        batch_.writes.erase(std::remove_if(batch_.writes.begin(), batch_.writes.end(),
                                           [&write](const TWriteOutcome &w) { return w.Point == write.Point; }),
                            batch_.writes.end());
        batch_.writes.append(write);
    }
    // As the points stand now: a copy's read that failed put its flags back.
    batch_.notRead = std::count_if(Points.cbegin(), Points.cend(), [](const TSmIO *p) { return p->UpdateRequest; });
    // A write left without an answer waits again, but it did go out.
    batch_.notSent = std::count_if(Points.cbegin(), Points.cend(), [&report](const TSmIO *p) {
        return p->WriteRequest && std::none_of(report.Writes.cbegin(), report.Writes.cend(), [p](const TWriteOutcome &w) {
                   return w.Point == p && w.State == TWriteState::Unanswered;
               });
    });
    if (report.End != TPassEnd::Completed || batch_.end == TPassEnd::Completed)
        batch_.end = report.End;
    if (!notOpened.isEmpty())
        batch_.notOpened = notOpened;

    // The controller answered on this port, so it is the one to offer next
    // time; a pseudo-terminal goes away with the program behind it.
    const bool answered = !report.Read.isEmpty() || !report.ReadNoValue.isEmpty()
                          || report.Writes.size() > report.Count(TWriteState::NotSent);
    const QString port = ComPort1->ComName();
    if (answered && !port.isEmpty() && !port.startsWith(QLatin1String("/dev/pts/")))
        TSettings::SetLastPort(port);

    // What the controller took goes into the journal of changes.
    QString error;
    if (!AppendChanges(ConfirmedChanges(report, port, ControllerVersion(*IOList)), error))
        batch_.journalError = QStringLiteral("Ändringarna är gjorda men kunde inte skrivas in i ändringsloggen:\n%1\n%2")
                                  .arg(QDir::toNativeSeparators(ChangeJournalPath()), error);
}

void TFormMain::showPassSummary()
{
    const TBatchSummary summary = std::exchange(batch_, TBatchSummary());
    if (closing_ || !summary.any)
        return;
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    const auto values = [](qsizetype n, const char *one, const char *many) {
        return n == 1 ? QStringLiteral("1 värde %1").arg(QString::fromUtf8(one))
                      : QStringLiteral("%1 värden %2").arg(n).arg(QString::fromUtf8(many));
    };

    // The latest answer of the controller decides: a write it took, whose
    // value a later reading did not find, was not taken after all.
    QList<TWriteOutcome> taken, refused, unconfirmed;
    for (TWriteOutcome write : summary.writes) {
        const TSmIO &point = *write.Point;
        if (write.State == TWriteState::Taken && point.ControllerKnown && point.ControllerValue != write.Sent) {
            write.State = TWriteState::NotTaken;
            write.Held = point.ControllerValue;
        }
        if (write.State == TWriteState::Taken)
            taken.append(write);
        else if (write.State == TWriteState::NotTaken)
            refused.append(write);
        else
            unconfirmed.append(write);
    }
    const qsizetype written = taken.size();

    QString done;
    if (written > 0 && summary.read > 0)
        done = QStringLiteral("%1 till och %2 från styrsystemet")
                   .arg(values(written, "skrivet", "skrivna"), values(summary.read, "läst", "lästa"));
    else if (written > 0)
        done = QStringLiteral("%1 till styrsystemet").arg(values(written, "skrivet", "skrivna"));
    else if (summary.read > 0)
        done = QStringLiteral("%1 från styrsystemet").arg(values(summary.read, "läst", "lästa"));
    const auto count = [](qsizetype n, const char *one, const char *many) {
        return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
    };
    QStringList notes;
    if (!refused.isEmpty())
        notes << QStringLiteral("%1 tog styrsystemet inte emot").arg(refused.size());
    if (!unconfirmed.isEmpty())
        notes << count(unconfirmed.size(), "obekräftat", "obekräftade");

    QString text;
    if (summary.end == TPassEnd::Completed) {
        if (done.isEmpty())
            done = QStringLiteral("Inga värden lästa eller skrivna");
        text = QStringLiteral("%1 kl. %2").arg(done, time);
    } else {
        if (summary.end == TPassEnd::NotOpened)
            text = QStringLiteral("Avbrutet kl. %1: %2").arg(time, summary.notOpened.isEmpty()
                                                                      ? QStringLiteral("serieporten kunde inte öppnas")
                                                                      : summary.notOpened);
        else if (summary.end == TPassEnd::NoContact)
            text = QStringLiteral("Ingen kontakt med styrsystemet kl. %1").arg(time);
        else
            text = QStringLiteral("Fel i svaret från styrsystemet kl. %1").arg(time);
        text += done.isEmpty() ? QStringLiteral("; inget läst eller skrivet")
                               : QStringLiteral("; %1 innan det avbröts").arg(done.replace(0, 1, done.at(0).toLower()));
        if (summary.notRead > 0)
            notes << count(summary.notRead, "inte läst", "inte lästa");
        if (summary.notSent > 0)
            notes << count(summary.notSent, "inte skickat", "inte skickade");
    }
    if (!notes.isEmpty())
        text += QStringLiteral(" (%1)").arg(notes.join(QStringLiteral(", ")));
    StatusText->setText(text + u'.');

    // One message after the command: how the contact ended, what the
    // controller did not take, and what went before an interruption.
    QStringList parts;
    if (!summary.contactMessage.isEmpty())
        parts << summary.contactMessage;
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
    if (summary.end == TPassEnd::NoContact && (!summary.writes.isEmpty() || summary.notSent > 0)) {
        QStringList names;
        for (const TWriteOutcome &write : taken)
            names << PointCaption(*write.Point);
        parts << (names.isEmpty() ? QStringLiteral("Inget värde hann skrivas innan det avbröts.")
                                  : QStringLiteral("Skrivna och bekräftade innan det avbröts: %1.")
                                        .arg(names.join(QStringLiteral(", "))));
    }
    if (!summary.journalError.isEmpty())
        parts << summary.journalError;
    if (!parts.isEmpty() && summary.end != TPassEnd::Error && summary.end != TPassEnd::Aborted) {
        const QString message = parts.join(QStringLiteral("\n\n"));
        if (summary.end == TPassEnd::NoContact)
            showNoContactMessage(message);
        else
            ::ShowMessage(message);
    }
}
