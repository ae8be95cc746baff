// What keeping the visit's story costs, each figure beside a baseline
// measured in the same run:
//
// - a 24-key import through the visit (each write in the store before its
//   frame goes out, each change as the controller confirms it, the store
//   synced at the end), against the least a program can do to send the same
//   24 write commands, both at 19200 baud against simulators of their own;
// - the store's own share: the same 24 sends, 24 changes and the synced end
//   alone, and the import against the import less that share;
// - torvix-cli's log --since (today) and record with a million earlier
//   changes in the store, against the same with an empty one.
//
// The data folder is on the disk the program runs from, not a RAM file system.
//
//   bench_visit [--runs N]

#include "Connection.h"
#include "Frames.h"
#include "Sqlite.h"
#include "Store.h"
#include "Median.h"
#include "MinimalLine.h"
#include "ParameterFile.h"
#include "SimulatorProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Two files' worth of values for every key, each unlike the other and the
// factory's, so that every write of either is a change to journal.
QList<TParameterValue> valuesFor(int variant)
{
    QList<TParameterValue> values;
    for (const TParameterKey &key : ParameterKeys()) {
        const qint32 raw = key.PointTitle == LarmMaskTitle() ? 0x10 + variant : 20 + variant;
        values.append({key.Key.toString(), key.PointTitle.toString(), raw});
    }
    return values;
}

// ---- The import

void import(int runs)
{
    SimulatorProcess hostSim({QStringLiteral("--pace")});
    SimulatorProcess minimalSim({QStringLiteral("--pace")});
    if (!hostSim.start() || !minimalSim.start()) {
        std::fprintf(stderr, "the simulator did not start\n");
        return;
    }
    TConnection controller(hostSim.devicePath());
    // The copy before the first write is made once, outside the figures.
    if (!controller.Visit().MakeCopy().CopyFailure.isEmpty()) {
        std::fprintf(stderr, "no copy\n");
        return;
    }
    std::vector<double> host, minimal, ratios, journal;
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        const QList<TParameterValue> values = valuesFor(run % 2);
        Clock::time_point start = Clock::now();
        const TCommandReport report = controller.Visit().SendValues(values, QStringLiteral("bench.Txt"), false);
        const double hostSeconds = secondsSince(start);
        if (!report.AllTaken() || report.Journaled.size() != values.size()) {
            ++failures;
            continue;
        }

        start = Clock::now();
        const int fd = OpenMinimalLine(QFile::encodeName(minimalSim.devicePath()).constData());
        bool answered = fd >= 0;
        for (const TParameterValue &value : values) {
            const TSmIO *point = controller.Point(value.PointTitle);
            const QByteArray frame = WriteCommand(point->MsgCode, point->Type, value.Value);
            answered = answered && ::write(fd, frame.constData(), size_t(frame.size())) == ssize_t(frame.size())
                       && AwaitMinimalReply(fd, 1000);
        }
        if (fd >= 0)
            ::close(fd);
        const double minimalSeconds = secondsSince(start);
        if (!answered) {
            ++failures;
            continue;
        }
        host.push_back(hostSeconds);
        minimal.push_back(minimalSeconds);
        ratios.push_back(hostSeconds / minimalSeconds);

        // The store alone: as many sends settled with their changes, and the synced end.
        TStore store;
        const bool opened = store.Open().Ok();
        start = Clock::now();
        if (opened) {
            const TStoredVisit visit = controller.Visit().State();
            for (const TChange &change : report.Journaled) {
                const qint64 send = store.AddSend(visit.Id, change.Key, 1, true, 0, change.Source);
                store.SettleSend(send, true, &change, visit.Id);
            }
            store.EndCommand(visit, QDateTime::currentDateTime(), true);
        }
        journal.push_back(secondsSince(start));
    }
    std::printf("import of 24 keys at 19200 baud: %7.2f ms, minimal program %7.2f ms: ratio %.3f (%d of %d failed)\n",
                median(host) * 1e3, median(minimal) * 1e3, median(ratios), failures, runs);
    std::printf("its store alone (24 sends, 24 changes, a synced end): %.2f ms, %.1f %% of the import; the import "
                "against the import without it: ratio %.3f (target at most 1.05)\n",
                median(journal) * 1e3, median(journal) / median(host) * 100,
                median(host) / (median(host) - median(journal)));
}

// ---- torvix-cli with a long journal

// Runs torvix-cli with its data in dataHome: the time to its end, or -1
// when it failed.
double runCli(const QString &dataHome, const QStringList &arguments)
{
    std::vector<QByteArray> owned{QByteArrayLiteral(TORVIX_CLI_PATH)};
    for (const QString &argument : arguments)
        owned.push_back(argument.toUtf8());
    std::vector<char *> argv;
    argv.reserve(owned.size() + 1);
    for (QByteArray &argument : owned)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    double seconds = -1;
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            seconds = secondsSince(start);
    }
    posix_spawn_file_actions_destroy(&quiet);
    return seconds;
}

// A million changes from last year in the store, as Torvix keeps them.
bool writeHistory(const QString &dataHome)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    if (!TStore().Open().Ok())
        return false;
    try {
        TSqlite db;
        db.Open(TStore::Path());
        TSqlite::TTransaction transaction(db);
        TSqlStatement insert = db.Prepare(
            "INSERT INTO changes(visit_id, at_utc, offset_min, port, version, key, before, after, source) "
            "VALUES(NULL, ?, 60, '/dev/ttyUSB0', 'Kalo40-v2.3', 'TempSet', '70', '72', 'parametrar.Txt')");
        qint64 when = QDateTime(QDate(QDate::currentDate().year() - 1, 1, 1), QTime(8, 0)).toSecsSinceEpoch();
        for (int i = 0; i < 1000000; ++i, when += 19) {
            insert.Bind(1, when).Step();
            insert.Reset();
        }
        transaction.Commit();
    } catch (const ESqlError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return false;
    }
    return true;
}

void longJournal(int runs)
{
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-visit-XXXXXX"));
    const QString empty = dir.filePath(QStringLiteral("tom"));
    const QString full = dir.filePath(QStringLiteral("lång"));
    if (!writeHistory(full)) {
        std::fprintf(stderr, "no history\n");
        return;
    }
    SimulatorProcess sim;
    if (!sim.start())
        return;
    const QString file = dir.filePath(QStringLiteral("en.Txt"));
    QFile values(file);
    if (!values.open(QIODevice::WriteOnly))
        return;
    values.write("[Parametrar]\nTempSet=75\n");
    values.close();
    // Each home a visit with one change of today's.
    for (const QString &home : {empty, full})
        if (runCli(home, {QStringLiteral("write"), sim.devicePath(), file}) < 0)
            std::fprintf(stderr, "the visit's write failed\n");
    const QString pdf = dir.filePath(QStringLiteral("protokoll.pdf"));
    const QStringList log{QStringLiteral("log"), QStringLiteral("--since"), QDate::currentDate().toString(Qt::ISODate)};
    const QStringList record{QStringLiteral("record"), sim.devicePath(), QStringLiteral("-o"), pdf};
    for (const auto &[name, arguments] : {std::pair{"log --since (today)", log}, std::pair{"record", record}}) {
        std::vector<double> without, with, ratios;
        int failures = 0;
        for (int run = 0; run < runs; ++run) {
            const double a = runCli(empty, arguments);
            const double b = runCli(full, arguments);
            if (a < 0 || b < 0) {
                ++failures;
                continue;
            }
            without.push_back(a);
            with.push_back(b);
            ratios.push_back(b / a);
        }
        std::printf("%-20s with a million changes %7.1f ms, with none %7.1f ms: ratio %.3f (target at most 1.5; %d "
                    "failed)\n",
                    name, median(with) * 1e3, median(without) * 1e3, median(ratios), failures);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // A folder of this run on the disk the program runs from: the store's
    // syncs cost what they cost on a real disk, not a RAM file system's.
    QTemporaryDir data(QDir::currentPath() + QStringLiteral("/bench-visit-XXXXXX"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--runs"));
    const int runs = at >= 0 ? arguments.value(at + 1).toInt() : 15;
    import(runs);
    longJournal(std::max(3, runs / 3));
    return 0;
}
