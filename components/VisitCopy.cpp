// The copy before the first write to a controller, and which controller,
// which visit, a full reading shows.

#include "Visit.h"

#include "ComPort.h"
#include "ParameterPoints.h"
#include "Session.h"
#include "SmIOList.h"

#include <QDir>

#include <algorithm>

bool TVisit::ensureStore(bool writing)
{
    if (store_.IsOpen())
        return true;
    TOutcome opened = store_.Open();
    QString aside;
    if (!opened.Ok() && store_.Corrupt() && questions_ && questions_->StartNewStore(opened.Error))
        opened = store_.StartAnew(&aside);
    if (opened.Ok()) {
        QString note = store_.ImportNote();
        if (!aside.isEmpty())
            note = QStringLiteral("Den skadade historiken är sparad som %1; en ny har påbörjats.")
                       .arg(QDir::toNativeSeparators(aside));
        if (!note.isEmpty())
            forEachOpen([&note](TOpenCommand &command) { command.report.StoreNote = note; });
        return true;
    }
    // A reading goes ahead without the store, and says so; nothing is written.
    const QString why = writing ? QStringLiteral("Besökets historik kan inte föras, så ingenting har skickats:\n%1").arg(opened.Error)
                                : QStringLiteral("Besökets historik kan inte föras:\n%1").arg(opened.Error);
    forEachOpen([&why](TOpenCommand &command) {
        command.report.Any = true;
        if (command.report.JournalFailure.isEmpty())
            command.report.JournalFailure = why;
    });
    return !writing;
}

bool TVisit::ensureCopy()
{
    if (!ensureStore(true))
        return false;
    // After a pause that ends the visit, the controller is read and copied
    // again before anything is written: the visit it belongs to is decided anew.
    if (copyValid_ && visit_.IsValid() && visit_.Last.secsTo(Clock()) > qint64(IdleHours) * 3600)
        copyValid_ = false;
    const bool samePort = copyPort_ == port_.ComName();
    // A command that writes first reads the controller whole, unless it has
    // already: a cable moved to another burner loses no line, and what waits
    // was meant for the one read before.
    const bool readWhole = std::any_of(open_.cbegin(), open_.cend(), [](const TOpenCommand &c) { return c.readWhole; });
    if (copyValid_ && samePort && readWhole)
        return true;
    const bool check = copyValid_ && samePort;
    if (copyValid_) {
        // What waits was meant for the controller read before, on this port or the last one.
        copyValid_ = check;
        for (TSmIO *point : ::PendingChanges(list_))
            waitingSinceLoss_.insert(point);
        if (lostVisit_ == 0 || !check)
            lostVisit_ = visit_.Id;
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
                      ? QStringLiteral("serieporten %1 kunde inte öppnas").arg(port_.ComName())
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

    // The same controller, its copy kept: nothing more to do before writing.
    if (check && copyValid_ && visit_.Id == lostVisit_) {
        waitingSinceLoss_.clear();
        lostVisit_ = 0;
        return true;
    }
    // Changes made for the controller that answered before the line was
    // lost, or before the cable moved, go to another one only when the user says so.
    const bool another = lostVisit_ != 0 && visit_.Id != lostVisit_;
    QList<TSmIO *> waiting;
    for (TSmIO *point : std::as_const(waitingSinceLoss_))
        if (point->WriteRequest && !fresh_.contains(point))
            waiting.append(point);
    if (another && !waiting.isEmpty() && !(questions_ && questions_->SendToOtherController(waiting))) {
        forEachOpen([](TOpenCommand &command) {
            command.report.Any = true;
            command.report.OtherController = true;
        });
        return false;
    }

    const TSavedCopy saved =
        SaveBackup(::ConfirmedValues(list_).Values, port_.ComName(), visit_.Controller.Version, visit_.Site);
    if (!saved.Ok()) {
        forEachOpen([](TOpenCommand &command) { command.report.CopyNotSaved = true; });
        failed(QStringLiteral("Kopian kunde inte sparas i\n%1\n%2").arg(QDir::toNativeSeparators(BackupFolder()), saved.Error));
        return false;
    }
    const TBackup &copy = saved.Copy;
    try {
        store_.AddCopy(copy.Path, visit_.ControllerId, visit_.Id, Clock());
        // The copy and the visit on the disk before the first write goes out,
        // however long the command that writes runs after it.
        visit_.Controller = known_;
        visit_.Port = port_.ComName();
        store_.EndCommand(visit_, Clock(), true);
    } catch (const EStoreError &error) {
        forEachOpen([](TOpenCommand &command) { command.report.CopyNotSaved = true; });
        failed(QStringLiteral("Kopian %1 kan inte antecknas i besökets historik, så ingenting har skickats:\n%2")
                   .arg(QDir::toNativeSeparators(copy.Path), error.Message()));
        return false;
    }
    wroteStory_ = true;
    copyValid_ = true;
    copyPort_ = port_.ComName();
    waitingSinceLoss_.clear();
    lostVisit_ = 0;
    forEachOpen([&copy](TOpenCommand &command) { command.report.Copy = copy; });
    return true;
}

void TVisit::decideVisit()
{
    if (!store_.IsOpen())
        return;
    const TControllerState now = TControllerState::Of(list_);
    const QDateTime clock = Clock();
    const QString given = StoredText(site_);
    const auto siteFits = [&given](const QString &site) { return given.isEmpty() || site.isEmpty() || given == site; };
    // A pause of so long ends a visit; a clock set back does not.
    const auto idle = [&clock](const TStoredVisit &visit) {
        return visit.Last.secsTo(clock) > qint64(IdleHours) * 3600;
    };
    const qint64 before = visit_.Id;
    bool same = false;
    try {
        if (visit_.IsValid()) {
            QSet<QString> changed = store_.ChangedKeys(visit_.Id) + changedKeys();
            same = known_.SameController(now, changed) && siteFits(visit_.Site) && !idle(visit_);
        }
        if (!same) {
            // Several visits may be open at once (two burners, two adapters):
            // the one whose controller this is, the site given deciding, then
            // the port it was last used on.
            QList<TStoredVisit> fitting;
            for (const TStoredVisit &visit : store_.OpenVisits(clock, IdleHours))
                if (siteFits(visit.Site) && visit.Controller.SameController(now, store_.ChangedKeys(visit.Id)))
                    fitting.append(visit);
            const auto pick = [&fitting](const std::function<bool(const TStoredVisit &)> &wanted) -> const TStoredVisit * {
                for (const TStoredVisit &visit : std::as_const(fitting))
                    if (wanted(visit))
                        return &visit;
                return nullptr;
            };
            const QString port = port_.ComName();
            const TStoredVisit *chosen = nullptr;
            if (!given.isEmpty())
                chosen = pick([&given, &port](const TStoredVisit &v) { return v.Site == given && v.Port == port; });
            if (!chosen && !given.isEmpty())
                chosen = pick([&given](const TStoredVisit &v) { return v.Site == given; });
            if (!chosen)
                chosen = pick([&port](const TStoredVisit &v) { return v.Port == port; });
            if (!chosen && !fitting.isEmpty())
                chosen = &fitting.constFirst();
            if (chosen) {
                visit_ = *chosen;
                same = true;
            }
        }
        if (!same) {
            startVisit(now);
        } else {
            journaled_ = store_.LastJournaled(visit_.Id);
        }
        if (visit_.Id != before)
            copyValid_ = false;
        loadAwaiting();
        if (!given.isEmpty() && visit_.Site != given) {
            visit_.Site = given;
            store_.NameSite(visit_.Id, given);
        }
    } catch (const EStoreError &error) {
        failed(QStringLiteral("Besökets historik kan inte läsas eller skrivas:\n%1").arg(error.Message()));
    }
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
    visit_ = store_.StartVisit(controller, StoredText(site_), port_.ComName(), Clock());
    journaled_.clear();
    wroteStory_ = true;
}

bool TVisit::CopyIsOfThisController(const QString &copyPath, const QString &copyVersion)
{
    if (!visit_.IsValid())
        return true;
    if (!copyVersion.isEmpty() && StoredText(copyVersion) != visit_.Controller.Version)
        return false;
    try {
        const qint64 of = store_.IsOpen() ? store_.CopyController(copyPath) : 0;
        return of == 0 || of == visit_.ControllerId;
    } catch (const EStoreError &) {
        return true;
    }
}
