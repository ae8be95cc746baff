// Each write in the store before its frame goes out, each change kept as
// the controller confirms it, what a reading says of the visit's changes,
// and the visit's changes for the record.

#include "Visit.h"

#include "ComPort.h"
#include "ParameterPoints.h"
#include "Session.h"
#include "SmIOList.h"

namespace {

// The source of a line that a reading put right: the controller held
// another value than the one last kept.
const QString ReadingSource = QStringLiteral("avläsning");

} // namespace

// Used by Changes when a key's net change ends where it began. For example, 5 changed to 7 and
// then back to 5 has the same Before and After.
QString ChangedAndRestoredNote()
{
    return QStringLiteral("ändrad och återställd");
}

QString TVisit::shown(const TSmIO &point, qint32 raw) const
{
    // A point whose title matches a parameter key is shown as ShownValue formats it. Any other
    // point is shown as the plain decimal number, so raw 42 gives "42".
    const TParameterKey *key = ParameterKeyOf(point.Title);
    return key ? ShownValue(*key, raw) : QString::number(raw);
}

TChange TVisit::changeOf(const TSmIO &point, const QString &before, const QString &after, const QString &source) const
{
    // The story keeps whole seconds.
    QDateTime when = Clock();
    // Milliseconds are dropped: 10:15:30.742 is kept as 10:15:30.
    when.setTime(QTime(when.time().hour(), when.time().minute(), when.time().second()));
    TChange change;
    change.When = when;
    change.Port = StoredText(port_.ComName());
    // Without a valid visit, the version is read from the list itself.
    change.Version = visit_.IsValid() ? visit_.Controller.Version : StoredText(::ControllerVersion(list_));
    change.Key = PointKeyName(point);
    change.Before = before;
    change.After = after;
    change.Source = StoredText(source);
    change.Visit = visit_.Id;
    change.Site = visit_.Site;
    change.Installer = visit_.Installer;
    return change;
}

void TVisit::failed(const QString &why)
{
    // Only the first failure is kept for each open command. The throw then stops the caller, so
    // nothing after the failed store step runs or goes out.
    forEachOpen([&why](TOpenCommand &command) {
        if (command.report.JournalFailure.isEmpty())
            command.report.JournalFailure = why;
    });
    throw EStoreError(why);
}

void TVisit::journal(const TChange &change, qint64 send)
{
    try {
        // A nonzero send settles that stored send with the change attached. Zero keeps the change
        // on its own, as a correction from a reading does.
        if (send)
            store_.SettleSend(send, true, &change, visit_.Id);
        else
            store_.AddChange(change, visit_.Id);
    } catch (const EStoreError &error) {
        failed(QStringLiteral("Ändringen kan inte sparas i besökets historik, så ingenting mer skickas:\n%1")
                   .arg(error.Message()));
    }
    wroteStory_ = true;
    // Reached only when the store took the change, because failed throws.
    forEachOpen([&change](TOpenCommand &command) { command.report.Journaled.append(change); });
}

void TVisit::settled(qint64 send, bool taken, const TChange *change)
{
    // A change is journaled through journal, which also settles its send. Without a change, a zero
    // send has nothing to settle.
    if (change) {
        journal(*change, send);
        return;
    }
    if (!send)
        return;
    try {
        store_.SettleSend(send, taken, nullptr, visit_.Id);
    } catch (const EStoreError &error) {
        failed(QStringLiteral("Besökets historik kan inte skrivas, så ingenting mer skickas:\n%1").arg(error.Message()));
    }
    wroteStory_ = true;
}

void TVisit::sending(const TWriteOutcome &write)
{
    TSmIO &point = *write.Point;
    // failed throws here, so no send is added and inFlight_ stays as it was.
    if (!store_.IsOpen() || !visit_.IsValid())
        failed(QStringLiteral("Besökets historik är inte öppen, så ingenting skickas."));
    try {
        const qint64 send = store_.AddSend(visit_.Id, PointKeyName(point), write.Sent, write.BeforeKnown, write.Before,
                                           write.Source, write.Asked);
        // Keyed by point, so answered can take the send id back when the point's answer arrives.
        inFlight_.insert(&point, {write, send});
    } catch (const EStoreError &error) {
        failed(QStringLiteral("Det som ska skickas kan inte skrivas i besökets historik, så ingenting mer skickas:\n%1")
                   .arg(error.Message()));
    }
    wroteStory_ = true;
}

void TVisit::await(TSmIO *point, const TAwaiting &awaiting)
{
    // A later write of the same point speaks for it; the earlier one is over.
    const auto earlier = awaiting_.constFind(point);
    // An earlier wait with another nonzero send id is settled as not taken. A repeat of the same
    // send, or a send id of 0, leaves the store alone.
    if (earlier != awaiting_.cend() && earlier->send != awaiting.send && earlier->send)
        settled(earlier->send, false, nullptr);
    awaiting_.insert(point, awaiting);
}

void TVisit::answered(const TAnswer &answer)
{
    TSmIO &point = *answer.Point;
    // A reading during a full read waits for decideVisit, because the controller may no longer be
    // the one the visit belongs to.
    if (!answer.Write) {
        // A full reading decides first whether this is still the same controller.
        if (!fullRead_)
            settleRead(point);
        return;
    }
    const TWriteOutcome &write = *answer.Outcome;
    const qint64 send = inFlight_.take(&point).send;
    // This answer speaks for the point now; an earlier write's wait is over.
    if (awaiting_.contains(&point) && awaiting_.value(&point).send != send)
        settled(awaiting_.take(&point).send, false, nullptr);
    awaiting_.remove(&point);
    switch (write.State) {
    case TWriteState::Taken:
        // A value written over itself changed nothing.
        if (!write.BeforeKnown || write.Before != write.Held) {
            const QString after = shown(point, write.Held);
            TChange change = changeOf(point, write.BeforeKnown ? shown(point, write.Before) : QStringLiteral("okänt"),
                                      after, write.Source);
            change.Asked = StoredText(write.Asked);
            settled(send, true, &change);
            journaled_.insert(PointKeyName(point), after);
        } else {
            settled(send, true, nullptr);
        }
        break;
    case TWriteState::NotTaken:
        // The write was refused, so the reading that came with it is checked against the story as
        // any reading is.
        settled(send, false, nullptr);
        settleRead(point);
        break;
    case TWriteState::Unconfirmed:
        // Kept until a reading shows whether the controller holds the sent value.
        await(&point, {write, send});
        break;
    case TWriteState::Unanswered:
    // Nothing is settled here. The send's wait and its inFlight_ entry are already gone.
    case TWriteState::NotSent:
        break;
    }
}

void TVisit::settleRead(TSmIO &point)
{
    // Most readings concern no change of the visit's: nothing to look up.
    if (!point.ControllerKnown() || (awaiting_.isEmpty() && journaled_.isEmpty()) || !ParameterKeyOf(point.Title))
        return;
    const QString key = PointKeyName(point);
    const QString now = shown(point, point.ControllerValue());
    if (awaiting_.contains(&point)) {
        const TAwaiting waiting = awaiting_.take(&point);
        const TWriteOutcome &write = waiting.write;
        // The reading shows the sent value, so the write is confirmed. It is journaled with the
        // confirmed-by-reading note, unless it wrote a value over itself.
        if (point.ControllerValue() == write.Sent) {
            if (!write.BeforeKnown || write.Before != write.Sent) {
                TChange change = changeOf(point, write.BeforeKnown ? shown(point, write.Before) : QStringLiteral("okänt"),
                                          now, write.Source);
                change.Note = ConfirmedByReadingNote();
                change.Asked = StoredText(write.Asked);
                settled(waiting.send, true, &change);
                journaled_.insert(key, now);
            } else {
                settled(waiting.send, true, nullptr);
            }
            return;
        }
        // The reading shows something other than the sent value, so the write is settled as not
        // taken. The reading then goes on to the drift check below.
        settled(waiting.send, false, nullptr);
    }
    // The controller does not hold what the story says it took last.
    const auto last = journaled_.find(key);
    // The story last kept "50" and the reading shows "55": a change 50→55 with the reading source
    // is journaled without a send, and journaled_ becomes "55".
    if (last != journaled_.end() && *last != now) {
        journal(changeOf(point, *last, now, ReadingSource));
        *last = now;
    }
}

void TVisit::loadAwaiting()
{
    // What any process sent to this controller and never heard of again:
    // the reading at hand settles it.
    QHash<TSmIO *, TAwaiting> stored;
    try {
        for (const TStoredSend &send : store_.Awaiting(visit_.ControllerId)) {
            const TParameterKey *key = nullptr;
            // The loop has no break, so if several parameter keys share a key, the last match is
            // used.
            for (const TParameterKey &known : ParameterKeys())
                if (known.Key == send.Key)
                    key = &known;
            TSmIO *point = key ? list_.Find(key->PointTitle.toString()) : nullptr;
            if (!point)
                continue;
            // Two stored sends for one point: the one met first is settled as not taken, and the
            // later one takes its place.
            if (stored.contains(point))
                settled(stored.value(point).send, false, nullptr);
            TWriteOutcome write;
            write.Point = point;
            write.Sent = send.Sent;
            write.BeforeKnown = send.BeforeKnown;
            write.Before = send.Before;
            // Marked Unanswered, since no answer to it was ever recorded.
            write.State = TWriteState::Unanswered;
            write.Source = send.Source;
            write.Asked = send.Asked;
            stored.insert(point, {write, send.Id});
        }
    } catch (const EStoreError &error) {
        failed(QStringLiteral("Besökets historik kan inte läsas:\n%1").arg(error.Message()));
    }
    // Replaced whole only after every send loaded. When the store fails, failed throws and the old
    // awaiting_ stays.
    awaiting_ = stored;
}

TVisitChanges TVisit::Changes()
{
    TVisitChanges result;
    if (!visit_.IsValid()) {
        result.NoVisit = true;
        // Open is attempted only to report why there is no store.
        if (!store_.IsOpen())
            result.Error = store_.Open().Error;
        return result;
    }
    QList<TChange> changes;
    try {
        changes = store_.Changes(visit_.Id);
    } catch (const EStoreError &error) {
        result.Error = error.Message();
        return result;
    }
    QStringList order;
    QHash<QString, TChange> net;
    // Each key keeps the Before of its first change and the rest of its last. A key moves to the
    // end each time it changes: A 1→2, B 5→6, A 2→1 gives B 5→6, then A 1→1.
    for (const TChange &change : std::as_const(changes)) {
        auto found = net.find(change.Key);
        if (found == net.end()) {
            net.insert(change.Key, change);
        } else {
            found->After = change.After;
            found->When = change.When;
            found->Source = change.Source;
            found->Port = change.Port;
            found->Note = change.Note;
            found->Asked = change.Asked;
        }
        order.removeAll(change.Key);
        order.append(change.Key);
    }
    for (const QString &key : order) {
        TChange change = net.value(key);
        if (change.Before == change.After)
            change.Note = ChangedAndRestoredNote();
        result.Changes.append(change);
    }
    return result;
}
