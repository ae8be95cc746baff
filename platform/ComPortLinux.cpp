#include "SerialDevice.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPort>

#include <cerrno>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

// The serial device on Linux: QSerialPort, with poll where Qt's waits fall short.

namespace {

constexpr qint32 LineBaud = 19200;
// Input that keeps streaming must not hold a caller's turn for ever.
constexpr int MaxReadsPerTurn = 16;

constexpr short HungUp = POLLHUP | POLLERR | POLLNVAL;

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

class TLinuxSerial final : public TSerialDevice
{
public:
    TLinuxSerial();
    ~TLinuxSerial() override { Close(); }
    TLinuxSerial(const TLinuxSerial &) = delete;
    TLinuxSerial &operator=(const TLinuxSerial &) = delete;

    bool IsOpen() const override { return port_.isOpen(); }
    TOpenFailure Open(const QString &name) override;
    void Close() override;
    void Write(const QByteArray &bytes) override;
    void Pump() override;
    void Receive() override;
    bool Sleep(int msecs) override;
    qint64 Available() const override { return port_.bytesAvailable(); }
    char Take() override;
    qint64 Unsent() const override { return port_.bytesToWrite(); }
    void DropInput() override;
    void DropOutput() override;
    int Handle() const override { return port_.isOpen() ? int(port_.handle()) : -1; }
    bool ReadModemLines(TModemLines &lines) override;

private:
    TOpenFailure Failure(QSerialPort::SerialPortError error, const QString &text, const QString &name);
    void CheckLine();

    QSerialPort port_;
};

TLinuxSerial::TLinuxSerial()
{
    port_.setBaudRate(LineBaud);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    connect(&port_, &QSerialPort::readyRead, this, &TSerialDevice::Arrived);
    connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A device that is gone says so; a hung-up line shows as a read or
        // a write that fails on a descriptor the system reports hung up.
        if (error == QSerialPort::ResourceError)
            emit LineGone();
        else if (error == QSerialPort::ReadError || error == QSerialPort::WriteError)
            CheckLine();
    });
}

TOpenFailure TLinuxSerial::Open(const QString &name)
{
    port_.setPortName(name);
    // QSerialPort takes its lock file and sets TIOCEXCL, so a second holder
    // is refused with PermissionError.
    if (!port_.open(QIODevice::ReadWrite))
        return Failure(port_.error(), port_.errorString(), name);
    port_.clearError();
    for (const auto raise : {&QSerialPort::setDataTerminalReady, &QSerialPort::setRequestToSend}) {
        if ((port_.*raise)(true))
            continue;
        const QSerialPort::SerialPortError error = port_.error();
        // A pseudo-terminal has no modem lines (ENOTTY); it carries data all the same.
        if (error == QSerialPort::UnsupportedOperationError) {
            port_.clearError();
            continue;
        }
        const QString text = port_.errorString();
        port_.close();
        return Failure(error, text, name);
    }
    return {};
}

TOpenFailure TLinuxSerial::Failure(QSerialPort::SerialPortError error, const QString &text, const QString &name)
{
    port_.clearError();
    TOpenFailure failure;
    const QString path = DevicePath(name);
    if (error == QSerialPort::DeviceNotFoundError || !QFileInfo::exists(path)) {
        failure.Cause = TOpenFailure::TCause::Missing;
    } else if (error == QSerialPort::PermissionError) {
        // QSerialPort says the same for a device the user may not open and
        // for one that someone else holds; only the first is the user's to mend.
        const QByteArray native = QFile::encodeName(path);
        if (::access(native.constData(), R_OK | W_OK) != 0 && errno == EACCES) {
            failure.Cause = TOpenFailure::TCause::NotPermitted;
            failure.Path = path;
            failure.Group = DeviceGroup(native);
        } else {
            failure.Cause = TOpenFailure::TCause::Busy;
        }
    } else {
        failure.Cause = TOpenFailure::TCause::Other;
        failure.Error = int(error);
        failure.Text = text;
    }
    return failure;
}

void TLinuxSerial::Close()
{
    if (port_.isOpen())
        port_.close();
}

void TLinuxSerial::Write(const QByteArray &bytes)
{
    qsizetype sent = 0;
    // Straight to the device when nothing older waits: the controller
    // answers no sooner than the request is out.
    if (port_.bytesToWrite() == 0) {
        const ssize_t written = ::write(port_.handle(), bytes.constData(), size_t(bytes.size()));
        if (written > 0)
            sent = qsizetype(written);
    }
    // What the device will not take now waits in Qt's queue, which the
    // event loop drains as the device takes more.
    if (sent < bytes.size())
        port_.write(bytes.mid(sent));
}

void TLinuxSerial::Pump()
{
    // Each call hands one chunk to the device, or finds it full and returns.
    while (port_.bytesToWrite() > 0 && port_.waitForBytesWritten(0)) {
    }
    // A device that will not take more now is not an error.
    port_.clearError();
    Receive();
}

void TLinuxSerial::Receive()
{
    // A plain poll first: a wait that finds nothing costs Qt an error report.
    pollfd watch = {port_.handle(), POLLIN, 0};
    if (::poll(&watch, 1, 0) <= 0)
        return;
    // Whatever came before a hang-up is still taken.
    for (int reads = 0; reads < MaxReadsPerTurn && port_.waitForReadyRead(0); ++reads) {
    }
    if (watch.revents & HungUp)
        emit LineGone();
    // Nothing waiting leaves TimeoutError behind; a lost line has been told.
    port_.clearError();
}

void TLinuxSerial::CheckLine()
{
    if (!port_.isOpen())
        return;
    pollfd watch = {port_.handle(), POLLIN, 0};
    if (::poll(&watch, 1, 0) > 0 && (watch.revents & HungUp))
        emit LineGone();
}

bool TLinuxSerial::Sleep(int msecs)
{
    // Polled here rather than through waitForReadyRead, which spins when
    // the device hangs up without data.
    pollfd watch = {port_.handle(), POLLIN, 0};
    if (port_.bytesToWrite() > 0)
        watch.events |= POLLOUT;
    const int ready = ::poll(&watch, 1, msecs);
    if (ready < 0 && errno != EINTR)
        return false;
    if (ready > 0 && (watch.revents & HungUp)) {
        emit LineGone();
        return false;
    }
    return true;
}

char TLinuxSerial::Take()
{
    char byte = 0;
    port_.getChar(&byte);
    return byte;
}

void TLinuxSerial::DropInput()
{
    port_.clear(QSerialPort::Input);
    port_.clearError();
}

void TLinuxSerial::DropOutput()
{
    port_.clear(QSerialPort::Output);
    port_.clearError();
}

bool TLinuxSerial::ReadModemLines(TModemLines &lines)
{
    if (!port_.isOpen())
        return false;
    port_.clearError();
    const QSerialPort::PinoutSignals pins = port_.pinoutSignals();
    // A pseudo-terminal has no modem lines: the system says so as an error.
    if (port_.error() != QSerialPort::NoError) {
        port_.clearError();
        return false;
    }
    lines.Dsr = pins.testFlag(QSerialPort::DataSetReadySignal);
    lines.Cts = pins.testFlag(QSerialPort::ClearToSendSignal);
    lines.Dcd = pins.testFlag(QSerialPort::DataCarrierDetectSignal);
    lines.Ri = pins.testFlag(QSerialPort::RingIndicatorSignal);
    return true;
}

} // namespace

std::unique_ptr<TSerialDevice> CreateSerialDevice()
{
    return std::make_unique<TLinuxSerial>();
}
