#pragma once

#include <QByteArray>
#include <QtGlobal>

// How a point's value travels on the line.
enum IOType : quint8 { sBit = 0, sByte = 1, sWord = 2, sString = 3, SignsWord = 4 };

constexpr char FrameStart = 0x20;
constexpr char FrameEnd = 0x0D;

// " R<code>\r"
QByteArray ReadRequest(char msgCode);

// " W<code><hex>\r": sByte with at least two digits, sWord and SignsWord
// with four (SignsWord over the low 16 bits). Empty for sBit and sString,
// which have no write command.
QByteArray WriteCommand(char msgCode, IOType type, qint32 value);

// Gathers the reply text from received bytes: a carriage return completes
// it, a space starts it afresh, anything else is appended.
class TReplyAssembler
{
public:
    // Returns true when the byte completed the reply.
    bool Put(char byte);
    bool Complete() const { return complete_; }
    const QByteArray &Text() const { return text_; }

private:
    QByteArray text_;
    bool complete_ = false;
};

// The numeric payload of a reply text: up to four characters after the code,
// read as hexadecimal. Throws EConvertError "'0x...' is not a valid integer value".
qint32 ReplyNumber(const QByteArray &replyText);

// The text payload of a reply text: everything after the code.
QByteArray ReplyString(const QByteArray &replyText);
