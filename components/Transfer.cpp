#include "Transfer.h"

#include "ComPort.h"
#include "Frames.h"
#include "SmIOList.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace {

// Rounded up, so that a wake at that time finds the deadline passed.
int RemainingMs(const QDeadlineTimer &deadline)
{
    return int((deadline.remainingTimeNSecs() + 999999) / 1000000);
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

TPassResult TTransfer::TransferPoints()
{
    if (!port_.Open())
        port_.SetOpen(true);
    host_.SetConnected(true);

    bool sent = false;
    bool failed = false;
    try {
        TThreadList<TSmIO>::Locked items(list_.Items);
        for (TSmIO *point : *items) {
            if (point->UpdateRequest) {
                if (!port_.Open())
                    continue;
                sent = true;
                if (SendMsg(ReadRequest(point->MsgCode))) {
                    failed = true;
                    break;
                }
                point->UpdateRequest = false;
            } else if (point->WriteRequest) {
                if (!port_.Open())
                    continue;
                sent = true;
                if (SendMsg(point->WriteMsg)) {
                    failed = true;
                    break;
                }
                point->WriteRequest = false;
            }
        }
        if (!sent) {
            for (TSmIO *point : *items) {
                if (!point->AutoScan || !port_.Open())
                    continue;
                if (SendMsg(ReadRequest(point->MsgCode))) {
                    failed = true;
                    break;
                }
            }
        }
    } catch (...) {
        // The port and the LED must not stay claimed by a pass that is over.
        finish();
        throw;
    }
    finish();
    if (host_.Aborted())
        return TPassResult::Aborted;
    if (!failed)
        return TPassResult::Completed;
    host_.ShowMessage(NoContactMessage());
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
    QByteArray received;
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
    // Only there to wake the event loop at the deadline.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    // The first turn handles what waits and goes on; later turns sleep until
    // a byte, the line, the deadline or the host's own events wake them.
    bool blocking = false;
    for (;;) {
        if (eventLoop) {
            if (blocking && !wake.isActive())
                wake.start(RemainingMs(deadline));
            QCoreApplication::processEvents(blocking ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
        } else if (blocking) {
            port_.WaitForChar(RemainingMs(deadline));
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
            } while (!reply.Complete() && port_.CharBuffered());
        }
        if (reply.Complete() || deadline.hasExpired() || port_.LineDown())
            break;
    }
    if (!reply.Complete())
        return true;
    list_.UnpackMsg(reply.Text());
    return false;
}
