#pragma once

// Request and reply over a TComPort the way a caller without an event loop
// makes them, and a check of the exception an action throws.

#include "ComPort.h"

#include <QDeadlineTimer>
#include <QtTest>

#include <functional>

namespace PortExchange {

constexpr int ReplyDeadlineMs = 10000;

// Reads byte by byte until a carriage return; stops early only at a
// generous deadline.
inline QByteArray ReadReply(TComPort &port)
{
    QByteArray reply;
    const QDeadlineTimer deadline(ReplyDeadlineMs);
    while (!reply.endsWith('\r') && !deadline.hasExpired()) {
        if (port.WaitForChar(int(deadline.remainingTime())))
            reply.append(port.GetChar());
    }
    return reply;
}

inline QByteArray Exchange(TComPort &port, const QByteArray &frame)
{
    port.PutString(frame);
    port.ProcessCommunications();
    return ReadReply(port);
}

template <class Error>
void ExpectFailure(const std::function<void()> &action, int code, const QString &message)
{
    try {
        action();
        QFAIL("no exception");
    } catch (const Error &error) {
        QCOMPARE(error.ErrorCode(), code);
        QCOMPARE(error.Message(), message);
    }
}

} // namespace PortExchange
