#include "Visit.h"

#include "ComPort.h"
#include "ParameterPoints.h"
#include "Session.h"
#include "Settings.h"
#include "SmIOList.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <utility>

namespace {

const QString VisitGroup = QStringLiteral("Besok");
// The source of a line that a reading put right: the controller held
// another value than the one last journaled.
const QString ReadingSource = QStringLiteral("avläsning");

QString valuesText(const QHash<QString, qint32> &values)
{
    QStringList pairs;
    for (const TParameterKey &key : ParameterKeys()) {
        const QString name = key.Key.toString();
        if (values.contains(name))
            pairs << QStringLiteral("%1=%2").arg(name).arg(values.value(name));
    }
    return pairs.join(u';');
}

QHash<QString, qint32> valuesOf(const QString &text)
{
    QHash<QString, qint32> values;
    for (const QString &pair : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        bool ok = false;
        const qint32 value = pair.mid(equals + 1).toInt(&ok);
        if (equals > 0 && ok)
            values.insert(pair.left(equals), value);
    }
    return values;
}

} // namespace

// ---- TControllerState

bool TControllerState::SameController(const TControllerState &other, const QSet<QString> &ignored) const
{
    if (Version != other.Version)
        return false;
    for (auto it = Values.cbegin(); it != Values.cend(); ++it) {
        if (ignored.contains(it.key()))
            continue;
        const auto theirs = other.Values.constFind(it.key());
        if (theirs != other.Values.cend() && *theirs != it.value())
            return false;
    }
    return true;
}

TControllerState TControllerState::Of(TSmIOList &list)
{
    TControllerState state;
    state.Version = StoredText(ControllerVersion(list));
    for (const TParameterKey &key : ParameterKeys()) {
        const TSmIO *point = list.Find(key.PointTitle.toString());
        if (point && point->ControllerKnown)
            state.Values.insert(key.Key.toString(), point->ControllerValue);
    }
    return state;
}

// ---- TVisitState

QString TVisitState::Path()
{
    return TSettings::DataFolder() + QStringLiteral("/besök.ini");
}

TVisitState TVisitState::Load()
{
    TVisitState state;
    if (!NotARegularFile(Path()).isEmpty() || !QFileInfo::exists(Path()))
        return state;
    QSettings kept(Path(), QSettings::IniFormat);
    kept.beginGroup(VisitGroup);
    state.Start = QDateTime::fromString(kept.value(QStringLiteral("Start")).toString(), Qt::ISODate);
    state.Last = QDateTime::fromString(kept.value(QStringLiteral("Senast")).toString(), Qt::ISODate);
    state.Site = kept.value(QStringLiteral("Anlaggning")).toString();
    state.Port = kept.value(QStringLiteral("Serieport")).toString();
    state.JournalStart = kept.value(QStringLiteral("Logg")).toLongLong();
    state.Controller.Version = kept.value(QStringLiteral("Version")).toString();
    state.Controller.Values = valuesOf(kept.value(QStringLiteral("Varden")).toString());
    if (!state.Last.isValid() || kept.status() != QSettings::NoError)
        state.Start = QDateTime();
    return state;
}

TOutcome TVisitState::Save() const
{
    const QString path = Path();
    const QString folder = QFileInfo(path).absolutePath();
    const QString notAFile = NotARegularFile(path);
    if (!notAFile.isEmpty() || !QDir().mkpath(folder))
        return TOutcome::Failed(QStringLiteral("%1\n%2").arg(
            QDir::toNativeSeparators(path), notAFile.isEmpty() ? QStringLiteral("mappen kan inte skapas") : notAFile));
    RemoveLeftovers(folder, QFileInfo(path).fileName() + u'.');
    QSettings kept(path, QSettings::IniFormat);
    kept.beginGroup(VisitGroup);
    kept.setValue(QStringLiteral("Start"), Start.toString(Qt::ISODate));
    kept.setValue(QStringLiteral("Senast"), Last.toString(Qt::ISODate));
    kept.setValue(QStringLiteral("Anlaggning"), Site);
    kept.setValue(QStringLiteral("Serieport"), Port);
    kept.setValue(QStringLiteral("Logg"), QString::number(JournalStart));
    kept.setValue(QStringLiteral("Version"), Controller.Version);
    kept.setValue(QStringLiteral("Varden"), valuesText(Controller.Values));
    kept.endGroup();
    kept.sync();
    if (kept.status() == QSettings::NoError)
        return {};
    return TOutcome::Failed(QStringLiteral("%1\nfilen kan inte skrivas").arg(QDir::toNativeSeparators(path)));
}

bool TVisitState::SameApartFromLast(const TVisitState &other) const
{
    return Start == other.Start && Site == other.Site && Port == other.Port && JournalStart == other.JournalStart
           && Controller == other.Controller;
}

// ---- TCommandReport

qsizetype TCommandReport::Count(TWriteState state) const
{
    return std::count_if(Writes.cbegin(), Writes.cend(), [state](const TWriteOutcome &w) { return w.State == state; });
}

bool TCommandReport::AllTaken() const
{
    return End == TPassEnd::Completed && CopyFailure.isEmpty() && JournalFailure.isEmpty() && !OtherController
           && Count(TWriteState::Taken) == Writes.size();
}

// ---- TVisit

TVisit::TVisit(TSession &session, QObject *parent) : QObject(parent), session_(session), list_(session.List())
{
    session_.RunPass = [this] { return pass(); };
    session_.Transfer().OnAnswer = [this](const TAnswer &answer) { answered(answer); };
}

TVisit::~TVisit()
{
    session_.RunPass = nullptr;
    session_.Transfer().OnAnswer = nullptr;
}

TVisit::TCommand::TCommand(TVisit &visit) : visit_(visit), index_(visit.open_.size())
{
    visit_.open_.emplace_back();
}

TVisit::TCommand::~TCommand()
{
    if (!finished_)
        visit_.endCommand(index_);
}

TCommandReport TVisit::TCommand::Finish()
{
    finished_ = true;
    return visit_.endCommand(index_);
}

TCommandReport TVisit::endCommand(size_t index)
{
    Q_ASSERT(index + 1 == open_.size());
    Q_UNUSED(index);
    const TOpenCommand command = std::move(open_.back());
    open_.pop_back();
    TCommandReport report = finished(command);
    if (!open_.empty())
        return report;
    // The command is over: its lines on the disk, the visit kept for the next.
    const TOutcome closed = journal_.Close();
    if (!closed.Ok() && report.JournalFailure.isEmpty())
        report.JournalFailure = QStringLiteral("Ändringsloggen kunde inte sparas på disken:\n%1").arg(closed.Error);
    if (visit_.IsValid() && command.touched) {
        visit_.Last = Clock();
        visit_.Controller = known_;
        visit_.Port = session_.Port().ComName();
        const TOutcome kept = keepVisit();
        if (!kept.Ok() && report.JournalFailure.isEmpty())
            report.JournalFailure = QStringLiteral("Besöket kunde inte sparas:\n%1").arg(kept.Error);
    }
    emit CommandEnded(report);
    return report;
}

TOutcome TVisit::keepVisit()
{
    // A few minutes more or less do not decide a pause of hours: a command
    // that changed nothing else costs no write to the disk.
    if (visit_.SameApartFromLast(kept_) && kept_.Last.isValid() && kept_.Last.secsTo(visit_.Last) < 10 * 60)
        return {};
    const TOutcome saved = visit_.Save();
    if (saved.Ok())
        kept_ = visit_;
    return saved;
}

TCommandReport TVisit::finished(const TOpenCommand &command) const
{
    TCommandReport report = command.report;
    report.Writes.clear();
    // The controller's latest word decides: a later reading, or the write's own answer.
    for (TWriteOutcome write : command.writes) {
        if (write.State != TWriteState::NotSent && write.Point->ControllerKnown) {
            write.Held = write.Point->ControllerValue;
            write.State = write.Held == write.Sent ? TWriteState::Taken : TWriteState::NotTaken;
        }
        report.Writes.append(write);
    }
    for (const TWriteOutcome &write : command.unsent) {
        const bool sent = std::any_of(command.writes.cbegin(), command.writes.cend(),
                                      [&write](const TWriteOutcome &w) { return w.Point == write.Point; });
        if (!sent && write.Point->WriteRequest)
            report.Writes.append(write);
    }
    return report;
}

template <class Apply>
void TVisit::forEachOpen(Apply apply)
{
    for (TOpenCommand &command : open_)
        apply(command);
}

bool TVisit::writing() const
{
    TThreadList<TSmIO>::Locked items(list_.Items);
    return std::any_of(items->cbegin(), items->cend(), [](const TSmIO *point) { return point->WriteRequest; });
}

TPassResult TVisit::pass()
{
    TCommand command(*this);
    const TPassResult result = AroundPass ? AroundPass([this] { return passInside(); }) : passInside();
    command.Finish();
    return result;
}

TPassResult TVisit::passInside()
{
    forEachOpen([](TOpenCommand &command) { command.touched = true; });
    // Nothing is written to a controller of which there is no copy, nor
    // without a journal to hold what it takes.
    if (writing() && !ensureCopy())
        return TPassResult::NoContact;
    {
        TThreadList<TSmIO>::Locked items(list_.Items);
        fullRead_ = std::all_of(items->cbegin(), items->cend(), [](const TSmIO *point) { return point->UpdateRequest; });
    }
    TTransfer &transfer = session_.Transfer();
    TPassResult result;
    try {
        result = transfer.TransferPoints();
    } catch (const ENoPortSelected &) {
        passEnded(transfer.Report(), QStringLiteral("ingen serieport vald"));
        throw;
    } catch (const ESerialError &) {
        passEnded(transfer.Report(), transfer.Report().End == TPassEnd::NotOpened
                                         ? QStringLiteral("serieporten %1 kunde inte öppnas").arg(session_.Port().ComName())
                                         : QString());
        throw;
    } catch (...) {
        passEnded(transfer.Report());
        throw;
    }
    passEnded(transfer.Report());
    return result;
}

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

void TVisit::passEnded(const TPassReport &report, const QString &notOpened)
{
    record(report, notOpened);
    learn(report);
}

void TVisit::record(const TPassReport &report, const QString &notOpened)
{
    const bool answered = !report.Read.isEmpty() || !report.ReadNoValue.isEmpty()
                          || std::any_of(report.Writes.cbegin(), report.Writes.cend(), [](const TWriteOutcome &w) {
                                 return w.State != TWriteState::NotSent && w.State != TWriteState::Unanswered;
                             });
    const bool nothing = report.End == TPassEnd::Completed && report.Read.isEmpty() && report.ReadNoValue.isEmpty()
                         && report.Writes.isEmpty();
    qsizetype notRead = 0;
    qsizetype notSent = 0;
    {
        TThreadList<TSmIO>::Locked items(list_.Items);
        for (const TSmIO *point : *items) {
            notRead += point->UpdateRequest ? 1 : 0;
            // A write left without an answer waits again, but it did go out.
            notSent += point->WriteRequest && std::none_of(report.Writes.cbegin(), report.Writes.cend(), [point](const TWriteOutcome &w) {
                           return w.Point == point && w.State == TWriteState::Unanswered;
                       });
        }
    }
    forEachOpen([&](TOpenCommand &command) {
        TCommandReport &summary = command.report;
        summary.Answered = summary.Answered || answered;
        // A pass with nothing to send has nothing to report.
        if (nothing && notOpened.isEmpty())
            return;
        summary.Any = true;
        summary.Read += report.Read.size();
        if (!report.Writes.isEmpty())
            command.unsent.clear();
        for (const TWriteOutcome &write : report.Writes) {
            if (write.State == TWriteState::NotSent) {
                command.unsent.append(write);
                continue;
            }
            // A point written twice in one command counts once, as it last fared.
            command.writes.erase(std::remove_if(command.writes.begin(), command.writes.end(),
                                                [&write](const TWriteOutcome &w) { return w.Point == write.Point; }),
                                 command.writes.end());
            command.writes.append(write);
        }
        summary.NotRead = notRead;
        summary.NotSent = notSent;
        if (report.End != TPassEnd::Completed || summary.End == TPassEnd::Completed)
            summary.End = report.End;
        if (!notOpened.isEmpty())
            summary.NotOpened = notOpened;
        if (report.End == TPassEnd::NoContact) {
            summary.ContactMessage = TTransfer::NoContactMessage() + QStringLiteral("\n\n") + report.Detail;
            summary.Detail = report.Detail;
        }
    });
}

void TVisit::learn(const TPassReport &report)
{
    const bool fullRead = std::exchange(fullRead_, false);
    // Unanswered writes may have reached the controller: a reading that finds their value confirms them.
    for (const TWriteOutcome &write : report.Writes)
        if (write.State == TWriteState::Unanswered)
            awaiting_.insert(write.Point, write);
    if (report.End == TPassEnd::NoContact) {
        // The next write may reach another controller: it gets a copy, and
        // what waits now was meant for this one.
        copyValid_ = false;
        TThreadList<TSmIO>::Locked items(list_.Items);
        for (TSmIO *point : *items)
            if (point->WriteRequest)
                waitingSinceLoss_.insert(point);
        if (!lostVisit_.isValid())
            lostVisit_ = visit_.Start;
    }
    if (fullRead && report.End == TPassEnd::Completed) {
        decideVisit();
        for (TSmIO *point : report.Read)
            settleRead(*point);
    }
    known_ = TControllerState::Of(list_);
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
    const auto waited = awaiting_.constFind(&point);
    if (waited != awaiting_.cend()) {
        const TWriteOutcome write = *waited;
        awaiting_.erase(waited);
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

// ---- the use cases

TCommandReport TVisit::ReadAll()
{
    TCommand command(*this);
    {
        TThreadList<TSmIO>::Locked items(list_.Items);
        for (TSmIO *point : *items)
            point->UpdateRequest = true;
    }
    pass();
    return command.Finish();
}

TCommandReport TVisit::Read(const QList<TSmIO *> &points)
{
    TCommand command(*this);
    session_.Read(points);
    return command.Finish();
}

TCommandReport TVisit::Transfer()
{
    TCommand command(*this);
    pass();
    return command.Finish();
}

TCommandReport TVisit::MakeCopy(bool force)
{
    TCommand command(*this);
    if (force)
        copyValid_ = false;
    forEachOpen([](TOpenCommand &open) { open.touched = true; });
    const auto inside = [this] { return ensureCopy() ? TPassResult::Completed : TPassResult::NoContact; };
    AroundPass ? AroundPass(inside) : inside();
    return command.Finish();
}

TCommandReport TVisit::SendValues(const QList<TParameterValue> &values, const QString &source, bool readBack)
{
    TCommand command(*this);
    const QList<TSmIO *> points = ApplyParameterValues(list_, values, source);
    fresh_ = QSet<TSmIO *>(points.cbegin(), points.cend());
    struct Forget
    {
        QSet<TSmIO *> &fresh;
        ~Forget() { fresh.clear(); }
    } forget{fresh_};
    if (readBack)
        session_.SendAndReadBack(points);
    else
        pass();
    return command.Finish();
}

TCommandReport TVisit::SendPending()
{
    TCommand command(*this);
    QList<TSmIO *> pending;
    {
        TThreadList<TSmIO>::Locked items(list_.Items);
        for (TSmIO *point : *items)
            if (point->WriteRequest)
                pending.append(point);
    }
    if (!pending.isEmpty())
        session_.SendAndReadBack(pending);
    return command.Finish();
}

void TVisit::SetSite(const QString &site)
{
    site_ = site;
}

void TVisit::NameSite(const QString &site)
{
    site_ = site;
    if (visit_.IsValid()) {
        visit_.Site = StoredText(site);
        keepVisit();
    }
}

QString TVisit::Site() const
{
    return visit_.IsValid() ? visit_.Site : StoredText(site_);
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
