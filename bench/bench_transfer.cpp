// Speed and processor figures of the transfer pass against the controller
// simulator on a pseudo-terminal, each beside a minimal host measured in the
// same run against the same kind of simulator: it writes each request and
// blocks for the reply with plain poll() and read(), nothing else.
//
//   bench_transfer [--passes N]   both hosts below, each in its own process
//   bench_transfer --headless     the pass in a QCoreApplication, no window
//   bench_transfer --window       the real main window (offscreen unless
//                                 QT_QPA_PLATFORM says otherwise)
//
// Read times run from the first request on the line to the last reply
// taken: opening and closing the device are left out on both sides, since
// QSerialPort's lock file costs milliseconds of disk time that vary far more
// than the pass itself. The README's benchmark section says how each figure
// is made.

#include "Application.h"
#include "MinimalLine.h"
#include "ComPort.h"
#include "Connection.h"
#include "Median.h"
#include "ParamMain.h"
#include "PointSet.h"
#include "SimulatorProcess.h"
#include "SmIOList.h"
#include "Transfer.h"
#include "ui_ParamMain.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <numeric>
#include <optional>
#include <poll.h>
#include <random>
#include <sched.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ReplyTimeoutMs = 1000;
// A reply sent a byte at a time this far apart keeps a host waiting most
// of its second: the seven bytes of " M0098\r" take 0.84 s.
constexpr int SlowByteMs = 140;
// How long into the wait the controller hangs up.
constexpr int HangUpDelayMs = 100;
// About a paced exchange: the minimal host starts up to this much after the
// host, a different part of it in every read, so that where the two get in
// each other's way is a matter of chance rather than the same every time.
constexpr int PacedStaggerUs = 5700;

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Stamp
{
    Clock::time_point at;
    double processor; // of the whole process
    static Stamp Now() { return {Clock::now(), processorSeconds()}; }
};

// Wall and processor time between two stamps.
struct Cost
{
    double seconds = 0;
    double processor = 0;
    static Cost Between(const Stamp &from, const Stamp &to)
    {
        return {std::chrono::duration<double>(to.at - from.at).count(), to.processor - from.processor};
    }
};

// The list order of the read requests.
QByteArray pointCodes()
{
    QObject owner;
    TSmIOList list(&owner);
    CreatePoints(&owner, list);
    QByteArray codes;
    TThreadList<TSmIO>::Locked items(list.Items);
    for (const TSmIO *point : *items)
        codes += point->MsgCode;
    return codes;
}

// What one pass did when: its requests on the line, its replies taken, its
// message, its end.
struct Run
{
    int requests = 0;
    int replies = 0;
    std::optional<Stamp> first;
    std::optional<Stamp> last;
    std::optional<Stamp> message;
    std::optional<Stamp> end;
    std::function<void()> started; // called at the first request

    void Sent()
    {
        if (requests++ > 0)
            return;
        first = Stamp::Now();
        if (started)
            started();
    }
    void Received()
    {
        ++replies;
        last = Stamp::Now();
    }
    // From the first request to the last reply, when all count were answered.
    std::optional<double> ReadSeconds(int count) const
    {
        if (requests != count || replies != count || !first || !last)
            return std::nullopt;
        return Cost::Between(*first, *last).seconds;
    }
};

class Host
{
public:
    virtual ~Host() = default;
    virtual void Attach(const QString &device) = 0;
    // Reads the points with the given codes; the program's hosts read all
    // of them through the read command when codes is empty.
    virtual void Read(const QByteArray &codes, Run &run) = 0;
    int messages = 0;
    int errors = 0;
};

// Writes each request and blocks for its reply with plain system calls,
// nothing else; usable from any thread.
class MinimalHost : public Host
{
public:
    void Attach(const QString &device) override { device_ = QFile::encodeName(device); }
    void Read(const QByteArray &codes, Run &run) override
    {
        const int fd = OpenMinimalLine(device_.constData());
        if (fd < 0) {
            ++errors;
            return;
        }
        for (char code : codes) {
            const char request[] = {' ', 'R', code, '\r'};
            if (::write(fd, request, sizeof request) != ssize_t(sizeof request)) {
                ++errors;
                break;
            }
            run.Sent();
            if (!AwaitMinimalReply(fd, ReplyTimeoutMs)) {
                ++messages;
                run.message = Stamp::Now();
                break;
            }
            run.Received();
        }
        run.end = Stamp::Now();
        ::close(fd);
    }

private:
    QByteArray device_;
};

// Where the program's hosts report their traffic, after whoever already
// watches it (the window's traffic log).
std::function<void(TTrafficDirection, const QByteArray &)>
recordInto(Run *&run, const std::function<void(TTrafficDirection, const QByteArray &)> &before = {})
{
    return [&run, before](TTrafficDirection direction, const QByteArray &bytes) {
        if (before)
            before(direction, bytes);
        if (direction == TTrafficDirection::Sent)
            run->Sent();
        else
            run->Received();
    };
}

// The pass under a visit of its own and no window, as a command-line tool has it.
class HeadlessHost : public Host
{
public:
    HeadlessHost() { transfer_.OnTraffic = recordInto(run_); }
    void Attach(const QString &device) override { controller_.Port().SetComName(device); }
    void Read(const QByteArray &codes, Run &run) override
    {
        run_ = &run;
        for (TSmIO *point : controller_.Points())
            point->UpdateRequest = codes.isEmpty() || codes.contains(point->MsgCode);
        try {
            if (transfer_.TransferPoints() == TPassResult::NoContact) {
                ++messages;
                run.message = Stamp::Now();
            }
        } catch (const std::exception &) {
            ++errors;
        }
        run.end = Stamp::Now();
    }

private:
    TConnection controller_{QString()};
    TTransfer &transfer_ = controller_.Session().Transfer();
    Run *run_ = nullptr;
};

// The real main window, shown, driven through its commands.
class WindowHost : public Host
{
public:
    WindowHost()
    {
        SetMessageSink([this](TMessageKind kind, const QString &text) {
            // The no-contact message has an error's icon, but is the pass's own end.
            if (kind == TMessageKind::Error && !text.startsWith(TTransfer::NoContactMessage())) {
                ++errors;
                return;
            }
            ++messages;
            run_->message = Stamp::Now();
        });
        QObject::connect(&form_.Visit(), &TVisit::Traffic, [record = recordInto(run_)](TTrafficDirection direction, const QByteArray &bytes) {
            record(direction, bytes);
        });
        form_.show();
        QCoreApplication::processEvents();
    }
    ~WindowHost() override { SetMessageSink(nullptr); }
    void Attach(const QString &device) override { form_.ComPort1->SetComName(device); }
    void Read(const QByteArray &codes, Run &run) override
    {
        run_ = &run;
        if (codes.isEmpty()) {
            form_.ButtonUpdateAllClick(form_.ui->ButtonUpdateAll);
        } else {
            for (TSmIO *point : form_.Points)
                point->UpdateRequest = codes.contains(point->MsgCode);
            form_.TransferPoints(&form_);
        }
        run.end = Stamp::Now();
    }

private:
    TFormMain form_;
    Run *run_ = nullptr;
};

// ---- Full reads

struct Reads
{
    std::vector<double> host;    // seconds per full read
    std::vector<double> minimal;
    std::vector<double> ratios;  // host over minimal, read by read
    int failures = 0;
};

// A controller has a processor of its own: where this program may use two
// or more, the simulators get the last of them and the hosts the others,
// for as long as this lives.
class Separation
{
public:
    explicit Separation(std::initializer_list<SimulatorProcess *> sims)
    {
        if (sched_getaffinity(0, sizeof before_, &before_) != 0 || CPU_COUNT(&before_) < 2)
            return;
        cpu_set_t hosts = before_;
        int last = CPU_SETSIZE - 1;
        while (!CPU_ISSET(last, &hosts))
            --last;
        CPU_CLR(last, &hosts);
        cpu_set_t controller;
        CPU_ZERO(&controller);
        CPU_SET(last, &controller);
        for (SimulatorProcess *sim : sims)
            sched_setaffinity(pid_t(sim->processId()), sizeof controller, &controller);
        // Threads started from here on take this thread's.
        active_ = sched_setaffinity(0, sizeof hosts, &hosts) == 0;
    }
    ~Separation()
    {
        if (active_)
            sched_setaffinity(0, sizeof before_, &before_);
    }

private:
    cpu_set_t before_{};
    bool active_ = false;
};

// Full reads of both hosts at the same time, each against a simulator of
// its own, so whatever else the machine does falls on both: the minimal
// host starts once the host has put its first request on the line.
Reads readTogether(Host &host, const QByteArray &hostCodes, const QStringList &options, int rounds, int staggerUs)
{
    const QByteArray all = pointCodes();
    Reads result;
    SimulatorProcess hostSim(options);
    SimulatorProcess minimalSim(options);
    if (!hostSim.start() || !minimalSim.start()) {
        std::fprintf(stderr, "simulatorn startade inte\n");
        result.failures = rounds;
        return result;
    }
    host.Attach(hostSim.devicePath());
    MinimalHost minimal;
    minimal.Attach(minimalSim.devicePath());
    Separation separation({&hostSim, &minimalSim});
    std::mt19937 chance(12);
    std::uniform_int_distribution<int> stagger(0, staggerUs);
    for (int round = 0; round < rounds; ++round) {
        const std::chrono::microseconds delay(stagger(chance));
        Run hostRun;
        Run minimalRun;
        std::promise<void> go;
        std::future<void> started = go.get_future();
        bool released = false;
        hostRun.started = [&] {
            go.set_value();
            released = true;
        };
        std::thread other([&] {
            started.wait();
            std::this_thread::sleep_for(delay);
            minimal.Read(all, minimalRun);
        });
        host.Read(hostCodes, hostRun);
        if (!released)
            go.set_value();
        other.join();
        hostSim.handledFrames(); // keeps their logs from filling the pipes
        minimalSim.handledFrames();
        const std::optional<double> hostSeconds = hostRun.ReadSeconds(all.size());
        const std::optional<double> minimalSeconds = minimalRun.ReadSeconds(all.size());
        if (!released || !hostSeconds || !minimalSeconds) {
            ++result.failures;
            continue;
        }
        result.host.push_back(*hostSeconds);
        result.minimal.push_back(*minimalSeconds);
        result.ratios.push_back(*hostSeconds / *minimalSeconds);
    }
    return result;
}

void printRead(const char *what, const Reads &r, const char *target)
{
    if (r.ratios.empty()) {
        std::printf("%-30s not measured\n", what);
        return;
    }
    const auto [low, high] = std::minmax_element(r.ratios.begin(), r.ratios.end());
    std::printf("%-30s %7.2f ms, minimal host %7.2f ms: ratio %.3f%s\n", what, median(r.host) * 1e3,
                median(r.minimal) * 1e3, median(r.ratios), target);
    std::printf("%-30s median of %zu reads at once, from %.3f to %.3f\n", "", r.ratios.size(), *low, *high);
}

// ---- Waiting and hanging up

struct Comparison
{
    std::vector<Cost> host;
    std::vector<Cost> minimal;
    int failures = 0;
};

// Takes turns between the host and the minimal host, each pass against a
// simulator started with the options: one for each host, or a fresh one per
// pass when fresh is set (one that hangs up serves once). what picks the
// cost of a pass, none when it cannot be had.
Comparison compare(Host &host, const QStringList &options, const QByteArray &codes, int rounds, bool fresh,
                   const std::function<std::optional<Cost>(const Run &)> &what)
{
    MinimalHost minimal;
    Comparison result;
    std::unique_ptr<SimulatorProcess> sims[2];
    Host *hosts[2] = {&host, &minimal};
    for (int round = 0; round < rounds; ++round) {
        std::optional<Cost> costs[2];
        for (int turn = 0; turn < 2; ++turn) {
            // Every other round the minimal host goes first.
            const int which = (turn + round) % 2;
            std::unique_ptr<SimulatorProcess> &sim = sims[which];
            if (!sim || fresh) {
                sim = std::make_unique<SimulatorProcess>(options);
                if (!sim->start()) {
                    std::fprintf(stderr, "simulatorn startade inte\n");
                    continue;
                }
                hosts[which]->Attach(sim->devicePath());
            }
            Run run;
            hosts[which]->Read(codes, run);
            costs[which] = what(run);
            sim->handledFrames();
        }
        if (!costs[0] || !costs[1]) {
            ++result.failures;
            continue;
        }
        result.host.push_back(*costs[0]);
        result.minimal.push_back(*costs[1]);
    }
    return result;
}

std::optional<Cost> requestToReply(const Run &run)
{
    if (!run.first || !run.last)
        return std::nullopt;
    return Cost::Between(*run.first, *run.last);
}

std::optional<Cost> requestToMessage(const Run &run)
{
    if (!run.first || !run.message)
        return std::nullopt;
    return Cost::Between(*run.first, *run.message);
}

std::optional<Cost> requestToEnd(const Run &run)
{
    if (!run.first || !run.end)
        return std::nullopt;
    return Cost::Between(*run.first, *run.end);
}

std::vector<double> field(const std::vector<Cost> &costs, double Cost::*member, double scale = 1)
{
    std::vector<double> result;
    result.reserve(costs.size());
    for (const Cost &cost : costs)
        result.push_back(cost.*member * scale);
    return result;
}

double perSecond(const std::vector<Cost> &costs)
{
    double processor = 0;
    double wall = 0;
    for (const Cost &cost : costs) {
        processor += cost.processor;
        wall += cost.seconds;
    }
    return wall > 0 ? processor / wall : 0;
}

int run(Host &host, const char *name, int passes)
{
    std::printf("-- %s\n", name);
    const QByteArray all = pointCodes();
    const QStringList paced{QStringLiteral("--pace")};

    const Reads unpaced = readTogether(host, {}, {}, passes, 0);
    printRead("full read, unpaced:", unpaced, "");
    std::vector<double> extra;
    for (size_t i = 0; i < unpaced.host.size(); ++i)
        extra.push_back((unpaced.host[i] - unpaced.minimal[i]) * 1e6 / double(all.size()));
    std::printf("%-30s %+.1f us per exchange\n", "", median(extra));
    const Reads full = readTogether(host, {}, paced, passes, PacedStaggerUs);
    printRead("full read, 19200 baud:", full, " (target <= 1.02)");
    // What the method gives when both sides are the same program.
    MinimalHost twin;
    const Reads same = readTogether(twin, all, paced, passes, PacedStaggerUs);
    printRead("minimal host against itself:", same, "");

    const Comparison slow = compare(host, {QStringLiteral("--byte-delay"), QString::number(SlowByteMs)}, "M", 4,
                                    false, requestToReply);
    std::printf("processor while waiting, a reply byte every %d ms: %.5f s/s, minimal host %.5f s/s "
                "(over %.2f s; target <= 0.005)\n",
                SlowByteMs, perSecond(slow.host), perSecond(slow.minimal),
                std::accumulate(slow.host.begin(), slow.host.end(), 0.0,
                                [](double sum, const Cost &cost) { return sum + cost.seconds; }));
    const Comparison silent = compare(host, {QStringLiteral("--silent")}, "M", 3, false, requestToMessage);
    std::printf("processor while waiting, silent controller: %.5f s/s, minimal host %.5f s/s "
                "(request to message %.3f s)\n",
                perSecond(silent.host), perSecond(silent.minimal), median(field(silent.host, &Cost::seconds)));

    // The controller hangs up no sooner than its delay after the request,
    // so the time from the request less the delay is at least the time the
    // pass took to end after the hang-up.
    const int messagesBefore = host.messages;
    const Comparison hangUp = compare(host,
                                      {QStringLiteral("--hang-up-after"), QStringLiteral("0"),
                                       QStringLiteral("--reply-delay"), QString::number(HangUpDelayMs)},
                                      "M", 5, true, requestToEnd);
    std::vector<double> after = field(hangUp.host, &Cost::seconds, 1e3);
    std::vector<double> minimalAfter = field(hangUp.minimal, &Cost::seconds, 1e3);
    for (std::vector<double> *times : {&after, &minimalAfter})
        for (double &ms : *times)
            ms -= HangUpDelayMs;
    std::printf("hang-up %d ms into the wait: the pass is over %.2f ms after it (at most %.2f), minimal host "
                "%.2f ms; processor from the request %.4f s, minimal host %.4f s; %d of %zu ended with the "
                "no-contact message (target <= 50 ms)\n",
                HangUpDelayMs, median(after), after.empty() ? 0.0 : *std::max_element(after.begin(), after.end()),
                median(minimalAfter), median(field(hangUp.host, &Cost::processor)),
                median(field(hangUp.minimal, &Cost::processor)), host.messages - messagesBefore, hangUp.host.size());

    const int failures = unpaced.failures + full.failures + same.failures + slow.failures + silent.failures
                         + hangUp.failures;
    if (failures || host.errors)
        std::printf("passes not measured: %d, errors shown: %d\n", failures, host.errors);
    std::fflush(stdout);
    return failures || host.errors ? 1 : 0;
}

int option(int argc, char **argv, const char *name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return i;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const int passesAt = option(argc, argv, "--passes");
    const int passes = passesAt && passesAt + 1 < argc ? std::max(3, std::atoi(argv[passesAt + 1])) : 61;

    if (option(argc, argv, "--headless")) {
        QCoreApplication app(argc, argv);
        HeadlessHost host;
        return run(host, "headless host (QCoreApplication, no window)", passes);
    }
    if (option(argc, argv, "--window")) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The offscreen platform says this at every resize of the frame label.
        static const QtMessageHandler standard = qInstallMessageHandler(nullptr);
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (!text.contains(QLatin1String("does not support propagateSizeHints")))
                standard(type, context, text);
        });
        TApplication app(argc, argv);
        TApplication::SetTitle(QStringLiteral("Torvix"));
        WindowHost host;
        return run(host, "main window", passes);
    }

    // Each host in a process of its own, as in real use.
    int status = 0;
    for (const char *mode : {"--headless", "--window"}) {
        std::fflush(stdout);
        const int code = QProcess::execute(QString::fromLocal8Bit(argv[0]), {QString::fromLatin1(mode),
                                                                             QStringLiteral("--passes"),
                                                                             QString::number(passes)});
        if (code != 0)
            status = 1;
    }
    return status;
}
