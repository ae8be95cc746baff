// The pseudo-terminal and its timing. Every wait is a ppoll under waitMask, so
// that a stop signal ends it at once.

#include "Line.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t stopFlag = 0;
// The mask in force while waiting: SIGINT and SIGTERM are let through only
// there, so a signal can never slip in between a check and a wait.
sigset_t waitMask;

void onStopSignal(int)
{
    stopFlag = 1;
}

// Sleeps until an absolute time on the monotonic clock, so that pacing
// does not drift by the scheduler's slack byte after byte.
bool sleepUntil(const timespec &when)
{
    while (!stopFlag) {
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

} // namespace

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

bool stopRequested()
{
    return stopFlag;
}

bool sleepFor(long nanoseconds)
{
    if (nanoseconds <= 0)
        return !stopFlag;
    timespec span = {nanoseconds / 1000000000L, nanoseconds % 1000000000L};
    ppoll(nullptr, 0, &span, &waitMask);
    return !stopFlag;
}

void tightenTimerSlack()
{
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

Line::~Line()
{
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

bool Line::open()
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

int Line::waitForInput() const
{
    pollfd watch = {master_, POLLIN, 0};
    return ppoll(&watch, 1, nullptr, &waitMask);
}

ssize_t Line::read(char *buffer, size_t size) const
{
    return ::read(master_, buffer, size);
}

bool Line::write(const char *data, qsizetype size) const
{
    while (size > 0) {
        if (stopFlag)
            return false;
        const ssize_t written = ::write(master_, data, size_t(size));
        if (written > 0) {
            data += written;
            size -= written;
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // The program is not reading: wait until the line takes more.
        pollfd watch = {master_, POLLOUT, 0};
        ppoll(&watch, 1, nullptr, &waitMask);
    }
    return true;
}

bool Line::send(const QByteArray &bytes, const Timing &timing) const
{
    if (!sleepFor(timing.replyDelayNs))
        return false;
    if (timing.byteDelayNs == 0 && !timing.pace)
        return write(bytes.constData(), bytes.size());
    timespec due;
    clock_gettime(CLOCK_MONOTONIC, &due);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // A paced byte arrives when its last bit has been on the line.
        if (timing.pace) {
            advance(due, ByteTimeNs);
            if (!sleepUntil(due))
                return false;
        }
        if (!write(bytes.constData() + i, 1))
            return false;
        if (i + 1 < bytes.size() && !sleepFor(timing.byteDelayNs))
            return false;
        if (timing.byteDelayNs > 0)
            clock_gettime(CLOCK_MONOTONIC, &due);
    }
    return true;
}

bool Line::fail(const char *what)
{
    std::fprintf(stderr, "torvix-simulator: %s: %s\n", what, std::strerror(errno));
    return false;
}
