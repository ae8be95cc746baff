// The visit's commands and passes: what each did, and what it tells of the
// controller.

#include "Visit.h"

#include "ComPort.h"
#include "ParameterPoints.h"
#include "Session.h"
#include "SmIOList.h"
#include "Transfer.h"

#include <algorithm>
#include <exception>
#include <utility>

// ---- TCommandReport

qsizetype TCommandReport::Count(TWriteState state) const
{
    // Counts the entries of Writes whose State equals state. AllTaken compares this count with the
    // size of the list.
    return std::count_if(Writes.cbegin(), Writes.cend(), [state](const TWriteOutcome &w) { return w.State == state; });
}

// True only when the last pass ended Completed, no copy or journal failure was set, no change was
// held back for another controller, and every listed write is Taken. With no writes, the count 0
// equals the size 0, so a completed command that wrote nothing also counts as all taken.
bool TCommandReport::AllTaken() const
{
    return End == TPassEnd::Completed && CopyFailure.isEmpty() && JournalFailure.isEmpty() && !OtherController
           && Count(TWriteState::Taken) == Writes.size();
}

// ---- TVisit

TVisit::TVisit(TComPort &port, TVisitQuestions *questions, QObject *owner)
    : port_(port),
      questions_(questions),
      list_(*new TSmIOList(owner ? owner : &owner_)),
      // Each point's change reaches the visit: the list hands its handler to the points it is given.
      points_((list_.OnIOChange = TIOChangeEvent(this, &TVisit::changed), CreatePoints(owner ? owner : &owner_, list_))),
      session_(list_, port, *this)
{
    // Whenever the session calls RunPass, the pass goes through pass(). It therefore opens a
    // TCommand and records into every open command, like any other pass.
    session_.RunPass = [this] { return pass(); };
    TTransfer &transfer = session_.Transfer();
    // The transfer's answers, writes about to go out and raw bytes each way are routed back into
    // the visit, the bytes as the Traffic signal.
    transfer.OnAnswer = [this](const TAnswer &answer) { answered(answer); };
    transfer.BeforeWrite = [this](const TWriteOutcome &write) { sending(write); };
    transfer.OnTraffic = [this](TTrafficDirection direction, const QByteArray &bytes) { emit Traffic(direction, bytes); };
}

TVisit::~TVisit()
{
    // Each of these callbacks captures this. Members outlive the destructor body, so they are
    // cleared here to keep session_ from calling back into a visit that is being torn down.
    session_.RunPass = nullptr;
    session_.Transfer().OnAnswer = nullptr;
    session_.Transfer().BeforeWrite = nullptr;
    session_.Transfer().OnTraffic = nullptr;
}

TSmIO *TVisit::Point(const QString &title) const
{
    // The alarm-mask methods dereference this result without a check, so LarmMaskTitle() must name
    // a point in the list.
    return list_.Find(title);
}

const TPassReport &TVisit::PassReport() const
{
    // The report is held by the transfer, so it still reads after an exception has ended the pass.
    return session_.Transfer().Report();
}

int TVisit::Flagged() const
{
    // The list lock is held while counting. A point flagged both to read and to write counts once.
    TThreadList<TSmIO>::Locked items(list_.Items);
    return int(std::count_if(items->cbegin(), items->cend(),
                             [](const TSmIO *point) { return point->UpdateRequest || point->WriteRequest; }));
}

void TVisit::NamePointsBy(const std::function<QString(const TSmIO &)> &name)
{
    session_.Transfer().PointName = name;
}

void TVisit::SetReplyTimeout(int ms)
{
    session_.Transfer().ReplyTimeoutMs = ms;
}

void TVisit::QueueChange(TSmIO &point)
{
    // The write is queued before PointChanged is emitted, so listeners see the point with its
    // write already waiting.
    QueueWrite(point);
    emit PointChanged(&point);
}

void TVisit::changed(QObject *sender)
{
    // Only TSmIO senders queue a change; any other sender is ignored.
    if (auto *point = qobject_cast<TSmIO *>(sender))
        QueueChange(*point);
}

bool TVisit::SendFrame(const QByteArray &frame)
{
    return session_.Transfer().SendMsg(frame);
}

TValueState TVisit::ValueState(const TSmIO &point) const
{
    // A value not from the controller is Waiting while its write request stands, else Unconfirmed.
    // A controller value is Stale while a new read is requested. Example: a point read earlier and
    // flagged for update now is Stale.
    if (!point.HasValue())
        return TValueState::None;
    if (!point.FromController())
        return point.WriteRequest ? TValueState::Waiting : TValueState::Unconfirmed;
    return point.UpdateRequest ? TValueState::Stale : TValueState::Confirmed;
}

bool TVisit::AlarmMaskKnown() const
{
    // The mask counts as known only when the controller's value is known and no read is pending.
    // It must also hold the controller's value, or a pending write whose change came from the
    // LEDs, so clicks can build on clicks but never on a mask taken from a file.
    const TSmIO *mask = Point(LarmMaskTitle());
    return mask->ControllerKnown() && !mask->UpdateRequest
           && (mask->FromController() || (mask->WriteRequest && mask->ChangeSource() == LedSource()));
}

bool TVisit::AlarmMaskStale() const
{
    const TSmIO *mask = Point(LarmMaskTitle());
    // The mask holds a controller value, but a later read was requested and has not yet arrived.
    return mask->HasValue() && mask->FromController() && mask->UpdateRequest;
}

QString TVisit::AlarmMaskFromFile() const
{
    const TSmIO *mask = Point(LarmMaskTitle());
    // Gives the change's source only for a pending change not made by the LEDs; otherwise an empty
    // string.
    return mask->ChangePending() && mask->ChangeSource() != LedSource() ? mask->ChangeSource() : QString();
}

bool TVisit::ClickAlarmBit(TSmBit &bit, TMouseButton button, TShiftState shift)
{
    // Bits set on an unknown mask would send zeros for every other alarm.
    if (!AlarmMaskKnown())
        return false;
    // The earlier source and asked value are saved, and the change is marked as the LEDs' before
    // the click, so any write the click queues carries LedSource().
    TSmIO *mask = Point(LarmMaskTitle());
    const QString before = mask->ChangeSource();
    const QString asked = mask->ChangeAsked();
    mask->NoteChange(LedSource());
    bit.LedOnMouseDown(nullptr, button, shift, 0, 0);
    // The click queued no write: the mask's earlier source and asked value are restored, so the
    // note does not claim the LEDs.
    if (!mask->WriteRequest)
        mask->NoteChange(before, asked, mask->Value());
    return true;
}

QList<QPair<int, bool>> TVisit::ChangedAlarms() const
{
    QList<QPair<int, bool>> alarms;
    const TSmIO *mask = Point(LarmMaskTitle());
    // Only the low 8 bits are compared, the waiting value against the controller's. Example: value
    // 0b0101 against controller 0b0001 gives XOR 0b0100, so bit 2 is listed as {2, true}.
    if (!mask->ControllerKnown() || !mask->ChangePending())
        return alarms;
    for (int bit = 0; bit < 8; ++bit)
        if (((mask->Value() ^ mask->ControllerValue()) >> bit & 1) != 0)
            alarms.append({bit, (mask->Value() >> bit & 1) != 0});
    return alarms;
}

void TVisit::SetConnected(bool on)
{
    connected_ = on;
    emit ConnectedChanged(on);
}

void TVisit::ShowFrame(const QByteArray &frame)
{
    emit FrameSent(frame);
}

template <class Step>
TPassResult TVisit::around(Step step)
{
    // Depth counts nesting so that only the outermost step emits PassStarted and PassFinished. Its
    // destructor also runs when step throws, so PassFinished is emitted then too.
    struct Depth
    {
        TVisit &visit;
        explicit Depth(TVisit &v) : visit(v)
        {
            if (visit.passDepth_++ == 0)
                emit visit.PassStarted();
        }
        ~Depth()
        {
            if (--visit.passDepth_ == 0)
                emit visit.PassFinished();
        }
    } depth(*this);
    return step();
}

TVisit::TCommand::TCommand(TVisit &visit)
    : visit_(visit), index_(visit.open_.size()), unwinding_(std::uncaught_exceptions())
{
    // open_ is a stack, and commands must end in reverse order of opening, as endCommand asserts.
    visit_.open_.emplace_back();
}

TVisit::TCommand::~TCommand()
{
    // An unfinished command still ends here. While a newer exception unwinds, its report is kept
    // in last_ but not emitted.
    if (!finished_)
        visit_.endCommand(index_, std::uncaught_exceptions() > unwinding_);
}

TCommandReport TVisit::TCommand::Finish()
{
    // finished_ is set first, so the destructor does not end the command a second time.
    finished_ = true;
    return visit_.endCommand(index_);
}

TCommandReport TVisit::endCommand(size_t index, bool unwinding)
{
    Q_ASSERT(index + 1 == open_.size());
    // Q_ASSERT compiles away in release builds, leaving index otherwise unused.
    Q_UNUSED(index);
    const TOpenCommand command = std::move(open_.back());
    open_.pop_back();
    TCommandReport report = finished(command);
    // A nested command only leaves its report in last_. The store, the export and the CommandEnded
    // signal are left to the outermost command.
    if (!open_.empty()) {
        last_ = report;
        return report;
    }
    // The command is over: the visit's story on the disk, its spreadsheet copy brought up to date.
    if (store_.IsOpen() && visit_.IsValid() && command.touched) {
        visit_.Controller = known_;
        visit_.Port = port_.ComName();
        try {
            // std::exchange resets wroteStory_, so the next command starts with no pending sync.
            // Last is only set when EndCommand did not throw.
            store_.EndCommand(visit_, Clock(), std::exchange(wroteStory_, false));
            visit_.Last = Clock().toUTC();
        } catch (const EStoreError &error) {
            // A journal failure recorded earlier is kept, and the store error fills the field only
            // when it is empty.
            if (report.JournalFailure.isEmpty())
                report.JournalFailure = QStringLiteral("Besökets historik kunde inte sparas på disken:\n%1").arg(error.Message());
        }
    }
    if (store_.IsOpen() && command.touched) {
        // The export runs for any touched command while the store is open, even without a valid
        // visit. A failed export is only a warning in the report.
        const TOutcome exported = store_.Export();
        if (!exported.Ok())
            report.ExportWarning = exported.Error;
    }
    last_ = report;
    // A report emitted while an exception unwinds would reach a window
    // that is about to show the exception itself.
    if (!unwinding)
        emit CommandEnded(report);
    return report;
}

TCommandReport TVisit::finished(const TOpenCommand &command) const
{
    // The writes are rebuilt: each sent write is judged again by the point's current controller
    // value. Example: Sent 5, and a later read holds 7, gives NotTaken with Held 7, even if the
    // write's own answer took it. NotSent writes keep their state.
    TCommandReport report = command.report;
    report.Writes.clear();
    // The controller's latest word decides: a later reading, or the write's own answer.
    for (TWriteOutcome write : command.writes) {
        if (write.State != TWriteState::NotSent && write.Point->ControllerKnown()) {
            write.Held = write.Point->ControllerValue();
            write.State = write.Held == write.Sent ? TWriteState::Taken : TWriteState::NotTaken;
        }
        report.Writes.append(write);
    }
    // An unsent write is listed, after the sent ones, only when no sent entry exists for its point
    // and the point still waits to write.
    for (const TWriteOutcome &write : command.unsent) {
        const bool sent = std::any_of(command.writes.cbegin(), command.writes.cend(),
                                      [&write](const TWriteOutcome &w) { return w.Point == write.Point; });
        if (!sent && write.Point->WriteRequest)
            report.Writes.append(write);
    }
    return report;
}

bool TVisit::writing() const
{
    TThreadList<TSmIO>::Locked items(list_.Items);
    return std::any_of(items->cbegin(), items->cend(), [](const TSmIO *point) { return point->WriteRequest; });
}

TPassResult TVisit::pass()
{
    // Every pass is a command. Inside a use case's command it only records; on its own it ends
    // with its own report. If passInside throws, Finish is skipped and the destructor ends the
    // command without emitting.
    TCommand command(*this);
    const TPassResult result = around([this] { return passInside(); });
    command.Finish();
    return result;
}

TPassResult TVisit::passInside()
{
    // Open commands are marked touched even when the pass then stops at NoContact, so endCommand
    // still journals and exports.
    forEachOpen([](TOpenCommand &command) { command.touched = true; });
    // Nothing is written to a controller of which there is no copy, nor
    // without a store to hold what it takes.
    const bool writes = writing();
    if (!ensureStore(writes) || (writes && !ensureCopy()))
        return TPassResult::NoContact;
    {
        TThreadList<TSmIO>::Locked items(list_.Items);
        // fullRead_ is true only when every point was flagged for reading; an empty list also
        // gives true.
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
                                         ? QStringLiteral("serieporten %1 kunde inte öppnas").arg(port_.ComName())
                                         : QString());
        throw;
    } catch (...) {
        passEnded(transfer.Report());
        throw;
    }
    passEnded(transfer.Report());
    return result;
}

void TVisit::passEnded(const TPassReport &report, const QString &notOpened)
{
    // record fills the open commands' reports from the points' state after the pass. learn then
    // updates what the visit knows of the controller.
    record(report, notOpened);
    learn(report);
}

void TVisit::record(const TPassReport &report, const QString &notOpened)
{
    // The controller answered if anything was read, or any write got a state other than NotSent or
    // Unanswered.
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
            // notSent leaves out writes waiting again only because their answer never came, since
            // those did go out; each bool adds 0 or 1.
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
        if (answered && !port_.ComName().startsWith(QLatin1String("/dev/pts/")))
            summary.AnsweredOn = port_.ComName();
        // A pass with nothing to send has nothing to report.
        if (nothing && notOpened.isEmpty())
            return;
        summary.Any = true;
        summary.Read += report.Read.size();
        // A pass that wrote anything replaces the unsent list; a pass with no writes leaves the
        // earlier list as it was.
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
        // A failed end always wins, and a Completed end only replaces a Completed one. Example: a
        // NoContact pass followed by a completed one leaves End as NoContact.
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
    // The exchange clears fullRead_ for the next pass, whatever this pass's end.
    const bool fullRead = std::exchange(fullRead_, false);
    // Unanswered writes may have reached the controller: a reading that finds their value confirms them.
    for (const TWriteOutcome &write : report.Writes)
        if (write.State == TWriteState::Unanswered && inFlight_.contains(write.Point))
            await(write.Point, {write, inFlight_.take(write.Point).send});
    // A frame out when the pass ended otherwise (a reply that cannot be read) waits the same way.
    for (auto it = inFlight_.cbegin(); it != inFlight_.cend(); ++it)
        await(it.key(), it.value());
    inFlight_.clear();
    if (report.End == TPassEnd::NoContact) {
        // The next write may reach another controller: it gets a copy, and
        // what waits now was meant for this one.
        copyValid_ = false;
        TThreadList<TSmIO>::Locked items(list_.Items);
        for (TSmIO *point : *items)
            if (point->WriteRequest)
                waitingSinceLoss_.insert(point);
        // Only the first lost visit is kept; a later loss does not overwrite a nonzero lostVisit_.
        if (lostVisit_ == 0)
            lostVisit_ = visit_.Id;
    }
    // Only a full read that completed decides the visit and settles each point read; the open
    // commands are marked readWhole first.
    if (fullRead && report.End == TPassEnd::Completed) {
        forEachOpen([](TOpenCommand &command) { command.readWhole = true; });
        decideVisit();
        for (TSmIO *point : report.Read)
            settleRead(*point);
    }
    // known_ is refreshed after every pass, whatever its end.
    known_ = TControllerState::Of(list_);
}

// ---- the use cases

TCommandReport TVisit::ReadAll()
{
    return AsOneCommand([&] {
        {
            // Every point is flagged for reading, then one pass runs, all within one command;
            // points a failed pass did not reach stay flagged.
            TThreadList<TSmIO>::Locked items(list_.Items);
            for (TSmIO *point : *items)
                point->UpdateRequest = true;
        }
        pass();
    });
}

TCommandReport TVisit::Read(const QList<TSmIO *> &points)
{
    return AsOneCommand([&] {
        session_.Read(points);
    });
}

TCommandReport TVisit::Transfer()
{
    return AsOneCommand([&] {
        pass();
    });
}

TCommandReport TVisit::MakeCopy(bool force)
{
    return AsOneCommand([&] {
        // force drops the valid copy, so ensureCopy makes a new one. Marking touched lets
        // endCommand export, and around brings the pass signals.
        if (force)
            copyValid_ = false;
        forEachOpen([](TOpenCommand &open) { open.touched = true; });
        const auto inside = [this] { return ensureCopy() ? TPassResult::Completed : TPassResult::NoContact; };
        around(inside);
    });
}

TCommandReport TVisit::SendValues(const QList<TParameterValue> &values, const QString &source, bool readBack)
{
    return AsOneCommand([&] {
        const QList<TSmIO *> points = ApplyParameterValues(list_, values, source);
        // fresh_ holds the points the file gave values for. Forget clears it on every exit, a
        // throw included.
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
    });
}

TCommandReport TVisit::SendPending()
{
    return AsOneCommand([&] {
        QList<TSmIO *> pending;
        {
            // The lock is released before the send, because the pass takes the same lock itself
            // (passInside, record, learn). With nothing pending, no pass runs.
            TThreadList<TSmIO>::Locked items(list_.Items);
            for (TSmIO *point : *items)
                if (point->WriteRequest)
                    pending.append(point);
        }
        if (!pending.isEmpty())
            session_.SendAndReadBack(pending);
    });
}

void TVisit::SetSite(const QString &site)
{
    // Only remembered here; nothing reaches the store.
    site_ = site;
}

void TVisit::NameSite(const QString &site)
{
    site_ = site;
    // site_ is always updated, but the store only when there is a visit, the store is open and the
    // stored text differs.
    if (visit_.IsValid() && store_.IsOpen() && visit_.Site != StoredText(site)) {
        visit_.Site = StoredText(site);
        try {
            store_.NameSite(visit_.Id, visit_.Site);
        } catch (const EStoreError &) {
            // The record names the site all the same; the next command's store failure is reported.
        }
    }
}

void TVisit::NameInstaller(const QString &installer)
{
    // Without a visit and an open store the installer is not kept at all.
    if (!visit_.IsValid() || !store_.IsOpen())
        return;
    visit_.Installer = StoredText(installer);
    try {
        store_.NameInstaller(visit_.Id, visit_.Installer);
    } catch (const EStoreError &) {
        // As for the site.
    }
}

QString TVisit::Site() const
{
    // The visit's stored site wins when there is a visit; otherwise the site given.
    return visit_.IsValid() ? visit_.Site : StoredText(site_);
}
