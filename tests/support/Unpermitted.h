#pragma once

// A device that the program under test may not open, and the test program
// run again to open it. Root may open anything: as root the simulator's own
// device serves, and the program runs again as the user nobody.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Unpermitted {

// The device to try, or an empty text when this machine has none that this
// user may not open.
inline QString Device(const QString &simulatorDevice)
{
    if (::geteuid() == 0)
        return simulatorDevice;
    for (const QString &name : QDir(QStringLiteral("/dev")).entryList({QStringLiteral("tty*")}, QDir::System)) {
        const QByteArray path = QFile::encodeName(QStringLiteral("/dev/") + name);
        if (::access(path.constData(), F_OK) == 0 && ::access(path.constData(), R_OK | W_OK) != 0)
            return QStringLiteral("/dev/") + name;
    }
    return QString();
}

// Runs this program again with the arguments (as nobody under root) and
// gives what it wrote to standard output; false when it did not end well.
inline bool RunChild(const QStringList &arguments, QByteArray &output)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(arguments);
    if (::geteuid() == 0) {
        child.setChildProcessModifier([] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
        });
    }
    child.start();
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return false;
    output = child.readAllStandardOutput();
    return true;
}

// The group that owns the device: its members may open it.
inline QString Group(const QString &device)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(device).constData(), &info) != 0)
        return QString();
    const group *owner = ::getgrgid(info.st_gid);
    return owner ? QString::fromLocal8Bit(owner->gr_name) : QString();
}

} // namespace Unpermitted
