// Each change journaled as the controller confirms it, what a reading says
// of the visit's changes, and the visit's changes for the record.

#include "Visit.h"

#include "ComPort.h"
#include "ParameterPoints.h"
#include "Session.h"
#include "SmIOList.h"

namespace {

// The source of a line that a reading put right: the controller held
// another value than the one last journaled.
const QString ReadingSource = QStringLiteral("avläsning");

} // namespace

QString TVisit::shown(const TSmIO &point, qint32 raw) const
{
    const TParameterKey *key = ParameterKeyOf(point.Title);
    return key ? ShownValue(*key, raw) : QString::number(raw);
}

TChange TVisit::changeOf(const TSmIO &point, const QString &before, const QString &after, const QString &source) const
{
    // The journal keeps whole seconds.
    QDateTime when = Clock();
    when.setTime(QTime(when.time().hour(), when.time().minute(), when.time().second()));
    return {when,
            StoredText(session_.Port().ComName()),
            visit_.IsValid() ? visit_.Controller.Version : StoredText(ControllerVersion(list_)),
            PointKeyName(point),
            before,
            after,
            StoredText(source)};
}

void TVisit::journal(const TChange &change)
{
    const TOutcome added = journal_.Append(change);
    if (!added.Ok()) {
        const QString why = QStringLiteral("Ändringsloggen kan inte skrivas, så ingenting mer skickas:\n%1").arg(added.Error);
        forEachOpen([&why](TOpenCommand &command) {
            if (command.report.JournalFailure.isEmpty())
                command.report.JournalFailure = why;
        });
        throw EJournalError(why);
    }
    forEachOpen([&change](TOpenCommand &command) { command.report.Journaled.append(change); });
}

void TVisit::answered(const TAnswer &answer)
{
    TSmIO &point = *answer.Point;
    if (!answer.Write) {
        // A full reading decides first whether this is still the same controller.
        if (!fullRead_)
            settleRead(point);
        return;
    }
    const TWriteOutcome &write = *answer.Outcome;
    awaiting_.remove(&point);
    switch (write.State) {
    case TWriteState::Taken:
        // A value written over itself changed nothing.
        if (!write.BeforeKnown || write.Before != write.Held) {
            const QString after = shown(point, write.Held);
            journal(changeOf(point, write.BeforeKnown ? shown(point, write.Before) : QStringLiteral("okänt"), after,
                             write.Source));
            journaled_.insert(PointKeyName(point), after);
        }
        break;
    case TWriteState::NotTaken:
        settleRead(point);
        break;
    case TWriteState::Unconfirmed:
        awaiting_.insert(&point, write);
        break;
    case TWriteState::Unanswered:
    case TWriteState::NotSent:
        break;
    }
}

void TVisit::settleRead(TSmIO &point)
{
    // Most readings concern no change of the visit's: nothing to look up.
    if (!point.ControllerKnown || (awaiting_.isEmpty() && journaled_.isEmpty()) || !ParameterKeyOf(point.Title))
        return;
    const QString key = PointKeyName(point);
    const QString now = shown(point, point.ControllerValue);
    if (awaiting_.contains(&point)) {
        const TWriteOutcome write = awaiting_.take(&point);
        if (point.ControllerValue == write.Sent) {
            if (!write.BeforeKnown || write.Before != write.Sent) {
                journal(changeOf(point, write.BeforeKnown ? shown(point, write.Before) : QStringLiteral("okänt"), now,
                                 write.Source));
                journaled_.insert(key, now);
            }
            return;
        }
    }
    // The controller does not hold what the journal says it took last.
    const auto last = journaled_.find(key);
    if (last != journaled_.end() && *last != now) {
        journal(changeOf(point, *last, now, ReadingSource));
        *last = now;
    }
}

TVisitChanges TVisit::Changes() const
{
    TVisitChanges result;
    if (!visit_.IsValid())
        return result;
    const TJournalRead read = ReadChanges(visit_.JournalStart);
    if (!read.Ok()) {
        result.Error = read.Error;
        return result;
    }
    QStringList order;
    QHash<QString, TChange> net;
    for (const TChange &change : read.Changes) {
        if (change.Version != visit_.Controller.Version)
            continue;
        auto found = net.find(change.Key);
        if (found == net.end()) {
            net.insert(change.Key, change);
        } else {
            found->After = change.After;
            found->When = change.When;
            found->Source = change.Source;
            found->Port = change.Port;
        }
        order.removeAll(change.Key);
        order.append(change.Key);
    }
    for (const QString &key : order)
        if (net.value(key).Before != net.value(key).After)
            result.Changes.append(net.value(key));
    return result;
}
