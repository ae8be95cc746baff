#include "StopSignals.h"

#include "ExitCodes.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#ifdef Q_OS_WIN

#include <qt_windows.h>

#include <atomic>

namespace {

// The console's own event, or 0 while none came; the handler runs in a
// thread of the system's.
std::atomic<int> stopEvent{0};
QAbstractEventDispatcher *mainDispatcher = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    int none = 0;
    if (!stopEvent.compare_exchange_strong(none, int(event) + 1))
        ExitProcess(Stopped);
    if (mainDispatcher)
        mainDispatcher->wakeUp();
    // The system ends the program as soon as this returns from a closed
    // console: it waits here while the command ends, as long as the system lets it.
    if (event == CTRL_CLOSE_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

} // namespace

void CatchStopSignals()
{
    mainDispatcher = QAbstractEventDispatcher::instance();
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool StopRequested()
{
    return stopEvent.load() != 0;
}

QString StopCause()
{
    switch (stopEvent.load() - 1) {
    case CTRL_C_EVENT:
        return QStringLiteral("Ctrl+C");
    case CTRL_BREAK_EVENT:
        return QStringLiteral("Ctrl+Break");
    case CTRL_CLOSE_EVENT:
        return QStringLiteral("konsolfönstret stängdes");
    default:
        return QString();
    }
}

#else

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t stopSignal = 0;
// Written by the handler, so that a wait in the event loop wakes at once.
int wakePipe[2] = {-1, -1};

extern "C" void onStopSignal(int number)
{
    if (stopSignal != 0) {
        static const char again[] = "\ntorvix-cli: avbruten en gång till, slutar genast.\n";
        [[maybe_unused]] const ssize_t told = ::write(STDERR_FILENO, again, sizeof again - 1);
        ::_exit(Stopped);
    }
    stopSignal = number;
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t woken = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void CatchStopSignals()
{
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe[0] = wakePipe[1] = -1;
    if (wakePipe[0] >= 0) {
        auto *notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        // The wake is all it is for: the pass asks StopRequested itself.
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
            char bytes[16];
            while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
            }
        });
    }
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // A wait the signal breaks is taken up again where it was.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested()
{
    return stopSignal != 0;
}

QString StopCause()
{
    switch (stopSignal) {
    case SIGINT:
        return QStringLiteral("Ctrl+C");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    default:
        return QString();
    }
}

#endif
