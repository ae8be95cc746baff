#include "SerialPorts.h"

#include "SerialDevice.h"

#include <QCollator>

#include <algorithm>

// The port list alike on every system; what the system has is
// SerialPortsLinux.cpp's or SerialPortsWin.cpp's.

QList<QPair<QString, QString>> AvailableSerialPorts()
{
    QList<QPair<QString, QString>> ports = SystemSerialPorts();
    for (auto &port : ports) {
        if (port.second.isEmpty())
            port.second = QStringLiteral("Serieport");
    }
    QCollator order;
    order.setNumericMode(true);
    std::sort(ports.begin(), ports.end(),
              [&order](const auto &a, const auto &b) { return order.compare(a.first, b.first) < 0; });
    ports.append(VirtualSerialPorts());
    return ports;
}

QString SerialPortEntryText(const QPair<QString, QString> &port)
{
    if (port.second.isEmpty())
        return port.first;
    return port.first + QStringLiteral(" \u2013 ") + port.second;
}
