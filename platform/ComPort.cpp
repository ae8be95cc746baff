/*
 * Keeps the state of a serial port that every platform shares: the chosen device name, a queue of
 * bytes waiting to be sent, and whether the line has been lost. Opening asks for a port through
 * PortPrompt when none is named or the last open failed, and turns each open failure into its own
 * exception. Bytes written are only queued; ProcessCommunications sends them and pumps the device,
 * and WaitForChar repeats that until a byte arrives, the deadline passes or the line goes.
 */
#include "ComPort.h"

#include "Exceptions.h"
#include "SerialDevice.h"

#include <QDeadlineTimer>

#include <climits>

// What TComPort does alike on every system; the device itself is
// ComPortLinux.cpp's or ComPortWin.cpp's.

TComPort::TComPort(QObject *owner) : QObject(owner), device_(CreateSerialDevice())
{
    connect(device_.get(), &TSerialDevice::Arrived, this, &TComPort::ReadyRead);
    // At once, whichever thread gives the port its turns: a wait must see it.
    connect(device_.get(), &TSerialDevice::LineGone, this, &TComPort::LoseLine, Qt::DirectConnection);
}

// The device closes itself on the way out.
TComPort::~TComPort() = default;

void TComPort::SetComName(const QString &name)
{
    comName_ = name;
    // A name set directly is not asked about again at the next open.
    confirmChoice_ = false;
}

bool TComPort::AskForPort()
{
    // Without a way to ask (a program with no window), that counts as Cancel.
    QString device = comName_.isEmpty() ? suggestedName_ : comName_;
    if (!PortPrompt || !PortPrompt(device))
        return false;
    device = device.trimmed();
    // A blank answer counts as Cancel.
    if (device.isEmpty())
        return false;
    SetComName(device);
    return true;
}

void TComPort::ChoosePort()
{
    if (!PromptForPort || !AskForPort())
        throw ENoPortSelected();
}

bool TComPort::Open() const
{
    return device_->IsOpen();
}

void TComPort::RequireOpen() const
{
    if (!Open())
        throw ECommNotOpen();
}

void TComPort::SetOpen(bool open)
{
    if (!open) {
        device_->Close();
        // Queued bytes and a lost line do not carry over to the next opening.
        outQueue_.clear();
        lineDown_ = false;
        return;
    }
    if (device_->IsOpen())
        return;
    // Asks when no port is named, or when the last open failed and there is a way to ask.
    if (comName_.isEmpty() || (confirmChoice_ && PromptForPort && PortPrompt))
        ChoosePort();
    OpenChosen();
}

void TComPort::OpenChosen()
{
    lineDown_ = false;
    lastFailure_ = device_->Open(comName_);
    const TOpenFailure &failure = lastFailure_;
    using TCause = TOpenFailure::TCause;
    // A failed open makes the next SetOpen ask for a port again.
    confirmChoice_ = failure.Cause != TCause::None;
    switch (failure.Cause) {
    case TCause::None:
        return;
    case TCause::Missing:
        throw EBadId();
    case TCause::NotPermitted:
        throw EPortPermission(failure.Path, failure.Group);
    case TCause::Busy:
        throw EAlreadyOpen();
    case TCause::Other:
        break;
    }
    // Any other cause: an error code counted down from ErrOpenFailed by the device's own error
    // number.
    throw ESerialError(ErrOpenFailed - failure.Error, failure.Text);
}

void TComPort::PutString(const QByteArray &bytes)
{
    RequireOpen();
    // Sent only at the next ProcessCommunications.
    outQueue_ += bytes;
}

void TComPort::ProcessCommunications()
{
    if (!device_->IsOpen())
        return;
    if (!outQueue_.isEmpty()) {
        device_->Write(outQueue_);
        outQueue_.clear();
    }
    device_->Pump();
}

bool TComPort::CharReady()
{
    RequireOpen();
    // The device is read only when nothing is buffered already.
    if (device_->Available() == 0)
        device_->Receive();
    return device_->Available() > 0;
}

bool TComPort::CharBuffered() const
{
    return device_->Available() > 0;
}

char TComPort::GetChar()
{
    if (!CharReady())
        throw ESerialError(ErrBufferEmpty, QStringLiteral("Inget mottaget tecken väntar"));
    return device_->Take();
}

void TComPort::LoseLine()
{
    if (lineDown_ || !Open())
        return;
    lineDown_ = true;
    emit LineLost();
}

bool TComPort::WaitForChar(int msecs)
{
    RequireOpen();
    // After the line is lost there is no waiting: only a byte already there or readable now
    // counts.
    if (lineDown_)
        return CharReady();
    // A negative wait has no deadline.
    const QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msecs));
    for (;;) {
        ProcessCommunications();
        if (CharBuffered())
            return true;
        if (lineDown_)
            return false;
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return false;
        // Sleeps for what is left of the wait, at most INT_MAX ms, or without end; when the sleep
        // fails, one last read decides.
        if (!device_->Sleep(left < 0 ? -1 : int(qMin<qint64>(left, INT_MAX))))
            return CharReady();
    }
}

void TComPort::FlushInBuffer()
{
    RequireOpen();
    device_->DropInput();
}

void TComPort::FlushOutBuffer()
{
    RequireOpen();
    outQueue_.clear();
    device_->DropOutput();
}

qint64 TComPort::InBuffUsed()
{
    RequireOpen();
    device_->Receive();
    return device_->Available();
}

qint64 TComPort::OutBuffUsed()
{
    RequireOpen();
    // Bytes still queued plus those the device has not yet sent.
    return outQueue_.size() + device_->Unsent();
}

int TComPort::Handle() const
{
    return device_->Handle();
}

bool TComPort::ReadModemLines(TModemLines &lines)
{
    // Cleared first, so that a closed port gives default lines.
    lines = TModemLines();
    return device_->IsOpen() && device_->ReadModemLines(lines);
}
