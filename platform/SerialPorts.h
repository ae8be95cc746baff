#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The serial lines a user may pick: (device, description) pairs, the serial
// ports present in name order, then the pseudo-terminal slaves that are no
// process's controlling terminal (virtual lines such as the simulator's;
// user shells are left out).
QList<QPair<QString, QString>> AvailableSerialPorts();

// "ttyUSB0 – FT232R USB UART"; the bare device when there is no description.
QString SerialPortEntryText(const QPair<QString, QString> &port);
