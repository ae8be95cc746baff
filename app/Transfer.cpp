/*
 * Runs one pass of messages between the point list and the controller over the serial port.
 * TransferPoints opens the port and holds the list locked while it sends each pending read or
 * write request. Only when none was pending does it poll the points marked AutoScan. SendMsg
 * writes one frame, collects the reply until it is complete or a second has passed, and unpacks it
 * into the list; a true return means no reply. finish runs after the sending loop whether it ended
 * normally or by an exception.
 */
#include "Transfer.h"

#include "ComPort.h"
#include "Frames.h"
#include "SmIOList.h"

#include <QDeadlineTimer>

namespace {

// This is the wait per frame, so a silent controller costs one second before the pass stops.
constexpr int ReplyTimeoutMs = 1000;

} // namespace

TTransfer::TTransfer(TSmIOList &list, TComPort &port, TTransferHost &host) : list_(list), port_(port), host_(host) {}

QString TTransfer::NoContactMessage()
{
    return QStringLiteral("Ingen kontakt med styrsystemet!.\n\rKontrollera kabeln och att rätt serieport används.");
}

void TTransfer::TransferPoints()
{
    if (!port_.Open())
        port_.SetOpen(true);
    host_.SetConnected(true);

    bool sent = false;
    bool failed = false;
    try {
        TThreadList<TSmIO>::Locked items(list_.Items);
        // Points are walked in list order, and a read request goes before a write. A flag is
        // cleared only after its reply, so a point that failed stays pending for the next pass.
        // The first failure stops the pass.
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
        // Auto-scanning happens only in a pass that sent nothing pending, so requested work is not
        // slowed by polling.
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
    // A pass the user aborted ends without the no-contact message.
    if (failed && !host_.Aborted())
        host_.ShowMessage(NoContactMessage());
}

void TTransfer::finish()
{
    host_.SetConnected(false);
    if (port_.Open()) {
        try {
            // A failed flush is swallowed so that SetOpen(false) still runs.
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
    // A closed port counts as no reply, just like a timeout.
    if (!port_.Open())
        return true;
    port_.PutString(frame);
    host_.ShowFrame(frame);

    TReplyAssembler reply;
    const QDeadlineTimer deadline(ReplyTimeoutMs, Qt::PreciseTimer);
    for (;;) {
        port_.ProcessCommunications();
        // Letting the host handle its events can abort or disconnect the pass, which the next line
        // checks.
        host_.PumpMessages();
        if (!host_.Connected() || host_.Aborted())
            return true;
        if (port_.CharReady()) {
            // Characters are read only until the reply is complete; any that follow are left in
            // the port.
            while (!reply.Complete() && port_.CharReady())
                reply.Put(port_.GetChar());
        } else {
            port_.WaitForChar(1);
        }
        if (reply.Complete() || deadline.hasExpired())
            break;
    }
    // A reply still incomplete when the deadline passed counts as a failure, and nothing is
    // unpacked.
    if (!reply.Complete())
        return true;
    list_.UnpackMsg(reply.Text());
    return false;
}
