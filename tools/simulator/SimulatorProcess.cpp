/*
 * Runs the simulator as a child process and turns its stdout into lists and a count that a test
 * can check. start takes the first line as the device path. Each later RX, TX or SILENT line goes
 * through parse into received_, sent_ and handled_. Output is read only when asked: every getter
 * and waitFor runs collect first, and stop parses whatever is left once the child has ended.
 */
#include "SimulatorProcess.h"

#include <QDeadlineTimer>

#include <csignal>
#include <sys/prctl.h>

namespace {

constexpr int StartTimeoutMs = 10000;
constexpr int StopTimeoutMs = 10000;

} // namespace

SimulatorProcess::SimulatorProcess(QStringList options) : options_(std::move(options)) {}

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

bool SimulatorProcess::start()
{
    process_.setProgram(QStringLiteral(TORVIX_SIMULATOR_PATH));
    process_.setArguments(options_);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies must not leave simulators behind on a shared machine.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start(QIODevice::ReadOnly);
    if (!process_.waitForStarted(StartTimeoutMs))
        return false;
    // One deadline spans every read of the first line, so a child that writes partial lines still
    // fails after StartTimeoutMs in all.
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(int(deadline.remainingTime())) && !process_.canReadLine()) {
            stop();
            return false;
        }
    }
    devicePath_ = QString::fromLocal8Bit(process_.readLine().trimmed());
    if (devicePath_.isEmpty()) {
        stop();
        return false;
    }
    return true;
}

void SimulatorProcess::collect()
{
    if (process_.state() == QProcess::Running) {
        // A zero timeout only moves bytes already on the pipe into the buffer, and the loop ends
        // at the first call that finds none.
        while (process_.waitForReadyRead(0)) {
        }
    }
    while (process_.canReadLine())
        parse(process_.readLine());
}

void SimulatorProcess::parse(const QByteArray &line)
{
    const QByteArray text = line.trimmed();
    if (text.startsWith("RX ")) {
        received_.append(QByteArray::fromHex(text.mid(3)));
    } else if (text.startsWith("TX ")) {
        sent_.append(QByteArray::fromHex(text.mid(3)));
        // TX and SILENT each close one frame, so both count as handled; a frame logged as RX but
        // not yet answered is counted only in received_.
        ++handled_;
    } else if (text.startsWith("SILENT")) {
        ++handled_;
    }
}

QList<QByteArray> SimulatorProcess::receivedFrames()
{
    collect();
    return received_;
}

QList<QByteArray> SimulatorProcess::sentReplies()
{
    collect();
    return sent_;
}

int SimulatorProcess::handledFrames()
{
    collect();
    return handled_;
}

bool SimulatorProcess::waitForHandled(int count, int msecs)
{
    return waitFor([this, count] { return handled_ >= count; }, msecs);
}

bool SimulatorProcess::waitForReceived(int count, int msecs)
{
    return waitFor([this, count] { return received_.size() >= count; }, msecs);
}

bool SimulatorProcess::waitFor(const std::function<bool()> &done, int msecs)
{
    const QDeadlineTimer deadline(msecs);
    for (;;) {
        collect();
        if (done())
            return true;
        if (deadline.hasExpired() || process_.state() != QProcess::Running)
            return false;
        process_.waitForReadyRead(int(deadline.remainingTime()));
    }
}

void SimulatorProcess::stop()
{
    stop(SIGTERM);
}

void SimulatorProcess::stop(int signalNumber)
{
    if (process_.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process_.processId()), signalNumber);
    // If SIGTERM is not obeyed within StopTimeoutMs, the child is killed and waited for again, so
    // stop can take up to twice that long.
    if (!process_.waitForFinished(StopTimeoutMs)) {
        process_.kill();
        process_.waitForFinished(StopTimeoutMs);
    }
    while (process_.canReadLine())
        parse(process_.readLine());
}
