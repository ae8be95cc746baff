#include "ComPort.h"

#include "Exceptions.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint32 LineBaud = 19200;
// Input that keeps streaming must not hold a caller's turn for ever.
constexpr int MaxReadsPerTurn = 16;

constexpr short LineGone = POLLHUP | POLLERR | POLLNVAL;

QString DevicePath(const QString &name)
{
    return name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
}

// The group that owns a device: its members may open it.
QString DeviceGroup(const QByteArray &path)
{
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0)
        return QString();
    if (const group *owner = ::getgrgid(info.st_gid))
        return QString::fromLocal8Bit(owner->gr_name);
    return QString::number(info.st_gid);
}

} // namespace

TComPort::TComPort(QObject *owner) : QObject(owner)
{
    port_.setBaudRate(LineBaud);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    connect(&port_, &QSerialPort::readyRead, this, &TComPort::ReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A device that is gone says so; a hung-up line shows as a read or
        // a write that fails on a descriptor the system reports hung up.
        if (error == QSerialPort::ResourceError)
            LoseLine();
        else if (error == QSerialPort::ReadError || error == QSerialPort::WriteError)
            CheckLine();
    });
}

TComPort::~TComPort()
{
    if (port_.isOpen())
        port_.close();
}

bool TComPort::Open() const
{
    return port_.isOpen();
}

bool TComPort::CharBuffered() const
{
    return port_.bytesAvailable() > 0;
}

void TComPort::SetOpen(bool open)
{
    if (!open) {
        if (port_.isOpen())
            port_.close();
        outQueue_.clear();
        lineDown_ = false;
        return;
    }
    if (port_.isOpen())
        return;
    if (comName_.isEmpty() || (confirmChoice_ && PromptForPort && PortPrompt))
        ChoosePort();
    OpenChosen();
}

void TComPort::OpenChosen()
{
    port_.setPortName(comName_);
    // QSerialPort takes its lock file and sets TIOCEXCL, so a second holder
    // is refused with PermissionError.
    lineDown_ = false;
    if (!port_.open(QIODevice::ReadWrite))
        FailOpening(port_.error(), port_.errorString());
    port_.clearError();
    confirmChoice_ = false;
    AssertLine(&QSerialPort::setDataTerminalReady);
    AssertLine(&QSerialPort::setRequestToSend);
}

void TComPort::AssertLine(bool (QSerialPort::*assert)(bool))
{
    if ((port_.*assert)(true))
        return;
    const QSerialPort::SerialPortError error = port_.error();
    // A pseudo-terminal has no modem lines (ENOTTY); it carries data all the same.
    if (error == QSerialPort::UnsupportedOperationError) {
        port_.clearError();
        return;
    }
    const QString text = port_.errorString();
    port_.close();
    FailOpening(error, text);
}

void TComPort::FailOpening(QSerialPort::SerialPortError error, const QString &text)
{
    port_.clearError();
    confirmChoice_ = true;
    const QString path = DevicePath(comName_);
    if (error == QSerialPort::DeviceNotFoundError || !QFileInfo::exists(path))
        throw EBadId();
    if (error == QSerialPort::PermissionError) {
        // QSerialPort says the same for a device the user may not open and
        // for one that someone else holds; only the first is the user's to mend.
        const QByteArray native = QFile::encodeName(path);
        if (::access(native.constData(), R_OK | W_OK) != 0 && errno == EACCES)
            throw EPortPermission(path, DeviceGroup(native));
        throw EAlreadyOpen();
    }
    throw ESerialError(ErrOpenFailed - int(error), text);
}

void TComPort::PumpOutput()
{
    if (!outQueue_.isEmpty()) {
        // Straight to the device when nothing older waits: the controller
        // answers no sooner than the request is out.
        if (port_.bytesToWrite() == 0) {
            const ssize_t written = ::write(port_.handle(), outQueue_.constData(), size_t(outQueue_.size()));
            if (written > 0)
                outQueue_.remove(0, written);
        }
        // What the device will not take now waits in Qt's queue, which the
        // event loop drains as the device takes more.
        if (!outQueue_.isEmpty()) {
            port_.write(outQueue_);
            outQueue_.clear();
        }
    }
    // Each call hands one chunk to the device, or finds it full and returns.
    while (port_.bytesToWrite() > 0 && port_.waitForBytesWritten(0)) {
    }
    // A device that will not take more now is not an error.
    port_.clearError();
}

void TComPort::PumpInput()
{
    // A plain poll first: a wait that finds nothing costs Qt an error report.
    pollfd watch = {port_.handle(), POLLIN, 0};
    if (::poll(&watch, 1, 0) <= 0)
        return;
    // Whatever came before a hang-up is still taken.
    for (int reads = 0; reads < MaxReadsPerTurn && port_.waitForReadyRead(0); ++reads) {
    }
    if (watch.revents & LineGone)
        LoseLine();
    // Nothing waiting leaves TimeoutError behind; a lost line is in LineDown.
    port_.clearError();
}

void TComPort::CheckLine()
{
    if (!port_.isOpen())
        return;
    pollfd watch = {port_.handle(), POLLIN, 0};
    if (::poll(&watch, 1, 0) > 0 && (watch.revents & LineGone))
        LoseLine();
}

void TComPort::ProcessCommunications()
{
    if (!port_.isOpen())
        return;
    PumpOutput();
    PumpInput();
}

bool TComPort::CharReady()
{
    RequireOpen();
    if (port_.bytesAvailable() == 0)
        PumpInput();
    return port_.bytesAvailable() > 0;
}

char TComPort::GetChar()
{
    if (!CharReady())
        throw ESerialError(ErrBufferEmpty, QStringLiteral("Inget mottaget tecken väntar"));
    char byte = 0;
    port_.getChar(&byte);
    return byte;
}

bool TComPort::SleepOnDevice(int msecs)
{
    // Polled here rather than through waitForReadyRead, which spins when
    // the device hangs up without data.
    pollfd watch = {port_.handle(), POLLIN, 0};
    if (port_.bytesToWrite() > 0)
        watch.events |= POLLOUT;
    const int ready = ::poll(&watch, 1, msecs);
    if (ready < 0 && errno != EINTR)
        return false;
    if (ready > 0 && (watch.revents & LineGone)) {
        LoseLine();
        return false;
    }
    return true;
}

void TComPort::FlushInBuffer()
{
    RequireOpen();
    port_.clear(QSerialPort::Input);
    port_.clearError();
}

void TComPort::FlushOutBuffer()
{
    RequireOpen();
    outQueue_.clear();
    port_.clear(QSerialPort::Output);
    port_.clearError();
}

qint64 TComPort::InBuffUsed()
{
    RequireOpen();
    PumpInput();
    return port_.bytesAvailable();
}

qint64 TComPort::OutBuffUsed()
{
    RequireOpen();
    return outQueue_.size() + port_.bytesToWrite();
}

int TComPort::Handle() const
{
    return port_.isOpen() ? int(port_.handle()) : -1;
}
