#pragma once

// The simulator's end of the line: the pseudo-terminal, the stop signals, and
// waiting and sending at a serial line's pace. Knows nothing of frames.

#include <QByteArray>
#include <QtGlobal>

#include <sys/types.h>

// 10 bits per byte at 19200 baud.
constexpr long ByteTimeNs = 1000000000L * 10 / 19200;

struct Timing
{
    long replyDelayNs = 0;
    long byteDelayNs = 0;
    bool pace = false;
};

// SIGINT and SIGTERM ask the simulator to stop; every wait here gives way to
// them. Called once, before the first wait.
void installSignals();
bool stopRequested();

// Sleeps, or returns false at once when asked to stop.
bool sleepFor(long nanoseconds);

// Pacing sleeps byte by byte; the kernel's default slack would stretch them.
void tightenTimerSlack();

class Line
{
public:
    Line() = default;
    ~Line();
    Q_DISABLE_COPY(Line)

    // Opens the pseudo-terminal raw at 19200 baud; says why on stderr when not.
    bool open();
    // The slave device, for the program under test.
    const QByteArray &path() const { return path_; }

    // Waits for bytes from the program, as ppoll does: -1 with EINTR when a
    // stop signal came.
    int waitForInput() const;
    // As read(2), without blocking.
    ssize_t read(char *buffer, size_t size) const;
    // Writes all of it, waiting while the program does not read; false when
    // asked to stop or the line fails.
    bool write(const char *data, qsizetype size) const;
    // An answer: after the reply delay, byte by byte when the timing asks.
    bool send(const QByteArray &bytes, const Timing &timing) const;

private:
    static bool fail(const char *what);

    int master_ = -1;
    int slave_ = -1;
    QByteArray path_;
};
