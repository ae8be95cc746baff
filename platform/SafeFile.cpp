#include "SafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool WriteFileSafely(const QString &path, const QByteArray &bytes, QString &error)
{
    QSaveFile file(path);
    // Unbuffered, so that a short write (a full disk, a size limit) shows in
    // write()'s count: through the buffer, commit() reports it as success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        error = file.error() == QFileDevice::NoError ? QStringLiteral("Alla data kunde inte skrivas (disken full?)")
                                                      : file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

QString NotARegularFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("det är en länk");
    if (!info.exists())
        return QString();
    if (info.isDir())
        return QStringLiteral("det är en mapp");
    if (!info.isFile())
        return QStringLiteral("det är ingen vanlig fil");
    return QString();
}

void RemoveLeftovers(const QString &folder, const QString &prefix)
{
    const QDateTime stale = QDateTime::currentDateTimeUtc().addSecs(qint64(-10) * 60);
    const QDir dir(folder);
    for (const QFileInfo &entry : dir.entryInfoList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!entry.isSymLink() && entry.lastModified().toUTC() < stale)
            QFile::remove(entry.filePath());
    }
}

#ifdef Q_OS_WIN

namespace {

QString systemText(DWORD code)
{
    wchar_t *text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString result = text ? QString::fromWCharArray(text).trimmed() : QStringLiteral("fel %1").arg(code);
    LocalFree(text);
    return result;
}

std::wstring native(const QString &path)
{
    return QFileInfo(path).absoluteFilePath().replace(u'/', u'\\').toStdWString();
}

} // namespace

bool PublishNewFile(const QString &temporary, const QString &path, bool &taken, QString &error)
{
    taken = false;
    // Without MOVEFILE_REPLACE_EXISTING the move fails where the name is taken.
    if (MoveFileExW(native(temporary).c_str(), native(path).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD code = GetLastError();
    taken = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
    error = systemText(code);
    return false;
}

TAppendFile::~TAppendFile()
{
    Close();
}

bool TAppendFile::Open(const QString &path, QString &error)
{
    Close();
    error = NotARegularFile(path);
    if (!error.isEmpty())
        return false;
    // The link's own entry, never what it points at.
    HANDLE file = CreateFileW(native(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = systemText(GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        CloseHandle(file);
        error = QStringLiteral("det är ingen vanlig fil");
        return false;
    }
    handle_ = file;
    return true;
}

bool TAppendFile::IsOpen() const
{
    return handle_ != nullptr;
}

bool TAppendFile::Append(const QByteArray &bytes, QString &error)
{
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(handle_), bytes.constData(), DWORD(bytes.size()), &written, nullptr)) {
        error = systemText(GetLastError());
        return false;
    }
    if (qsizetype(written) != bytes.size()) {
        error = QStringLiteral("Alla data kunde inte skrivas (disken full?)");
        return false;
    }
    return true;
}

bool TAppendFile::Sync(QString &error)
{
    if (FlushFileBuffers(static_cast<HANDLE>(handle_)))
        return true;
    error = systemText(GetLastError());
    return false;
}

void TAppendFile::Close()
{
    if (handle_)
        CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

#else

namespace {

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

bool PublishNewFile(const QString &temporary, const QString &path, bool &taken, QString &error)
{
    taken = false;
    // A second name for the finished file, made only where none exists.
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(path);
    if (::link(from.constData(), to.constData()) != 0) {
        // FAT and exFAT (a USB stick) have no hard links: a rename that never
        // replaces a file does the same there.
        if ((errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)
            && ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return true;
        taken = errno == EEXIST;
        error = systemText(errno);
        return false;
    }
    ::unlink(from.constData());
    return true;
}

TAppendFile::~TAppendFile()
{
    Close();
}

bool TAppendFile::Open(const QString &path, QString &error)
{
    Close();
    // O_NOFOLLOW refuses a link, O_NONBLOCK keeps a pipe in its place from
    // holding the program up; what opens must then be a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        error = NotARegularFile(path);
        if (error.isEmpty())
            error = systemText(code);
        return false;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = QStringLiteral("det är ingen vanlig fil");
        return false;
    }
    fd_ = fd;
    return true;
}

bool TAppendFile::IsOpen() const
{
    return fd_ >= 0;
}

bool TAppendFile::Append(const QByteArray &bytes, QString &error)
{
    // One write: with O_APPEND the system puts it whole at the end.
    ssize_t written = -1;
    do {
        written = ::write(fd_, bytes.constData(), size_t(bytes.size()));
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        error = systemText(errno);
        return false;
    }
    if (qsizetype(written) != bytes.size()) {
        error = QStringLiteral("Alla data kunde inte skrivas (disken full?)");
        return false;
    }
    return true;
}

bool TAppendFile::Sync(QString &error)
{
    if (::fsync(fd_) == 0)
        return true;
    error = systemText(errno);
    return false;
}

void TAppendFile::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

#endif
