// The copy before the first write to a controller, and which controller,
// which visit, a full reading shows.

#include "Visit.h"

#include "ComPort.h"
#include "ParameterPoints.h"
#include "Session.h"
#include "SmIOList.h"

#include <QDir>

bool TVisit::ensureCopy()
{
    const TOutcome opened = journal_.Open();
    if (!opened.Ok()) {
        const QString why =
            QStringLiteral("Ändringsloggen kan inte skrivas, så ingenting har skickats:\n%1").arg(opened.Error);
        forEachOpen([&why](TOpenCommand &command) {
            command.report.Any = true;
            command.report.JournalFailure = why;
        });
        return false;
    }
    if (copyValid_ && copyPort_ == session_.Port().ComName())
        return true;
    if (copyValid_) {
        // Another port: what waits was meant for the controller on the last one.
        copyValid_ = false;
        for (TSmIO *point : PendingChanges(list_))
            waitingSinceLoss_.insert(point);
        lostVisit_ = visit_.Start;
    }

    fullRead_ = true;
    TSession::TCopyRead read;
    try {
        read = session_.ReadForCopy();
    } catch (const ENoPortSelected &) {
        passEnded(session_.Transfer().Report(), QStringLiteral("ingen serieport vald"));
        throw;
    } catch (const ESerialError &) {
        passEnded(session_.Transfer().Report(),
                  session_.Transfer().Report().End == TPassEnd::NotOpened
                      ? QStringLiteral("serieporten %1 kunde inte öppnas").arg(session_.Port().ComName())
                      : QString());
        throw;
    }
    // The copy's own reading is a step of the command, not its result.
    learn(session_.Transfer().Report());
    const auto failed = [this](const QString &text) {
        qsizetype notRead = 0;
        qsizetype notSent = 0;
        {
            TThreadList<TSmIO>::Locked items(list_.Items);
            for (const TSmIO *point : *items) {
                notRead += point->UpdateRequest ? 1 : 0;
                notSent += point->WriteRequest ? 1 : 0;
            }
        }
        forEachOpen([&](TOpenCommand &command) {
            command.report.Any = true;
            command.report.CopyFailure = text;
            command.report.NotRead = notRead;
            command.report.NotSent = notSent;
        });
    };
    if (read.State == TSession::TCopyRead::TState::Stopped)
        return false;
    if (read.State != TSession::TCopyRead::TState::Read) {
        failed(read.Why);
        // The copy's reading lost the contact: the command did too.
        if (session_.Transfer().Report().End == TPassEnd::NoContact)
            forEachOpen([](TOpenCommand &command) { command.report.End = TPassEnd::NoContact; });
        return false;
    }

    // Changes made for the controller that answered before the line was
    // lost go to another one only when the user says so.
    const bool another = lostVisit_.isValid() && visit_.Start != lostVisit_;
    QList<TSmIO *> waiting;
    for (TSmIO *point : std::as_const(waitingSinceLoss_))
        if (point->WriteRequest && !fresh_.contains(point))
            waiting.append(point);
    if (another && !waiting.isEmpty() && !(SendToOtherController && SendToOtherController(waiting))) {
        forEachOpen([](TOpenCommand &command) {
            command.report.Any = true;
            command.report.OtherController = true;
        });
        return false;
    }

    const TSavedCopy saved =
        SaveBackup(ConfirmedValues(list_).Values, session_.Port().ComName(), visit_.Controller.Version, visit_.Site);
    if (!saved.Ok()) {
        forEachOpen([](TOpenCommand &command) { command.report.CopyNotSaved = true; });
        failed(QStringLiteral("Kopian kunde inte sparas i\n%1\n%2").arg(QDir::toNativeSeparators(BackupFolder()), saved.Error));
        return false;
    }
    const TBackup &copy = saved.Copy;
    copyValid_ = true;
    copyPort_ = session_.Port().ComName();
    waitingSinceLoss_.clear();
    lostVisit_ = QDateTime();
    forEachOpen([&copy](TOpenCommand &command) { command.report.Copy = copy; });
    return true;
}

void TVisit::decideVisit()
{
    const TControllerState now = TControllerState::Of(list_);
    const auto siteFits = [this](const QString &site) {
        const QString given = StoredText(site_);
        return given.isEmpty() || site.isEmpty() || given == site;
    };
    bool same = false;
    if (!visit_.IsValid()) {
        // The first reading of the run may go on with the visit kept.
        const TVisitState kept = TVisitState::Load();
        const QDateTime clock = Clock();
        if (kept.IsValid() && kept.Last <= clock && kept.Last.secsTo(clock) <= qint64(IdleHours) * 3600
            && siteFits(kept.Site)) {
            const TJournalRead lines = ReadChanges(kept.JournalStart);
            QHash<QString, QString> journaled;
            for (const TChange &change : lines.Changes)
                if (change.Version == kept.Controller.Version)
                    journaled.insert(change.Key, change.After);
            const QList<QString> keys = journaled.keys();
            if (lines.Ok() && kept.Controller.SameController(now, QSet<QString>(keys.cbegin(), keys.cend()))) {
                visit_ = kept;
                kept_ = kept;
                journaled_ = journaled;
                same = true;
            }
        }
    } else {
        same = known_.SameController(now, changedKeys()) && siteFits(visit_.Site);
    }
    if (!same) {
        startVisit(now);
        copyValid_ = false;
        awaiting_.clear();
    }
    if (!StoredText(site_).isEmpty())
        visit_.Site = StoredText(site_);
}

QSet<QString> TVisit::changedKeys() const
{
    QSet<QString> keys;
    for (auto it = journaled_.cbegin(); it != journaled_.cend(); ++it)
        keys.insert(it.key());
    for (auto it = awaiting_.cbegin(); it != awaiting_.cend(); ++it)
        keys.insert(PointKeyName(*it.key()));
    return keys;
}

void TVisit::startVisit(const TControllerState &controller)
{
    visit_ = TVisitState();
    visit_.Start = Clock();
    visit_.Last = visit_.Start;
    visit_.Site = StoredText(site_);
    visit_.Port = session_.Port().ComName();
    visit_.JournalStart = TJournal::Size();
    visit_.Controller = controller;
    journaled_.clear();
    // Kept at once: a run stopped before its command ends still leaves the
    // visit that its journal lines belong to.
    keepVisit();
}
