#include "SerialPorts.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QSerialPortInfo>
#include <QSet>

#include <algorithm>
#include <sys/stat.h>
#include <sys/sysmacros.h>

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

QList<QPair<QString, QString>> FreePseudoTerminals()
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

} // namespace

QList<QPair<QString, QString>> AvailableSerialPorts()
{
    QList<QPair<QString, QString>> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        const QString description = info.description();
        ports.append({info.portName(), description.isEmpty() ? QStringLiteral("Serieport") : description});
    }
    QCollator order;
    order.setNumericMode(true);
    std::sort(ports.begin(), ports.end(),
              [&order](const auto &a, const auto &b) { return order.compare(a.first, b.first) < 0; });
    ports.append(FreePseudoTerminals());
    return ports;
}

QString SerialPortEntryText(const QPair<QString, QString> &port)
{
    if (port.second.isEmpty())
        return port.first;
    return port.first + QStringLiteral(" \u2013 ") + port.second;
}
