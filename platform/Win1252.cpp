#include "Win1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString FromWin1252(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1252");
    return decoder(bytes);
}

QByteArray ToWin1252(const QString &text)
{
    QStringEncoder encoder("windows-1252");
    return encoder(text);
}
