#pragma once

// The serial device on Windows: one COM port on the Win32 communications
// API. Included by ComPortWin.cpp alone, so windows.h stays out of the rest
// of the program.

#include "SerialDevice.h"

#include <qt_windows.h>

#include <memory>

class QWinEventNotifier;

// What the system holds while a read or a write is pending: it writes into
// these until the operation ends, however long the driver takes.
struct TWinIo
{
    TWinIo();
    ~TWinIo();
    TWinIo(const TWinIo &) = delete;
    TWinIo &operator=(const TWinIo &) = delete;

    OVERLAPPED Read = {};
    OVERLAPPED Write = {};
    char ReadBuffer[4096] = {};
    // The bytes of the write in flight.
    QByteArray Writing;
};

// A COM port opened for overlapped I/O. While it is open one read is always
// pending, so that arriving bytes and a failing device set an event: the
// event loop wakes on it through a notifier, and a caller without an event
// loop sleeps on it in Sleep. No call waits for the driver without a bound:
// closing a port whose driver will not give up a read takes at most
// 2 * StuckIoMs.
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
    bool ReadModemLines(TModemLines &lines) override;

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
    qint64 Unsent() const override { return outQueue_.size() + (writePending_ ? io_->Writing.size() : 0); }
    void DropInput() override;
    void DropOutput() override;

    // How long a cancelled read or write may take to end.
    static constexpr DWORD StuckIoMs = 500;
    // Operations the driver never ended, whose memory was left to it.
    static int AbandonedIo();

private:
    // ERROR_SUCCESS or why not.
    DWORD OpenHandle(const QString &device);
    void StartRead();
    void StartWrite();
    bool CollectRead();
    void CollectWrite();
    void Fail();
    void Watch(bool on);
    // The events of the pending read and write; how many there are.
    DWORD PendingEvents(HANDLE (&events)[2]) const;
    // Waits, at most ms, for the pending operations to end; false when one
    // has not.
    bool SettlePending(DWORD ms);

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::unique_ptr<TWinIo> io_;
    bool readPending_ = false;
    bool writePending_ = false;
    QByteArray received_;
    qsizetype taken_ = 0;
    // The bytes after the write in flight.
    QByteArray outQueue_;
    QWinEventNotifier *readWatch_ = nullptr;
    QWinEventNotifier *writeWatch_ = nullptr;
    bool failed_ = false;
};
