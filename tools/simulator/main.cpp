// torvix-simulator: a Kalo40 controller on a pseudo-terminal.
//
// Prints the slave device on its first line, then one line per frame:
// "RX <hex>" for every frame received (all bytes since the previous carriage
// return, that one included), followed by either "TX <hex>" with the bytes
// sent back or "SILENT <reason>" when it does not answer. Frames with an
// unknown code or a bad shape get no answer, as a real controller would
// simply not react. With --echo every chunk of bytes received is also sent
// straight back and logged as "ECHO <hex>". SIGINT and SIGTERM end it with
// exit code 0, and so does a hang-up (--hang-up-after), which closes the
// line under the program.

#include "Controller.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <ctime>
#include <termios.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t stopRequested = 0;
// The mask in force while waiting: SIGINT and SIGTERM are let through only
// there, so a signal can never slip in between a check and a wait.
sigset_t waitMask;

void onStopSignal(int)
{
    stopRequested = 1;
}

void installSignals()
{
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_BLOCK, &stops, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
}

// Sleeps, or returns false at once when asked to stop.
bool sleepFor(long nanoseconds)
{
    if (nanoseconds <= 0)
        return !stopRequested;
    timespec span = {nanoseconds / 1000000000L, nanoseconds % 1000000000L};
    ppoll(nullptr, 0, &span, &waitMask);
    return !stopRequested;
}

// Sleeps until an absolute time on the monotonic clock, so that pacing
// does not drift by the scheduler's slack byte after byte.
bool sleepUntil(const timespec &when)
{
    while (!stopRequested) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long left = (when.tv_sec - now.tv_sec) * 1000000000L + (when.tv_nsec - now.tv_nsec);
        if (left <= 0)
            return true;
        timespec span = {left / 1000000000L, left % 1000000000L};
        ppoll(nullptr, 0, &span, &waitMask);
    }
    return false;
}

void advance(timespec &t, long nanoseconds)
{
    t.tv_nsec += nanoseconds;
    t.tv_sec += t.tv_nsec / 1000000000L;
    t.tv_nsec %= 1000000000L;
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        if (stopRequested)
            return false;
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written > 0) {
            data += written;
            size -= written;
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // The program is not reading: wait until the line takes more.
        pollfd watch = {fd, POLLOUT, 0};
        ppoll(&watch, 1, nullptr, &waitMask);
    }
    return true;
}

void logLine(const char *tag, const QByteArray &text)
{
    std::printf("%s %s\n", tag, text.constData());
    std::fflush(stdout);
}

struct Timing
{
    long replyDelayNs = 0;
    long byteDelayNs = 0;
    bool pace = false;
};

// A late answer comes this long after its frame, past the line's second.
constexpr long LateMs = 1500;

// 10 bits per byte at 19200 baud.
constexpr long ByteTimeNs = 1000000000L * 10 / 19200;

bool send(int fd, const QByteArray &bytes, const Timing &timing)
{
    if (!sleepFor(timing.replyDelayNs))
        return false;
    if (timing.byteDelayNs == 0 && !timing.pace)
        return writeAll(fd, bytes.constData(), bytes.size());
    timespec due;
    clock_gettime(CLOCK_MONOTONIC, &due);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // A paced byte arrives when its last bit has been on the line.
        if (timing.pace) {
            advance(due, ByteTimeNs);
            if (!sleepUntil(due))
                return false;
        }
        if (!writeAll(fd, bytes.constData() + i, 1))
            return false;
        if (i + 1 < bytes.size() && !sleepFor(timing.byteDelayNs))
            return false;
        if (timing.byteDelayNs > 0)
            clock_gettime(CLOCK_MONOTONIC, &due);
    }
    return true;
}

class PseudoTerminal
{
public:
    ~PseudoTerminal()
    {
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
    }

    bool open()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return fail("posix_openpt");
        const char *name = ptsname(master_);
        if (!name)
            return fail("ptsname");
        path_ = name;
        // Held for the whole run: when the program closes its side between
        // passes, the master then sees neither EIO nor a hang-up.
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0)
            return fail("open slave");
        termios settings = {};
        if (tcgetattr(slave_, &settings) != 0)
            return fail("tcgetattr");
        cfmakeraw(&settings);
        cfsetispeed(&settings, B19200);
        cfsetospeed(&settings, B19200);
        if (tcsetattr(slave_, TCSANOW, &settings) != 0)
            return fail("tcsetattr");
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        return true;
    }

    int master() const { return master_; }
    const QByteArray &path() const { return path_; }

private:
    static bool fail(const char *what)
    {
        std::fprintf(stderr, "torvix-simulator: %s: %s\n", what, std::strerror(errno));
        return false;
    }

    int master_ = -1;
    int slave_ = -1;
    QByteArray path_;
};

bool codeArgument(const QString &text, const Controller &controller, char &code)
{
    const QByteArray bytes = text.toLatin1();
    if (bytes.size() != 1 || !controller.find(bytes.at(0))) {
        std::fprintf(stderr, "torvix-simulator: unknown point code '%s'\n", qPrintable(text));
        return false;
    }
    code = bytes.at(0);
    return true;
}

bool codeSet(const QStringList &texts, const Controller &controller, QSet<char> &codes)
{
    for (const QString &text : texts) {
        char code = 0;
        if (!codeArgument(text, controller, code))
            return false;
        codes.insert(code);
    }
    return true;
}

bool milliseconds(const QString &text, long &nanoseconds)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0) {
        std::fprintf(stderr, "torvix-simulator: bad delay '%s'\n", qPrintable(text));
        return false;
    }
    nanoseconds = long(value) * 1000000L;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("torvix-simulator"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulates a Kalo40 controller on a pseudo-terminal. Prints the device on the first line, then "
        "\"RX <hex>\" per frame received and \"TX <hex>\" or \"SILENT <reason>\" for its answer."));
    parser.addHelpOption();
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Never answer."));
    const QCommandLineOption stopAfter(QStringLiteral("stop-after"),
                                       QStringLiteral("Answer N frames, then stay silent."), QStringLiteral("N"));
    const QCommandLineOption hangUpAfter(
        QStringLiteral("hang-up-after"),
        QStringLiteral("Deal with N frames, then hang up when the next one comes (after the reply delay) and exit."),
        QStringLiteral("N"));
    const QCommandLineOption byteDelay(QStringLiteral("byte-delay"),
                                       QStringLiteral("Send replies byte by byte, MS apart."), QStringLiteral("MS"));
    const QCommandLineOption replyDelay(QStringLiteral("reply-delay"),
                                        QStringLiteral("Wait MS before each reply."), QStringLiteral("MS"));
    const QCommandLineOption pace(QStringLiteral("pace"),
                                  QStringLiteral("Pace every byte, received and sent, like a 19200-baud line."));
    const QCommandLineOption noise(QStringLiteral("noise"),
                                   QStringLiteral("Put noise bytes before each reply's leading space."));
    const QCommandLineOption noiseAfter(QStringLiteral("noise-after"),
                                        QStringLiteral("Put noise bytes after each reply's carriage return."));
    const QCommandLineOption badHex(QStringLiteral("bad-hex"),
                                    QStringLiteral("Answer CODE with digits that are not hexadecimal."),
                                    QStringLiteral("CODE"));
    const QCommandLineOption wrongCode(QStringLiteral("wrong-code"),
                                       QStringLiteral("Answer with the next point's code and value."));
    const QCommandLineOption crOnly(QStringLiteral("cr-only"),
                                    QStringLiteral("Answer CODE with the carriage return alone."),
                                    QStringLiteral("CODE"));
    const QCommandLineOption crOnlyWrite(QStringLiteral("cr-only-write"),
                                         QStringLiteral("Answer writes of CODE with the carriage return alone."),
                                         QStringLiteral("CODE"));
    const QCommandLineOption emptyReply(QStringLiteral("empty"),
                                        QStringLiteral("Answer CODE with a space and a carriage return."),
                                        QStringLiteral("CODE"));
    const QCommandLineOption codeOnly(QStringLiteral("no-payload"),
                                      QStringLiteral("Answer CODE with its code and no value."), QStringLiteral("CODE"));
    const QCommandLineOption noEnd(QStringLiteral("no-end"),
                                   QStringLiteral("Answer CODE without the final carriage return."),
                                   QStringLiteral("CODE"));
    const QCommandLineOption ignore(QStringLiteral("ignore"), QStringLiteral("Never answer CODE."),
                                    QStringLiteral("CODE"));
    const QCommandLineOption readOnly(QStringLiteral("read-only"),
                                      QStringLiteral("Answer writes of CODE but keep its value."), QStringLiteral("CODE"));
    const QCommandLineOption echoOnly(QStringLiteral("echo-only"),
                                      QStringLiteral("Answer writes of CODE with the value sent, but keep its own."),
                                      QStringLiteral("CODE"));
    const QCommandLineOption value(QStringLiteral("value"),
                                   QStringLiteral("Preset a numeric point, e.g. M=001E."), QStringLiteral("CODE=HEX"));
    const QCommandLineOption versionText(QStringLiteral("version-text"),
                                         QStringLiteral("The version text (point V)."), QStringLiteral("TEXT"));
    const QCommandLineOption echo(QStringLiteral("echo"),
                                  QStringLiteral("Send every byte received straight back, as a loop-back plug or a "
                                                 "half-duplex adapter does (with --silent nothing else comes)."));
    const QCommandLineOption foreign(QStringLiteral("foreign"),
                                     QStringLiteral("Be another device: answer every frame with these bytes."),
                                     QStringLiteral("HEX"));
    const QCommandLineOption dropEvery(QStringLiteral("drop-every"),
                                       QStringLiteral("Lose every Nth answer on the line."), QStringLiteral("N"));
    const QCommandLineOption cutEvery(QStringLiteral("cut-every"),
                                      QStringLiteral("Cut every Nth answer short, ending in noise."), QStringLiteral("N"));
    const QCommandLineOption lateEvery(
        QStringLiteral("late-every"),
        QStringLiteral("Send every Nth answer late, after the line's second (1.5 s after its frame)."),
        QStringLiteral("N"));
    parser.addOptions({silent, stopAfter, hangUpAfter, byteDelay, replyDelay, pace, noise, noiseAfter, badHex, wrongCode, crOnly,
                       crOnlyWrite, emptyReply, codeOnly, noEnd, ignore, readOnly, echoOnly, value, versionText, echo,
                       foreign, dropEvery, cutEvery, lateEvery});
    parser.process(app);

    Controller controller;
    Controller::Faults &faults = controller.faults;
    Timing timing;
    faults.silent = parser.isSet(silent);
    faults.wrongCode = parser.isSet(wrongCode);
    faults.noise = parser.isSet(noise);
    faults.noiseAfter = parser.isSet(noiseAfter);
    timing.pace = parser.isSet(pace);
    if (timing.pace)
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    if (parser.isSet(stopAfter)) {
        bool ok = false;
        faults.stopAfter = parser.value(stopAfter).toInt(&ok);
        if (!ok || faults.stopAfter < 0) {
            std::fprintf(stderr, "torvix-simulator: bad count '%s'\n", qPrintable(parser.value(stopAfter)));
            return 2;
        }
    }
    for (const auto &[option, every] : {std::pair{&dropEvery, &faults.dropEvery}, std::pair{&cutEvery, &faults.cutEvery},
                                        std::pair{&lateEvery, &faults.lateEvery}}) {
        if (!parser.isSet(*option))
            continue;
        bool ok = false;
        *every = parser.value(*option).toInt(&ok);
        if (!ok || *every < 1) {
            std::fprintf(stderr, "torvix-simulator: bad count '%s'\n", qPrintable(parser.value(*option)));
            return 2;
        }
    }
    if (parser.isSet(foreign)) {
        const QByteArray hex = parser.value(foreign).toLatin1();
        faults.foreign = QByteArray::fromHex(hex);
        if (faults.foreign.isEmpty() || faults.foreign.toHex().compare(hex, Qt::CaseInsensitive) != 0) {
            std::fprintf(stderr, "torvix-simulator: bad bytes '%s'\n", hex.constData());
            return 2;
        }
    }
    const bool echoing = parser.isSet(echo);
    int hangUpAt = -1;
    if (parser.isSet(hangUpAfter)) {
        bool ok = false;
        hangUpAt = parser.value(hangUpAfter).toInt(&ok);
        if (!ok || hangUpAt < 0) {
            std::fprintf(stderr, "torvix-simulator: bad count '%s'\n", qPrintable(parser.value(hangUpAfter)));
            return 2;
        }
    }
    if ((parser.isSet(byteDelay) && !milliseconds(parser.value(byteDelay), timing.byteDelayNs))
        || (parser.isSet(replyDelay) && !milliseconds(parser.value(replyDelay), timing.replyDelayNs))
        || !codeSet(parser.values(badHex), controller, faults.badHex)
        || !codeSet(parser.values(crOnly), controller, faults.crOnly)
        || !codeSet(parser.values(crOnlyWrite), controller, faults.crOnlyWrites)
        || !codeSet(parser.values(emptyReply), controller, faults.emptyReply)
        || !codeSet(parser.values(codeOnly), controller, faults.codeOnly)
        || !codeSet(parser.values(noEnd), controller, faults.noEnd)
        || !codeSet(parser.values(ignore), controller, faults.ignore)
        || !codeSet(parser.values(readOnly), controller, faults.readOnly)
        || !codeSet(parser.values(echoOnly), controller, faults.echoOnly))
        return 2;
    for (const QString &preset : parser.values(value)) {
        const qsizetype equals = preset.indexOf(QLatin1Char('='));
        char code = 0;
        bool ok = false;
        const uint number = preset.mid(equals + 1).toUInt(&ok, 16);
        if (equals < 0 || !codeArgument(preset.left(equals), controller, code) || !ok || number > 0xFFFF
            || !controller.setValue(code, quint16(number))) {
            std::fprintf(stderr, "torvix-simulator: bad preset '%s'\n", qPrintable(preset));
            return 2;
        }
    }
    if (parser.isSet(versionText))
        controller.setText('V', parser.value(versionText).toLatin1());

    installSignals();
    PseudoTerminal line;
    if (!line.open())
        return 1;
    std::printf("%s\n", line.path().constData());
    std::fflush(stdout);

    QByteArray frame;
    int frames = 0;
    char buffer[256];
    while (!stopRequested) {
        pollfd watch = {line.master(), POLLIN, 0};
        if (ppoll(&watch, 1, nullptr, &waitMask) < 0) {
            if (errno == EINTR)
                continue;
            std::perror("torvix-simulator: ppoll");
            return 1;
        }
        const ssize_t got = ::read(line.master(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            std::perror("torvix-simulator: read");
            return 1;
        }
        if (echoing) {
            logLine("ECHO", QByteArray(buffer, got).toHex().toUpper());
            if (!writeAll(line.master(), buffer, got))
                break;
        }
        for (ssize_t i = 0; i < got && !stopRequested; ++i) {
            frame.append(buffer[i]);
            if (buffer[i] != '\r')
                continue;
            logLine("RX", frame.toHex().toUpper());
            // On a real line the request itself took this long to arrive.
            if (timing.pace && !sleepFor(long(frame.size()) * ByteTimeNs))
                break;
            if (hangUpAt >= 0 && frames++ == hangUpAt) {
                if (sleepFor(timing.replyDelayNs))
                    logLine("SILENT", "hang-up");
                // Leaving closes both sides of the pseudo-terminal.
                return 0;
            }
            const Controller::Answer answer = controller.handle(frame);
            frame.clear();
            if (!answer.send) {
                logLine("SILENT", answer.reason);
                continue;
            }
            if (answer.late && !sleepFor(LateMs * 1000000L))
                break;
            logLine("TX", answer.bytes.toHex().toUpper());
            send(line.master(), answer.bytes, timing);
        }
    }
    return 0;
}
