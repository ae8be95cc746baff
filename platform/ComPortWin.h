#pragma once

// The Windows side of TComPort: one COM port on the Win32 communications
// API. Included by ComPortWin.cpp alone, so windows.h stays out of the rest
// of the program.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qt_windows.h>

class QWinEventNotifier;

// A COM port opened for overlapped I/O. While it is open one read is always
// pending, so that arriving bytes and a failing device set an event: the
// event loop wakes on it through a notifier, and a caller without an event
// loop sleeps on it in Wait.
class TWinSerial : public QObject
{
    Q_OBJECT
public:
    TWinSerial();
    ~TWinSerial() override;

    // Opens the device exclusively at 19200 8N1 without flow control, DTR
    // and RTS raised where the device has them; ERROR_SUCCESS or why not.
    DWORD Open(const QString &device);
    void Close();
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Handle() const { return handle_; }

    // Hands bytes to the device after those already queued.
    void Write(const QByteArray &bytes);
    // Returns at once: moves finished reads and writes on, starts the next.
    void Pump();
    // Sleeps until bytes arrive, the device fails, a pending write finishes
    // or msecs pass; then pumps.
    void Wait(int msecs);

    // Received bytes not yet taken.
    qint64 Available() const { return received_.size() - taken_; }
    char Take();
    // Bytes queued or on their way to the device.
    qint64 Unsent() const { return outQueue_.size() + (writePending_ ? writing_.size() : 0); }
    void DropInput();
    void DropOutput();

    // The device failed (unplugged, its driver gone); it stays failed until closed.
    bool Failed() const { return failed_; }
    DWORD FailureCode() const { return failure_; }

signals:
    void Arrived();
    void DeviceFailed();

private:
    void StartRead();
    void StartWrite();
    bool CollectRead();
    void CollectWrite();
    void Fail(DWORD code);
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
    DWORD failure_ = ERROR_SUCCESS;
};
