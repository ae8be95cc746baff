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

QString SerialAdvice(const ESerialError &error, TAdviceFor reader)
{
    const bool window = reader == TAdviceFor::Window;
    if (dynamic_cast<const EBadId *>(&error))
        return window ? QStringLiteral("Porten finns inte. USB-adaptern kan sitta i ett annat USB-uttag nu och ha fått "
                                       "ett annat namn: välj porten igen med Fil → Byt serieport…")
                      : QStringLiteral("Porten finns inte. USB-adaptern kan sitta i ett annat USB-uttag nu och ha fått "
                                       "ett annat namn: se vilka portar som finns med \"torvix-cli ports\".");
    if (dynamic_cast<const EAlreadyOpen *>(&error))
        return window ? QStringLiteral("Ett annat program använder porten. Stäng det programmet, eller välj en annan "
                                       "port med Fil → Byt serieport…")
                      : QStringLiteral("Ett annat program använder porten. Stäng det programmet, eller ange en annan "
                                       "port.");
    if (dynamic_cast<const ENoPortSelected *>(&error))
        return window ? QStringLiteral("Ingenting har lästs eller skickats. Välj serieporten för att fortsätta: Torvix "
                                       "frågar efter den vid nästa kommando, eller välj den med Fil → Byt serieport…")
                      : QStringLiteral("Ingenting har lästs eller skickats. Ange serieporten efter kommandot.");
    return QString();
}

QString FormatMessage(const char *pattern, const QString &arg)
{
    QString text = QString::fromLatin1(pattern);
    const int at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, arg);
    return text;
}
