#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of every failure the program reports to the user. The message is
// what the exception display shows.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message = QString());
    const QString &Message() const { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A text that is not a number of the expected kind.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// A reply from the controller's line that is no number where one belongs:
// an echo, another device or a disturbed line, which the line check tells apart.
class EReplyError : public EConvertError
{
public:
    using EConvertError::EConvertError;
};

class EMathError : public Exception
{
public:
    using Exception::Exception;
};

class EZeroDivide : public EMathError
{
public:
    EZeroDivide();
};

class EInvalidOp : public EMathError
{
public:
    EInvalidOp();
};

// Errors of the serial port; each carries the port layer's error code.
class ESerialError : public Exception
{
public:
    ESerialError(int code, const QString &message) : Exception(message), code_(code) {}
    int ErrorCode() const { return code_; }

private:
    int code_;
};

class ENoPortSelected : public ESerialError
{
public:
    ENoPortSelected();
};

class EBadId : public ESerialError
{
public:
    EBadId();
};

class EAlreadyOpen : public ESerialError
{
public:
    EAlreadyOpen();
};

// The device exists but the user may not open it. On Linux the cure is
// membership of the group that owns the device (often dialout).
class EPortPermission : public ESerialError
{
public:
    EPortPermission(const QString &device, const QString &group);
    static constexpr int Code = -3200;
};

class ECommNotOpen : public ESerialError
{
public:
    ECommNotOpen();
};

// Who reads what to do about a failure: the window's user, who has its
// menu, whoever runs torvix-cli, or the reader of a search's list of ports,
// who is choosing a port already.
enum class TAdviceFor { Window, CommandLine, PortList };

// What to do about a failure of the port, in Swedish: the line that follows
// the port layer's own English message. Empty where that message (already
// Swedish, or one the user cannot act on) says it all.
QString SerialAdvice(const ESerialError &error, TAdviceFor reader = TAdviceFor::Window);

// What a reply that cannot be read means and what to do, in Swedish: the
// line that follows the conversion's own English message.
QString ReplyErrorAdvice(TAdviceFor reader = TAdviceFor::Window);

// The system's own words for why a file or a device could not be used ("No
// space left on device", in the system's language) get a Swedish line on
// what they mean and what to do, after the line of the message that holds
// them. The message as it is where it holds none that Torvix knows, or has
// its line already.
QString WithSystemCauseAdvice(const QString &message);

// Builds a message from a pattern with one %s, as the conversion errors do.
QString FormatMessage(const char *pattern, const QString &arg);
