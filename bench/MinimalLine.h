#pragma once

// The least a program can do to talk to the controller: a raw line at
// 19200 baud, a frame written, its reply awaited with poll() and read().
// The benchmarks hold the program's figures against it.

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// The device opened raw; -1 when it cannot be.
inline int OpenMinimalLine(const char *device)
{
    const int fd = ::open(device, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios settings{};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    cfsetspeed(&settings, B19200);
    settings.c_cflag |= CLOCAL | CREAD;
    tcsetattr(fd, TCSANOW, &settings);
    return fd;
}

// True once a carriage return has come within the time.
inline bool AwaitMinimalReply(int fd, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char bytes[64];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd watch = {fd, POLLIN, 0};
        if (::poll(&watch, 1, int(left)) <= 0)
            continue;
        const ssize_t got = ::read(fd, bytes, sizeof bytes);
        if (got <= 0)
            return false;
        if (std::memchr(bytes, '\r', size_t(got)))
            return true;
    }
}
