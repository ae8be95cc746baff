/*
 * Builds the request frames sent to the controller and takes apart the reply texts that
 * TReplyAssembler gathers from received bytes.
 */
#include "Frames.h"

#include "Conversions.h"
#include "Win1252.h"

QByteArray ReadRequest(char msgCode)
{
    QByteArray frame;
    frame += FrameStart;
    frame += 'R';
    frame += msgCode;
    frame += FrameEnd;
    return frame;
}

QByteArray WriteCommand(char msgCode, IOType type, qint32 value)
{
    QByteArray digits;
    switch (type) {
    case sByte:
        // rightJustified pads but never cuts: 10 gives "0A", 300 gives "12C".
        digits = QByteArray::number(quint32(value), 16).toUpper().rightJustified(2, '0');
        break;
    case sWord:
        digits = QByteArray::number(quint32(value), 16).toUpper().rightJustified(4, '0');
        break;
    case SignsWord:
        // Negative values go as two's complement: -1 gives "FFFF".
        digits = QByteArray::number(quint32(value) & 0xFFFFu, 16).toUpper().rightJustified(4, '0');
        break;
    case sBit:
    case sString:
        return QByteArray();
    }
    QByteArray frame;
    frame += FrameStart;
    frame += 'W';
    frame += msgCode;
    frame += digits;
    frame += FrameEnd;
    return frame;
}

bool TReplyAssembler::Put(char byte)
{
    // complete_ is never cleared, so each reply needs a fresh assembler.
    if (byte == FrameEnd)
        complete_ = true;
    else if (byte == FrameStart)
        text_.clear();
    else
        text_ += byte;
    return complete_;
}

qint32 ReplyNumber(const QByteArray &replyText)
{
    // The first character is the code; "T01F4" reads "0x01F4", which is 500.
    return StrToInt(QStringLiteral("0x") + FromWin1252(replyText.mid(1, 4)));
}

QByteArray ReplyString(const QByteArray &replyText)
{
    return replyText.mid(1);
}
