#pragma once

// The serial device on Windows: one COM port on the Win32 communications
// API. Included by ComPortWin.cpp alone, so windows.h stays out of the rest
// of the program.

#include "SerialDevice.h"

#include <qt_windows.h>

class QWinEventNotifier;

// A COM port opened for overlapped I/O. While it is open one read is always
// pending, so that arriving bytes and a failing device set an event: the
// event loop wakes on it through a notifier, and a caller without an event
// loop sleeps on it in Sleep.
class TWinSerial final : public TSerialDevice
{
    Q_OBJECT
public:
    TWinSerial();
    ~TWinSerial() override;
    TWinSerial(const TWinSerial &) = delete;
    TWinSerial &operator=(const TWinSerial &) = delete;

    // Opens the device exclusively; a port someone holds counts as busy.
    TOpenFailure Open(const QString &name) override;
    void Close() override;
    bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
    int Handle() const override { return IsOpen() ? int(reinterpret_cast<qintptr>(handle_)) : -1; }

    // Hands bytes to the device after those already queued.
    void Write(const QByteArray &bytes) override;
    // Returns at once: moves finished reads and writes on, starts the next.
    void Pump() override;
    void Receive() override;
    // Sleeps until bytes arrive, the device fails, a pending write finishes
    // or msecs pass; then pumps.
    bool Sleep(int msecs) override;

    // Received bytes not yet taken.
    qint64 Available() const override { return received_.size() - taken_; }
    char Take() override;
    // Bytes queued or on their way to the device.
    qint64 Unsent() const override { return outQueue_.size() + (writePending_ ? writing_.size() : 0); }
    void DropInput() override;
    void DropOutput() override;

private:
    // ERROR_SUCCESS or why not.
    DWORD OpenHandle(const QString &device);
    void StartRead();
    void StartWrite();
    bool CollectRead();
    void CollectWrite();
    void Fail();
    void Watch(bool on);

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    OVERLAPPED readIo_ = {};
    OVERLAPPED writeIo_ = {};
    bool readPending_ = false;
    bool writePending_ = false;
    char readBuffer_[4096] = {};
    QByteArray received_;
    qsizetype taken_ = 0;
    // The bytes of the write in flight, kept alive until it ends, and those after it.
    QByteArray writing_;
    QByteArray outQueue_;
    QWinEventNotifier *readWatch_ = nullptr;
    QWinEventNotifier *writeWatch_ = nullptr;
    bool failed_ = false;
};
