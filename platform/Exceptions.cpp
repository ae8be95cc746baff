#include "Exceptions.h"

Exception::Exception(const QString &message) : message_(message), utf8_(message.toUtf8()) {}

EZeroDivide::EZeroDivide() : EMathError(QStringLiteral("Floating point division by zero")) {}

EInvalidOp::EInvalidOp() : EMathError(QStringLiteral("Invalid floating point operation")) {}

ENoPortSelected::ENoPortSelected()
    : ESerialError(-2011, QStringLiteral("The ComNumber property of the TApdComPort has not been set"))
{
}

EBadId::EBadId() : ESerialError(-2001, QStringLiteral("ie_BadId - Specified comport doesn't exist")) {}

EAlreadyOpen::EAlreadyOpen() : ESerialError(-2008, QStringLiteral("ie_Open - device already open")) {}

ECommNotOpen::ECommNotOpen() : ESerialError(-2007, QStringLiteral("ie_NOpen - device not open")) {}

QString FormatMessage(const char *pattern, const QString &arg)
{
    QString text = QString::fromLatin1(pattern);
    const int at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, arg);
    return text;
}
