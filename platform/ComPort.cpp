#include "ComPort.h"

#include "Exceptions.h"

#include <QDeadlineTimer>

#include <climits>

// What TComPort does alike on every system; the device itself is
// ComPortLinux.cpp's or ComPortWin.cpp's.

void TComPort::SetComName(const QString &name)
{
    comName_ = name;
    confirmChoice_ = false;
}

bool TComPort::AskForPort()
{
    // Without a way to ask (a program with no window), that counts as Cancel.
    QString device = comName_.isEmpty() ? suggestedName_ : comName_;
    if (!PortPrompt || !PortPrompt(device))
        return false;
    device = device.trimmed();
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

void TComPort::RequireOpen() const
{
    if (!Open())
        throw ECommNotOpen();
}

void TComPort::PutString(const QByteArray &bytes)
{
    RequireOpen();
    outQueue_ += bytes;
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
    if (lineDown_)
        return CharReady();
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
        if (!SleepOnDevice(left < 0 ? -1 : int(qMin<qint64>(left, INT_MAX))))
            return CharReady();
    }
}
