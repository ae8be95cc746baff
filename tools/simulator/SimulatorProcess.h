#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// Runs torvix-simulator for a test or a benchmark and reads its log. Works
// without an event loop: the log is read whenever it is asked for.
class SimulatorProcess
{
public:
    explicit SimulatorProcess(QStringList options = {});
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;

    // Starts the simulator and waits for its device; false when it fails.
    bool start();
    QString devicePath() const { return devicePath_; }

    // Every frame received so far, raw bytes in order.
    QList<QByteArray> receivedFrames();
    // Every reply sent so far, noise included.
    QList<QByteArray> sentReplies();
    // Frames the simulator has dealt with: answered or left unanswered.
    int handledFrames();
    // Waits until the simulator has dealt with at least count frames.
    bool waitForHandled(int count, int msecs = 10000);
    // Waits until it has received at least count frames, answered or not yet.
    bool waitForReceived(int count, int msecs = 10000);

    // Ends it with SIGTERM (or the given signal) and waits for it.
    void stop();
    void stop(int signalNumber);
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    qint64 processId() const { return process_.processId(); }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }
    int exitCode() const { return process_.exitCode(); }

private:
    bool waitFor(const std::function<bool()> &done, int msecs);
    void collect();
    void parse(const QByteArray &line);

    QStringList options_;
    QProcess process_;
    QString devicePath_;
    QList<QByteArray> received_;
    QList<QByteArray> sent_;
    int handled_ = 0;
};
