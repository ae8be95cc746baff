/*
 * Builds the port list shared by every system from SystemSerialPorts and VirtualSerialPorts. It
 * also sorts ports by kind to pick a likely default and formats entries for display.
 */
#include "SerialPorts.h"

#include "SerialDevice.h"

#include <QCollator>
#include <QRegularExpression>

#include <algorithm>

// The port list alike on every system; what the system has is
// SerialPortsLinux.cpp's or SerialPortsWin.cpp's.

QList<QPair<QString, QString>> AvailableSerialPorts()
{
    QList<QPair<QString, QString>> ports = SystemSerialPorts();
    for (auto &port : ports) {
        // Virtual lines are appended later and keep their own descriptions.
        if (port.second.isEmpty())
            port.second = QStringLiteral("Serieport");
    }
    QCollator order;
    // Numeric mode puts COM2 before COM10 and ttyUSB9 before ttyUSB10.
    order.setNumericMode(true);
    std::sort(ports.begin(), ports.end(),
              [&order](const auto &a, const auto &b) { return order.compare(a.first, b.first) < 0; });
    ports.append(VirtualSerialPorts());
    return ports;
}

TPortKind SerialPortKind(const QPair<QString, QString> &port)
{
    // Only the last path component counts; a Windows name such as "COM3" has no slash and stays
    // whole.
    const QString device = port.first.section(u'/', -1);
    if (device.startsWith(QLatin1String("ttyUSB")) || device.startsWith(QLatin1String("ttyACM"))
        || port.second.contains(QLatin1String("USB"), Qt::CaseInsensitive))
        return TPortKind::UsbAdapter;
    // Linux's own UARTs; Windows names a motherboard's port so, in English or Swedish.
    static const QRegularExpression builtIn(QStringLiteral("^tty(S|AMA)\\d+$"));
    if (builtIn.match(device).hasMatch() || port.second.contains(QLatin1String("Communications Port"), Qt::CaseInsensitive)
        || port.second.contains(QLatin1String("Kommunikationsport"), Qt::CaseInsensitive))
        return TPortKind::BuiltIn;
    return TPortKind::Other;
}

int LikelyPortIndex(const QList<QPair<QString, QString>> &ports)
{
    // BuiltIn is never searched. For example, [ttyS0, /dev/pts/3] gives 1, and a list of built-in
    // ports only falls through to 0.
    for (const TPortKind kind : {TPortKind::UsbAdapter, TPortKind::Other})
        for (int i = 0; i < ports.size(); ++i)
            if (SerialPortKind(ports.at(i)) == kind)
                return i;
    return ports.isEmpty() ? -1 : 0;
}

QString SerialPortEntryText(const QPair<QString, QString> &port)
{
    if (port.second.isEmpty())
        return port.first;
    return port.first + QStringLiteral(" \u2013 ") + port.second;
}
