// How long the line check takes, as a ratio to one full read of the 25
// points against the same simulator, measured in the same run: the two
// alternate, each opening and closing the port as it does in use.
//
//   bench_linecheck [--rounds N]
//
// For each setup of the simulator: the median time of the full read and of
// the check, their ratio, and how long the check went on after its last
// request as a ratio to the reply's second (its bound is that second and a
// small margin).

#include "ComPort.h"
#include "Connection.h"
#include "LineCheck.h"
#include "Median.h"
#include "PointSet.h"
#include "SimulatorProcess.h"
#include "SmIOList.h"
#include "Transfer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// One read of every point, as "Styrsystem ==> Formulär" and torvix-cli read
// make it; however it ends.
double fullRead(const QString &device)
{
    TConnection controller(device);
    TTransfer &transfer = controller.Session().Transfer();
    for (TSmIO *point : controller.Points())
        point->UpdateRequest = true;
    QElapsedTimer clock;
    clock.start();
    try {
        transfer.TransferPoints();
    } catch (const std::exception &) {
        // A reply that cannot be read ends it too (an echo does that).
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

struct Setup
{
    const char *name;
    QStringList options;
    int rounds; // at most; fewer for the slow ones
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int rounds = 9;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));

    const Setup setups[] = {
        {"answers, unpaced", {}, rounds},
        {"answers, 19200 baud", {QStringLiteral("--pace")}, rounds},
        {"nothing comes back", {QStringLiteral("--silent")}, std::min(rounds, 3)},
        {"loop-back echo", {QStringLiteral("--echo"), QStringLiteral("--silent")}, std::min(rounds, 3)},
        {"every 3rd answer lost", {QStringLiteral("--drop-every"), QStringLiteral("3")}, std::min(rounds, 3)},
    };
    std::printf("%-24s %12s %12s %8s %22s\n", "simulator", "full read ms", "check ms", "ratio",
                "after last request / 1 s");
    int failures = 0;
    for (const Setup &setup : setups) {
        SimulatorProcess sim(setup.options);
        if (!sim.start()) {
            std::printf("%-24s the simulator did not start\n", setup.name);
            ++failures;
            continue;
        }
        std::vector<double> reads, checks, after;
        for (int round = 0; round < setup.rounds; ++round) {
            reads.push_back(fullRead(sim.devicePath()));
            QElapsedTimer clock;
            clock.start();
            const TLineCheck check = CheckLine(sim.devicePath());
            const QDateTime end = QDateTime::currentDateTime();
            checks.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (!check.Exchanges.isEmpty())
                after.push_back(double(check.Exchanges.last().SentAt.msecsTo(end)) / 1000.0);
        }
        const double read = median(reads);
        const double took = median(checks);
        std::printf("%-24s %12.1f %12.1f %8.2f %22.2f\n", setup.name, read, took, took / read,
                    after.empty() ? 0.0 : *std::max_element(after.begin(), after.end()));
        std::fflush(stdout);
    }
    return failures ? 1 : 0;
}
