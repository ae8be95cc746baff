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

#endif
