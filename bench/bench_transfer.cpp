// Prints how fast a transfer pass talks to the controller simulator over a
// pseudo-terminal: the median time per exchange, the pass time against the
// wire time of its bytes at 19200 baud, and the processor time spent
// waiting for a silent controller.

#include "ComPort.h"
#include "PointTable.h"
#include "SimulatorProcess.h"
#include "SmIOList.h"
#include "Transfer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

class BenchHost : public TTransferHost
{
public:
    void SetConnected(bool on) override { connected = on; }
    bool Connected() const override { return connected; }
    void ShowFrame(const QByteArray &) override { frameTimes.push_back(clock.nsecsElapsed()); }
    void PumpMessages() override { QCoreApplication::processEvents(); }
    void ShowMessage(const QString &) override { ++messages; }

    bool connected = false;
    int messages = 0;
    QElapsedTimer clock;
    std::vector<qint64> frameTimes;
};

struct Rig
{
    explicit Rig(const QStringList &options) : sim(options) { CreatePoints(&owner, list); }
    bool start()
    {
        if (!sim.start())
            return false;
        port.SetComName(sim.devicePath());
        return true;
    }
    void flagAll()
    {
        TThreadList<TSmIO>::Locked items(list.Items);
        for (TSmIO *point : *items)
            point->UpdateRequest = true;
    }

    QObject owner;
    TSmIOList list{&owner};
    TComPort port;
    BenchHost host;
    SimulatorProcess sim;
};

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

qint64 wireBytes(SimulatorProcess &sim)
{
    qint64 bytes = 0;
    for (const QByteArray &frame : sim.receivedFrames())
        bytes += frame.size();
    for (const QByteArray &reply : sim.sentReplies())
        bytes += reply.size();
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    // (a) Exchanges without pacing.
    {
        Rig rig({});
        if (!rig.start()) {
            std::fprintf(stderr, "simulatorn startade inte\n");
            return 1;
        }
        TTransfer transfer(rig.list, rig.port, rig.host);
        std::vector<double> exchanges;
        rig.host.clock.start();
        for (int i = 0; i < passes; ++i) {
            rig.flagAll();
            rig.host.frameTimes.clear();
            const qint64 begin = rig.host.clock.nsecsElapsed();
            transfer.TransferPoints();
            const qint64 end = rig.host.clock.nsecsElapsed();
            std::vector<qint64> &t = rig.host.frameTimes;
            t.push_back(end);
            (void)begin;
            for (size_t k = 0; k + 1 < t.size(); ++k)
                exchanges.push_back(double(t[k + 1] - t[k]) / 1e6);
        }
        std::sort(exchanges.begin(), exchanges.end());
        const double median = exchanges[exchanges.size() / 2];
        std::printf("(a) median time per exchange, unpaced: %.3f ms over %zu exchanges (target < 0.5 ms)%s\n", median,
                    exchanges.size(), rig.host.messages ? " [no-contact messages seen]" : "");
    }

    // (b) Pass time over wire time at 19200 baud.
    {
        Rig rig({QStringLiteral("--pace")});
        if (!rig.start())
            return 1;
        TTransfer transfer(rig.list, rig.port, rig.host);
        std::vector<double> ratios;
        for (int i = 0; i < std::max(3, passes / 4); ++i) {
            rig.flagAll();
            const qint64 before = wireBytes(rig.sim);
            QElapsedTimer pass;
            pass.start();
            transfer.TransferPoints();
            const double seconds = double(pass.nsecsElapsed()) / 1e9;
            rig.sim.waitForHandled(25 * (i + 1));
            const qint64 bytes = wireBytes(rig.sim) - before;
            const double wire = double(bytes) * 10.0 / 19200.0;
            ratios.push_back(seconds / wire);
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("(b) paced pass time / wire time: %.3f (median of %zu passes; target <= 1.10)\n",
                    ratios[ratios.size() / 2], ratios.size());
    }

    // (c) Processor time waiting for a silent controller.
    {
        Rig rig({QStringLiteral("--silent")});
        if (!rig.start())
            return 1;
        TTransfer transfer(rig.list, rig.port, rig.host);
        rig.flagAll();
        QElapsedTimer wall;
        wall.start();
        const double before = processorSeconds();
        transfer.TransferPoints();
        const double used = processorSeconds() - before;
        std::printf("(c) processor time in a pass against a silent controller: %.4f s over %.3f s (target < 0.05 s)\n",
                    used, double(wall.nsecsElapsed()) / 1e9);
    }
    return 0;
}
