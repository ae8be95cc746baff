#include "Exceptions.h"

#include <QStringList>

#include <cstring>

#ifdef Q_OS_WIN
#include <qt_windows.h>
// Windows names its own FormatMessage by a macro; this file defines ours.
#undef FormatMessage
#else
#include <cerrno>
#endif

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
    if (reader == TAdviceFor::PortList) {
        if (dynamic_cast<const EBadId *>(&error))
            return QStringLiteral("Porten finns inte.");
        if (dynamic_cast<const EAlreadyOpen *>(&error))
            return QStringLiteral("Ett annat program använder porten. Stäng det programmet om styrsystemet sitter här.");
        return QString();
    }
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

QString ReplyErrorAdvice(TAdviceFor reader)
{
    const QString meaning = QStringLiteral("Svaret från styrsystemet gick inte att läsa: där ett tal skulle stå kom "
                                           "något annat. Det tyder på ett eko på linjen (en loopback-kontakt, fel "
                                           "kabel eller en adapter med halv duplex), en annan apparat på porten "
                                           "eller en störd linje.");
    return reader == TAdviceFor::Window
               ? meaning + QStringLiteral(" Felsök förbindelsen… visar vilket, och vad som bör göras.")
               : meaning;
}

namespace {

struct TSystemCause
{
    QList<int> Codes; // errno values, or Windows's error codes
    const char *Advice;
};

const QList<TSystemCause> &systemCauses()
{
    static const QList<TSystemCause> causes = {
#ifdef Q_OS_WIN
        {{ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL},
#else
        {{ENOSPC, EDQUOT},
#endif
         "Disken är full: filen fick inte plats. Gör plats på disken (ta bort filer som inte behövs, töm "
         "papperskorgen) och försök igen."},
#ifdef Q_OS_WIN
        {{ERROR_ACCESS_DENIED},
#else
        {{EACCES},
#endif
         "Din användare får inte skriva eller läsa här: filen eller mappen tillhör någon annan eller är "
         "skrivskyddad. Välj en mapp som är din (till exempel Dokument), eller be den som sköter datorn om rätt "
         "till den."},
#ifdef Q_OS_WIN
        {{ERROR_WRITE_PROTECT},
#else
        {{EPERM, EROFS},
#endif
         "Systemet tillåter inte det här på den disken eller filen: ett USB-minne, ett skrivskyddat minneskort "
         "eller en nätverksmapp kan sakna det som behövs, eller filen är låst. Välj en mapp på datorns egen disk, "
         "eller be den som sköter datorn om hjälp."},
#ifdef Q_OS_WIN
        {{ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION},
         "Ett annat program har filen öppen (till exempel ett kalkylprogram). Stäng den där och försök igen."},
#endif
    };
    return causes;
}

// Every way the system words a cause: Qt's words for it, and the C
// library's or Windows's own.
QStringList systemWords(int code)
{
    QStringList words{qt_error_string(code).trimmed()};
#ifdef Q_OS_WIN
    wchar_t *text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   DWORD(code), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    if (text)
        words << QString::fromWCharArray(text).trimmed();
    LocalFree(text);
#else
    words << QString::fromLocal8Bit(std::strerror(code)).trimmed();
#endif
    words.removeAll(QString());
    words.removeDuplicates();
    return words;
}

} // namespace

QString WithSystemCauseAdvice(const QString &message)
{
    QStringList lines = message.split(u'\n');
    // The line that holds any of the system's words for the cause, or -1.
    const auto causeLine = [&lines](const TSystemCause &cause) -> qsizetype {
        for (const int code : cause.Codes)
            for (const QString &words : systemWords(code))
                for (qsizetype i = 0; i < lines.size(); ++i)
                    if (lines.at(i).contains(words))
                        return i;
        return -1;
    };
    for (const TSystemCause &cause : systemCauses()) {
        const QString advice = QString::fromUtf8(cause.Advice);
        if (message.contains(advice))
            continue;
        const qsizetype at = causeLine(cause);
        if (at >= 0)
            lines.insert(at + 1, advice);
    }
    return lines.join(u'\n');
}

QString FormatMessage(const char *pattern, const QString &arg)
{
    QString text = QString::fromLatin1(pattern);
    const int at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, arg);
    return text;
}
