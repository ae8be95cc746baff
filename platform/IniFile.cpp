#include "IniFile.h"

#include "Conversions.h"
#include "Win1252.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString foldName(const QString &name)
{
    return name.trimmed().toCaseFolded();
}

QString unquote(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : fileName_(fileName)
{
    exists_ = QFileInfo::exists(fileName);
    if (!exists_)
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;
    readable_ = true;
    Parse(FromWin1252(bytes));
}

void TIniFile::Parse(const QString &text)
{
    // Pairs before the first header belong to no section and can never be found.
    bool inSection = false;
    QString section;
    const QStringList lines = text.split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed(); // also drops the CR of CR LF
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const int close = line.indexOf(u']');
            if (close > 0) {
                section = foldName(line.mid(1, close - 1));
                inSection = true;
                continue;
            }
        }
        const int equals = line.indexOf(u'=');
        if (equals < 0 || !inSection)
            continue;
        const QString key = foldName(line.left(equals));
        QHash<QString, QString> &pairs = sections_[section];
        if (key.isEmpty() || pairs.contains(key))
            continue;
        pairs.insert(key, unquote(line.mid(equals + 1).trimmed()));
    }
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    QString value;
    return TryReadValue(section, key, value);
}

bool TIniFile::TryReadValue(const QString &section, const QString &key, QString &value) const
{
    const auto s = sections_.constFind(foldName(section));
    if (s == sections_.cend())
        return false;
    const auto k = s->constFind(foldName(key));
    if (k == s->cend())
        return false;
    value = *k;
    return true;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    QString value;
    return TryReadValue(section, key, value) ? value : def;
}

double TIniFile::ReadFloat(const QString &section, const QString &key, double def) const
{
    QString text;
    long double value = 0;
    if (TryReadValue(section, key, text) && TryStrToFloat(text, value))
        return double(value);
    return def;
}

qint32 TIniFile::ReadInteger(const QString &section, const QString &key, qint32 def) const
{
    QString text;
    qint32 value = 0;
    if (TryReadValue(section, key, text) && TryStrToInt(text, value))
        return value;
    return def;
}
