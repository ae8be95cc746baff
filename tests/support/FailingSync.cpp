// Makes fsync() and fdatasync() fail with EIO, as on a disk that has gone bad
// or a USB stick pulled out, for the files whose path holds the text in
// TORVIX_FAIL_SYNC; every other file is synced as it would be. The tests
// preload it into a torvix-cli run (LD_PRELOAD).

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

bool failing(int fd)
{
    const char *part = std::getenv("TORVIX_FAIL_SYNC");
    if (!part || !*part)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length < 0)
        return false;
    path[length] = '\0';
    return std::strstr(path, part) != nullptr;
}

using TSync = int (*)(int);

TSync next(const char *name)
{
    return reinterpret_cast<TSync>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd)
{
    static const TSync real = next("fsync");
    if (failing(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static const TSync real = next("fdatasync");
    if (failing(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}
