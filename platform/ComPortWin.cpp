#include "ComPortWin.h"

#include <QAbstractEventDispatcher>
#include <QWinEventNotifier>

namespace {

constexpr DWORD LineBaud = CBR_19200;
// Input that keeps streaming must not hold a caller's turn for ever.
constexpr int MaxReadsPerTurn = 16;

// QSerialPort's error numbers, so that a failed opening has the same code
// on both systems.
enum SerialPortError { DeviceNotFoundError = 1, PermissionError = 2, ResourceError = 6, UnsupportedOperationError = 7,
                       UnknownError = 8 };

int SerialPortErrorOf(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return DeviceNotFoundError;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return PermissionError;
    case ERROR_INVALID_HANDLE:
    case ERROR_BAD_COMMAND:
    case ERROR_DEVICE_REMOVED:
    case ERROR_OPERATION_ABORTED:
        return ResourceError;
    case ERROR_INVALID_PARAMETER:
        return UnsupportedOperationError;
    default:
        return UnknownError;
    }
}

QString DevicePath(const QString &name)
{
    return name.startsWith(QLatin1String("\\\\")) ? name : QStringLiteral("\\\\.\\") + name;
}

// A device without modem lines (a virtual port, a pseudo-terminal under
// Wine) refuses to raise them; it carries data all the same.
bool RaiseLine(HANDLE handle, DWORD function)
{
    if (EscapeCommFunction(handle, function))
        return true;
    const DWORD error = GetLastError();
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

} // namespace

namespace {

QAtomicInt abandonedIo;

} // namespace

TWinIo::TWinIo()
{
    Read.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

TWinIo::~TWinIo()
{
    CloseHandle(Read.hEvent);
    CloseHandle(Write.hEvent);
}

TWinSerial::TWinSerial() : io_(std::make_unique<TWinIo>()) {}

TWinSerial::~TWinSerial()
{
    Close();
}

int TWinSerial::AbandonedIo()
{
    return abandonedIo.loadRelaxed();
}

TOpenFailure TWinSerial::Open(const QString &name)
{
    const DWORD error = OpenHandle(name);
    TOpenFailure failure;
    if (error == ERROR_SUCCESS)
        return failure;
    switch (SerialPortErrorOf(error)) {
    case DeviceNotFoundError:
        failure.Cause = TOpenFailure::TCause::Missing;
        break;
    case PermissionError:
        // Windows refuses a COM port that another program holds with "access denied".
        failure.Cause = TOpenFailure::TCause::Busy;
        break;
    default:
        failure.Cause = TOpenFailure::TCause::Other;
        failure.Error = SerialPortErrorOf(error);
        failure.Text = qt_error_string(int(error));
    }
    return failure;
}

DWORD TWinSerial::OpenHandle(const QString &device)
{
    Close();
    const QString path = DevicePath(device);
    // No sharing: a port held by another program is refused.
    handle_ = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                          OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE)
        return GetLastError();

    DCB settings = {};
    settings.DCBlength = sizeof settings;
    bool ok = GetCommState(handle_, &settings);
    if (ok) {
        settings.BaudRate = LineBaud;
        settings.ByteSize = 8;
        settings.Parity = NOPARITY;
        settings.StopBits = ONESTOPBIT;
        settings.fBinary = TRUE;
        settings.fParity = FALSE;
        settings.fOutxCtsFlow = FALSE;
        settings.fOutxDsrFlow = FALSE;
        settings.fDtrControl = DTR_CONTROL_ENABLE;
        settings.fDsrSensitivity = FALSE;
        settings.fOutX = FALSE;
        settings.fInX = FALSE;
        settings.fErrorChar = FALSE;
        settings.fNull = FALSE;
        settings.fRtsControl = RTS_CONTROL_ENABLE;
        settings.fAbortOnError = FALSE;
        ok = SetCommState(handle_, &settings);
    }
    // A read waits for its first byte however long it takes, then ends at the
    // first pause in the stream; the deadline is the caller's. (Wine leaves a
    // read with a total timeout pending even when bytes have come.) Writes
    // have no limit: the line has no flow control to stop them.
    COMMTIMEOUTS timeouts = {1, 0, 0, 0, 0};
    ok = ok && SetCommTimeouts(handle_, &timeouts);
    ok = ok && RaiseLine(handle_, SETDTR) && RaiseLine(handle_, SETRTS);
    if (!ok) {
        const DWORD error = GetLastError();
        Close();
        return error == ERROR_SUCCESS ? DWORD(ERROR_GEN_FAILURE) : error;
    }
    // Whatever the device held from before is not for this opening.
    PurgeComm(handle_, PURGE_RXCLEAR | PURGE_TXCLEAR);
    failed_ = false;
    received_.clear();
    taken_ = 0;
    Watch(true);
    StartRead();
    return ERROR_SUCCESS;
}

DWORD TWinSerial::PendingEvents(HANDLE (&events)[2]) const
{
    DWORD count = 0;
    if (readPending_)
        events[count++] = io_->Read.hEvent;
    if (writePending_)
        events[count++] = io_->Write.hEvent;
    return count;
}

bool TWinSerial::SettlePending(DWORD ms)
{
    HANDLE events[2];
    const DWORD count = PendingEvents(events);
    return count == 0 || WaitForMultipleObjects(count, events, TRUE, ms) == WAIT_OBJECT_0;
}

void TWinSerial::Close()
{
    Watch(false);
    if (handle_ != INVALID_HANDLE_VALUE) {
        // The memory of a pending operation must outlive it. A driver that
        // does not end it when asked gets until the handle is closed, and
        // then its memory is left to it: a port that will not close must
        // not hold the program.
        CancelIoEx(handle_, nullptr);
        bool settled = SettlePending(StuckIoMs);
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        if (!settled)
            settled = SettlePending(StuckIoMs);
        if (!settled) {
            io_.release();
            io_ = std::make_unique<TWinIo>();
            abandonedIo.ref();
        }
    }
    readPending_ = false;
    writePending_ = false;
    ResetEvent(io_->Read.hEvent);
    ResetEvent(io_->Write.hEvent);
    io_->Writing.clear();
    outQueue_.clear();
    received_.clear();
    taken_ = 0;
    failed_ = false;
}

void TWinSerial::Watch(bool on)
{
    delete readWatch_;
    delete writeWatch_;
    readWatch_ = nullptr;
    writeWatch_ = nullptr;
    // Notifiers need the thread's event loop; without one, Wait does the waking.
    if (!on || !QAbstractEventDispatcher::instance())
        return;
    readWatch_ = new QWinEventNotifier(io_->Read.hEvent, this);
    connect(readWatch_, &QWinEventNotifier::activated, this, [this] {
        if (CollectRead())
            emit Arrived();
    });
    writeWatch_ = new QWinEventNotifier(io_->Write.hEvent, this);
    connect(writeWatch_, &QWinEventNotifier::activated, this, [this] { CollectWrite(); });
}

void TWinSerial::Fail()
{
    if (failed_)
        return;
    failed_ = true;
    // The events may stay set; nothing more is to be had from them.
    if (readWatch_)
        readWatch_->setEnabled(false);
    if (writeWatch_)
        writeWatch_->setEnabled(false);
    emit LineGone();
}

void TWinSerial::StartRead()
{
    if (!IsOpen() || failed_ || readPending_)
        return;
    // Finished at once or later, the result comes through the event.
    if (ReadFile(handle_, io_->ReadBuffer, sizeof io_->ReadBuffer, nullptr, &io_->Read) || GetLastError() == ERROR_IO_PENDING)
        readPending_ = true;
    else
        Fail();
}

bool TWinSerial::CollectRead()
{
    bool arrived = false;
    for (int reads = 0; reads < MaxReadsPerTurn && readPending_; ++reads) {
        DWORD got = 0;
        if (!GetOverlappedResult(handle_, &io_->Read, &got, FALSE)) {
            const DWORD error = GetLastError();
            if (error == ERROR_IO_INCOMPLETE)
                break;
            readPending_ = false;
            Fail();
            break;
        }
        readPending_ = false;
        if (got > 0) {
            // Taken bytes go before the buffer grows.
            if (taken_ > 0) {
                received_.remove(0, taken_);
                taken_ = 0;
            }
            received_.append(io_->ReadBuffer, qsizetype(got));
            arrived = true;
        }
        ResetEvent(io_->Read.hEvent);
        StartRead();
        // A read that ended without a byte: the new one waits on.
        if (got == 0)
            break;
    }
    return arrived;
}

void TWinSerial::Write(const QByteArray &bytes)
{
    outQueue_ += bytes;
    StartWrite();
}

void TWinSerial::StartWrite()
{
    if (!IsOpen() || failed_ || writePending_ || outQueue_.isEmpty())
        return;
    io_->Writing = outQueue_;
    outQueue_.clear();
    if (WriteFile(handle_, io_->Writing.constData(), DWORD(io_->Writing.size()), nullptr, &io_->Write)
        || GetLastError() == ERROR_IO_PENDING)
        writePending_ = true;
    else
        Fail();
}

void TWinSerial::CollectWrite()
{
    if (!writePending_)
        return;
    DWORD written = 0;
    if (!GetOverlappedResult(handle_, &io_->Write, &written, FALSE)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE)
            return;
        writePending_ = false;
        Fail();
        return;
    }
    writePending_ = false;
    ResetEvent(io_->Write.hEvent);
    // What the device did not take goes first next time.
    if (written < DWORD(io_->Writing.size()))
        outQueue_.prepend(io_->Writing.mid(qsizetype(written)));
    io_->Writing.clear();
    StartWrite();
}

void TWinSerial::Pump()
{
    if (!IsOpen())
        return;
    CollectWrite();
    StartWrite();
    if (CollectRead())
        emit Arrived();
}

bool TWinSerial::Sleep(int msecs)
{
    if (!IsOpen())
        return true;
    HANDLE events[2];
    const DWORD count = PendingEvents(events);
    // Nothing pending only on a failed device: nothing to wait for.
    if (count > 0)
        WaitForMultipleObjects(count, events, FALSE, msecs < 0 ? INFINITE : DWORD(msecs));
    // A failing device tells LineGone on the way.
    Pump();
    return true;
}

void TWinSerial::Receive()
{
    Pump();
}

char TWinSerial::Take()
{
    return received_.at(taken_++);
}

void TWinSerial::DropInput()
{
    if (IsOpen()) {
        PurgeComm(handle_, PURGE_RXCLEAR);
        CollectRead();
    }
    received_.clear();
    taken_ = 0;
}

void TWinSerial::DropOutput()
{
    outQueue_.clear();
    if (!IsOpen() || !writePending_)
        return;
    PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR);
    // A write the driver does not end stays pending, its bytes kept for it;
    // closing the port deals with it.
    if (WaitForSingleObject(io_->Write.hEvent, StuckIoMs) != WAIT_OBJECT_0)
        return;
    DWORD written = 0;
    GetOverlappedResult(handle_, &io_->Write, &written, FALSE);
    writePending_ = false;
    ResetEvent(io_->Write.hEvent);
    io_->Writing.clear();
}

bool TWinSerial::ReadModemLines(TModemLines &lines)
{
    DWORD status = 0;
    if (!IsOpen() || !GetCommModemStatus(handle_, &status))
        return false;
    lines.Dsr = (status & MS_DSR_ON) != 0;
    lines.Cts = (status & MS_CTS_ON) != 0;
    lines.Dcd = (status & MS_RLSD_ON) != 0;
    lines.Ri = (status & MS_RING_ON) != 0;
    return true;
}

std::unique_ptr<TSerialDevice> CreateSerialDevice()
{
    return std::make_unique<TWinSerial>();
}
