#include "SerialDevice.h"

#include <QDir>
#include <QFile>
#include <QSerialPortInfo>
#include <QSet>

#include <algorithm>
#include <sys/stat.h>
#include <sys/sysmacros.h>

// The port list on Linux: what Qt finds under /dev, and the free pseudo-terminals.

namespace {

// The devices that are some process's controlling terminal, from the tty_nr
// field of /proc/<pid>/stat.
QSet<quint64> ControllingTerminals()
{
    QSet<quint64> terminals;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        pid.toUInt(&numeric);
        if (!numeric)
            continue;
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        // The command name may itself hold spaces and parentheses.
        const int nameEnd = stat.lastIndexOf(')');
        if (nameEnd < 0)
            continue;
        // After the name: state, ppid, pgrp, session, tty_nr.
        const QList<QByteArray> fields = stat.mid(nameEnd + 1).simplified().split(' ');
        if (fields.size() < 5)
            continue;
        const quint32 ttyNr = fields.at(4).toUInt();
        if (ttyNr == 0)
            continue;
        const unsigned major = (ttyNr >> 8) & 0xfff;
        const unsigned minor = (ttyNr & 0xff) | ((ttyNr >> 12) & 0xfff00);
        terminals.insert(quint64(makedev(major, minor)));
    }
    return terminals;
}

} // namespace

QList<QPair<QString, QString>> SystemSerialPorts()
{
    QList<QPair<QString, QString>> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        // The device path, as the chooser's field and --port take it.
        ports.append({info.systemLocation(), info.description()});
    return ports;
}

// The pseudo-terminal slaves that are no process's controlling terminal:
// virtual lines such as the simulator's, user shells left out.
QList<QPair<QString, QString>> VirtualSerialPorts()
{
    QList<QPair<QString, QString>> found;
    const QDir pts(QStringLiteral("/dev/pts"));
    QList<uint> numbers;
    for (const QString &entry : pts.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const uint number = entry.toUInt(&numeric);
        if (numeric)
            numbers.append(number);
    }
    std::sort(numbers.begin(), numbers.end());
    const QSet<quint64> controlling = ControllingTerminals();
    for (uint number : numbers) {
        const QString path = pts.filePath(QString::number(number));
        struct stat info = {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISCHR(info.st_mode))
            continue;
        if (controlling.contains(quint64(info.st_rdev)))
            continue;
        found.append({path, QStringLiteral("Virtuell serieport")});
    }
    return found;
}
