#include "Transfer.h"

#include "ComPort.h"
#include "DeadlineWake.h"
#include "Exceptions.h"
#include "Frames.h"
#include "ParameterKeys.h"
#include "ParameterMessages.h"
#include "Win1252.h"
#include "SmIOList.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>


namespace {

// Qt rounds the remaining time up to whole milliseconds, so a wake at that
// time finds the deadline passed.
int remainingMs(const QDeadlineTimer &deadline)
{
    return int(deadline.remainingTime());
}

TSmIO *pointOf(TSmIOList &list, char code)
{
    TThreadList<TSmIO>::Locked items(list.Items);
    for (TSmIO *point : *items)
        if (point->MsgCode == code)
            return point;
    return nullptr;
}

// The code a read request or a write command asks about; 0 for any other frame.
char askedCode(const QByteArray &frame)
{
    if (frame.size() < 4 || frame.at(0) != FrameStart || (frame.at(1) != 'R' && frame.at(1) != 'W'))
        return 0;
    return frame.at(2);
}

} // namespace

TTransfer::TTransfer(TSmIOList &list, TComPort &port, TTransferHost &host) : list_(list), port_(port), host_(host) {}

QString TTransfer::NoContactMessage()
{
    return QStringLiteral("Ingen kontakt med styrsystemet!.\n\rKontrollera kabeln och att rätt serieport används.");
}

void QueueWrite(TSmIO &point)
{
    const QByteArray frame = WriteCommand(point.MsgCode, point.Type, point.Value());
    if (frame.isEmpty())
        return;
    point.WriteMsg = frame;
    point.WriteRequest = true;
}

QString PointKeyName(const TSmIO &point)
{
    const TParameterKey *key = ParameterKeyOf(point.Title);
    return key ? key->Key.toString() : point.Title;
}

QString TTransfer::nameOf(const TSmIO &point) const
{
    return PointName ? PointName(point) : PointKeyName(point);
}

QString TTransfer::failureDetail(const TSmIO &point, bool write) const
{
    const QString what = (write ? QStringLiteral("skrivningen av %1") : QStringLiteral("läsbegäran för %1")).arg(nameOf(point));
    const bool lost = port_.Open() && port_.LineDown();
    if (received_.isEmpty() && strayCode_ != 0) {
        const TSmIO *other = pointOf(list_, strayCode_);
        const QString stray = other ? nameOf(*other) : QString(QLatin1Char(strayCode_));
        return lost ? QStringLiteral("Förbindelsen bröts medan svaret på %1 väntades; det enda som kom var ett vilset "
                                     "svar för %2.")
                          .arg(what, stray)
                    : QStringLiteral("Inget svar kom på %1 inom en sekund, bara ett vilset svar för %2.").arg(what, stray);
    }
    if (received_.isEmpty())
        return lost ? QStringLiteral("Förbindelsen bröts medan svaret på %1 väntades.").arg(what)
                    : QStringLiteral("Inget svar kom på %1 inom en sekund.").arg(what);
    const QString arrived = QuoteValue(FromWin1252(received_));
    return lost ? QStringLiteral("Svaret på %1 var \"%2\" när förbindelsen bröts.").arg(what, arrived)
                : QStringLiteral("Svaret på %1 var \"%2\" utan radslut inom en sekund.").arg(what, arrived);
}

bool TTransfer::serve(TSmIO &point, const QByteArray &frame, bool write)
{
    TWriteOutcome outcome;
    outcome.Point = &point;
    outcome.Sent = point.Value();
    outcome.BeforeKnown = point.ControllerKnown();
    outcome.Before = point.ControllerValue();
    outcome.Source = point.ChangeSource();
    outcome.Asked = point.AskedFor(outcome.Sent);
    // While the frame is out the point's write is not pending: a read's
    // answer replaces it, a write's answer settles it. Without an answer it
    // waits again, unless the user changed the point meanwhile.
    const bool hadWrite = point.WriteRequest;
    if (write || !KeepPendingWrites)
        point.WriteRequest = false;
    const auto unanswered = [&] {
        if (!point.WriteRequest)
            point.WriteRequest = hadWrite;
        report_.FailedAt = &point;
    };
    bool failed = true;
    try {
        if (write && BeforeWrite)
            BeforeWrite(outcome);
        failed = SendMsg(frame);
    } catch (const EConvertError &) {
        unanswered();
        report_.Detail = QStringLiteral("Svaret på %1 var \"%2\".")
                             .arg((write ? QStringLiteral("skrivningen av %1") : QStringLiteral("läsbegäran för %1"))
                                      .arg(nameOf(point)),
                                  QuoteValue(FromWin1252(received_)));
        throw;
    } catch (...) {
        unanswered();
        throw;
    }
    if (failed) {
        unanswered();
        report_.Detail = failureDetail(point, write);
        // The write may have reached the controller, its answer lost.
        if (write) {
            point.ForgetControllerValue();
            outcome.State = TWriteState::Unanswered;
            report_.Writes.append(outcome);
        }
        return false;
    }

    const bool carried = !replyText_.isEmpty() && replyText_.at(0) == point.MsgCode;
    if (!write) {
        point.UpdateRequest = false;
        (carried ? report_.Read : report_.ReadNoValue).append(&point);
        // The change the read replaced goes; what shows is the controller's.
        if (hadWrite && !carried && !point.WriteRequest && point.ControllerKnown())
            point.UpdateWithNoEvent(point.ControllerValue());
        if (OnAnswer)
            OnAnswer({&point, false, carried, nullptr});
        return true;
    }
    if (carried) {
        outcome.Held = point.ControllerValue();
        outcome.State = outcome.Held == outcome.Sent ? TWriteState::Taken : TWriteState::NotTaken;
    } else {
        // Answered, but whether it took the value nobody knows.
        outcome.State = TWriteState::Unconfirmed;
        point.ForgetControllerValue();
    }
    if (!point.WriteRequest) {
        point.ClearChange();
    }
    report_.Writes.append(outcome);
    if (OnAnswer)
        OnAnswer({&point, true, carried, &report_.Writes.constLast()});
    return true;
}

void TTransfer::closeReport()
{
    TThreadList<TSmIO>::Locked items(list_.Items);
    for (TSmIO *point : *items) {
        if (point->UpdateRequest)
            report_.NotRead.append(point);
        const bool reported = std::any_of(report_.Writes.cbegin(), report_.Writes.cend(),
                                          [point](const TWriteOutcome &w) { return w.Point == point; });
        if (point->WriteRequest && !reported) {
            TWriteOutcome outcome;
            outcome.Point = point;
            outcome.Sent = point->Value();
            outcome.BeforeKnown = point->ControllerKnown();
            outcome.Before = point->ControllerValue();
            outcome.Source = point->ChangeSource();
            outcome.Asked = point->AskedFor(outcome.Sent);
            report_.Writes.append(outcome);
        }
    }
}

TPassResult TTransfer::TransferPoints()
{
    report_ = TPassReport();
    try {
        if (!port_.Open())
            port_.SetOpen(true);
    } catch (...) {
        report_.End = TPassEnd::NotOpened;
        closeReport();
        throw;
    }
    host_.SetConnected(true);

    bool sent = false;
    bool failed = false;
    bool stopped = false;
    const auto stopHere = [&] {
        stopped = stopped || host_.Stopping();
        return stopped;
    };
    try {
        // Whatever waits on the line answers no frame of this pass: a command
        // stopped in the middle of its pass leaves its reply behind.
        port_.FlushInBuffer();
        TThreadList<TSmIO>::Locked items(list_.Items);
        for (TSmIO *point : *items) {
            if ((point->UpdateRequest || point->WriteRequest) && stopHere())
                break;
            if (point->UpdateRequest) {
                if (!port_.Open())
                    continue;
                sent = true;
                if (!serve(*point, ReadRequest(point->MsgCode), false)) {
                    failed = true;
                    break;
                }
            } else if (point->WriteRequest) {
                if (!port_.Open())
                    continue;
                sent = true;
                if (!serve(*point, point->WriteMsg, true)) {
                    failed = true;
                    break;
                }
            }
        }
        if (!sent && !stopped) {
            for (TSmIO *point : *items) {
                if (!point->AutoScan || !port_.Open())
                    continue;
                if (stopHere())
                    break;
                if (SendMsg(ReadRequest(point->MsgCode))) {
                    report_.FailedAt = point;
                    report_.Detail = failureDetail(*point, false);
                    failed = true;
                    break;
                }
            }
        }
    } catch (const EConvertError &error) {
        // The port and the LED must not stay claimed by a pass that is over.
        finish();
        report_.End = TPassEnd::Error;
        closeReport();
        // Which point, and what came, say more than the number alone.
        throw EReplyError(error.Message() + QStringLiteral(".\n\n") + report_.Detail);
    } catch (...) {
        finish();
        report_.End = TPassEnd::Error;
        closeReport();
        throw;
    }
    finish();
    closeReport();
    if (host_.Aborted() || stopped) {
        report_.End = TPassEnd::Aborted;
        return TPassResult::Aborted;
    }
    if (!failed)
        return TPassResult::Completed;
    report_.End = TPassEnd::NoContact;
    return TPassResult::NoContact;
}

void TTransfer::finish()
{
    host_.SetConnected(false);
    if (port_.Open()) {
        try {
            port_.FlushInBuffer();
            port_.FlushOutBuffer();
        } catch (...) {
            // Closing matters more than flushing a port that is going away.
        }
        port_.SetOpen(false);
    }
}

bool TTransfer::SendMsg(QByteArray frame)
{
    if (!port_.Open())
        return true;
    port_.PutString(frame);
    // On the line before anything else: the reply cannot start sooner.
    port_.ProcessCommunications();
    const QDeadlineTimer deadline(ReplyTimeoutMs, Qt::PreciseTimer);
    host_.ShowFrame(frame);
    if (OnTraffic)
        OnTraffic(TTrafficDirection::Sent, frame);

    TReplyAssembler reply;
    received_.clear();
    replyText_.clear();
    replyComplete_ = false;
    strayCode_ = 0;
    const char asked = askedCode(frame);
    QByteArray &received = received_;
    // Whatever came, complete or not, is part of the record.
    struct Record
    {
        const TTransfer &transfer;
        const QByteArray &bytes;
        ~Record()
        {
            if (transfer.OnTraffic && !bytes.isEmpty())
                transfer.OnTraffic(TTrafficDirection::Received, bytes);
        }
    } record{*this, received};

    const bool eventLoop = QAbstractEventDispatcher::instance() != nullptr;
    // Wakes the event loop at the deadline from a thread of its own: the
    // wait must end on time even when a timer event is late or lost.
    const TDeadlineWake wake(deadline);
    // The first turn handles what waits and goes on; later turns sleep until
    // a byte, the line, the deadline or the host's own events wake them.
    bool blocking = false;
    for (;;) {
        if (eventLoop) {
            QCoreApplication::processEvents(blocking ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
        } else if (blocking) {
            port_.WaitForChar(remainingMs(deadline));
        }
        blocking = true;
        if (!host_.Connected() || host_.Aborted())
            return true;
        // Everything that has come is taken now, up to the reply's end.
        if (port_.CharReady()) {
            do {
                const char byte = port_.GetChar();
                received += byte;
                reply.Put(byte);
                // The right reply may still come within the second.
                if (reply.Complete() && stray(reply.Text(), asked)) {
                    noteStray(reply.Text(), frame);
                    reply = TReplyAssembler();
                }
            } while (!reply.Complete() && port_.CharBuffered());
        }
        if (reply.Complete() || deadline.hasExpired() || port_.LineDown())
            break;
    }
    if (!reply.Complete())
        return true;
    replyText_ = reply.Text();
    replyComplete_ = true;
    list_.UnpackMsg(reply.Text());
    return false;
}

bool TTransfer::stray(const QByteArray &replyText, char asked) const
{
    // An empty reply, or one of a code no point has, is answer enough as before.
    return asked != 0 && !replyText.isEmpty() && replyText.at(0) != asked && pointOf(list_, replyText.at(0));
}

void TTransfer::noteStray(const QByteArray &replyText, const QByteArray &frame)
{
    strayCode_ = replyText.at(0);
    if (OnTraffic) {
        const TSmIO *own = pointOf(list_, strayCode_);
        const TSmIO *wanted = pointOf(list_, frame.at(2));
        const QString name = wanted ? nameOf(*wanted) : QString(QLatin1Char(frame.at(2)));
        const QString question = frame.at(1) == 'W' ? QStringLiteral("skrivningen av %1").arg(name)
                                                    : QStringLiteral("läsbegäran för %1").arg(name);
        OnTraffic(TTrafficDirection::Received, received_);
        OnTraffic(TTrafficDirection::Note,
                  QStringLiteral("Vilset svar för %1: det hör inte till frågan, %2, och tas inte.")
                      .arg(own ? nameOf(*own) : QString(QLatin1Char(strayCode_)), question)
                      .toUtf8());
    }
    received_.clear();
}
