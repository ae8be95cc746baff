#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The serial lines a user may pick: (device, description) pairs, the serial
// ports present in name order, then the pseudo-terminal slaves that are no
// process's controlling terminal (virtual lines such as the simulator's;
// user shells are left out).
QList<QPair<QString, QString>> AvailableSerialPorts();

// What kind of line a port is, by its device and description: a USB adapter
// (what a laptop in a boiler room has), a port built into the computer, or
// any other line (a virtual one, say).
enum class TPortKind { UsbAdapter, Other, BuiltIn };
TPortKind SerialPortKind(const QPair<QString, QString> &port);

// The entry to offer first when nothing better is known: the first USB
// adapter, else the first line that is not built in, else the first; -1 for
// an empty list.
int LikelyPortIndex(const QList<QPair<QString, QString>> &ports);

// "/dev/ttyUSB0 – FT232R USB UART"; the bare device when there is no description.
QString SerialPortEntryText(const QPair<QString, QString> &port);
