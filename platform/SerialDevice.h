#pragma once

// The native side of the serial line, written once for each system:
// ComPortLinux.cpp and SerialPortsLinux.cpp over QSerialPort and /dev,
// ComPortWin.cpp and SerialPortsWin.cpp over the Win32 API. What both
// systems do alike is TComPort's (ComPort.cpp) and the port list's
// (SerialPorts.cpp); nothing else includes this.

#include "ComPort.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

// One serial device at 19200 baud, 8 data bits, no parity, one stop bit, no
// flow control, with DTR and RTS raised where it has them. Nothing here
// throws; TComPort says what a failure means.
class TSerialDevice : public QObject
{
    Q_OBJECT
public:
    virtual bool IsOpen() const = 0;
    // Only on a closed device; Cause None when it opened.
    virtual TOpenFailure Open(const QString &name) = 0;
    // Closing a closed device does nothing.
    virtual void Close() = 0;

    // Hands bytes to the device after those it already holds.
    virtual void Write(const QByteArray &bytes) = 0;
    // Both return at once. Pump moves bytes both ways as far as the device
    // lets them; Receive at least takes in the bytes that have arrived.
    virtual void Pump() = 0;
    virtual void Receive() = 0;
    // Sleeps until the device has news (a byte, room for output, a hang-up)
    // or msecs pass (negative: no limit); false when nothing more can come.
    virtual bool Sleep(int msecs) = 0;

    // Received bytes not yet taken; Take gives the oldest of them.
    virtual qint64 Available() const = 0;
    virtual char Take() = 0;
    // Bytes handed over but not yet on the line.
    virtual qint64 Unsent() const = 0;
    virtual void DropInput() = 0;
    virtual void DropOutput() = 0;
    // The file descriptor (on Windows the handle); -1 when closed.
    virtual int Handle() const = 0;
    // The modem lines as the adapter reports them; false on a closed device
    // and where it reports none (a pseudo-terminal, some virtual ports).
    virtual bool ReadModemLines(TModemLines &lines) = 0;

signals:
    void Arrived();
    // The device hung up or failed: nothing more will come from it.
    void LineGone();
};

std::unique_ptr<TSerialDevice> CreateSerialDevice();

// The system's serial ports as (device, description), the description
// empty where the system has none; in no particular order.
QList<QPair<QString, QString>> SystemSerialPorts();
// Lines the system does not count as serial ports but that may lead to a
// controller (Linux's free pseudo-terminals), in the order to offer them.
QList<QPair<QString, QString>> VirtualSerialPorts();
