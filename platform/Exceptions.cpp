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

namespace {

QString permissionMessage(const QString &device, const QString &group)
{
    QString text = QStringLiteral("Du har inte behörighet att öppna serieporten %1.").arg(device);
    if (!group.isEmpty())
        text += QStringLiteral("\nLägg till din användare i gruppen \"%1\" (till exempel med "
                               "\"sudo usermod -aG %1 $USER\"), logga sedan ut och in igen")
                    .arg(group);
    return text;
}

} // namespace

EPortPermission::EPortPermission(const QString &device, const QString &group)
    : ESerialError(Code, permissionMessage(device, group))
{
}

ECommNotOpen::ECommNotOpen() : ESerialError(-2007, QStringLiteral("ie_NOpen - device not open")) {}

QString FormatMessage(const char *pattern, const QString &arg)
{
    QString text = QString::fromLatin1(pattern);
    const int at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, arg);
    return text;
}
