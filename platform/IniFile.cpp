/*
 * Reads INI text into memory under case-folded section names. Bytes are decoded by their
 * byte-order mark, as UTF-8 when they decode without error, and as Windows-1252 otherwise.
 * ReadLine classifies each line as a header, a pair or nothing, and Parse files the pairs under
 * the current section. The Read* accessors look up folded section and key names and return the
 * caller's default when a key is missing or its value does not convert.
 */
#include "IniFile.h"

#include "Conversions.h"
#include "Win1252.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Only blanks: trimmed() would also eat control characters, which a value
// must keep so that it can be refused.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString foldName(const QString &name)
{
    return trimBlanks(name).toCaseFolded();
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
    // A file that exists but cannot be opened or fully read keeps readable_ false and has no
    // sections.
    if (file.error() != QFileDevice::NoError)
        return;
    readable_ = true;
    Parse(DecodeText(bytes));
}

TIniFile::TIniFile(const QString &fileName, const QByteArray &contents)
    : fileName_(fileName), exists_(true), readable_(true)
{
    Parse(DecodeText(contents));
}

QString TIniFile::DecodeText(const QByteArray &bytes)
{
    // Stateless: a sequence cut short at the end becomes a replacement
    // character rather than nothing, so that "T1=10" followed by half a
    // character is not read as 10.
    const auto decoded = [](QStringDecoder::Encoding encoding, const QByteArray &text) -> QString {
        return QStringDecoder(encoding, QStringDecoder::Flag::Stateless)(text);
    };
    // Any byte-order mark is removed before decoding.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decoded(QStringDecoder::Utf8, bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return decoded(QStringDecoder::Utf16LE, bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decoded(QStringDecoder::Utf16BE, bytes.mid(2));
    // Editors today save UTF-8 without a mark. Text that is valid UTF-8 is
    // almost never meant as Windows-1252 ("Ã–" for "Ö"); the keys and values
    // are ASCII either way, so only what messages quote changes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString asUtf8 = utf8(bytes);
    // hasError covers the whole text, so one invalid sequence sends the entire file to
    // Windows-1252.
    if (!utf8.hasError())
        return asUtf8;
    return FromWin1252(bytes);
}

TIniFile::TLine TIniFile::ReadLine(const QString &raw)
{
    TLine read;
    const QString line = trimBlanks(raw);
    // A comment starts with ';' after any blanks.
    if (line.isEmpty() || line.startsWith(u';'))
        return read;
    if (line.startsWith(u'[')) {
        const int close = line.indexOf(u']');
        // The text after ']' is ignored, and "[]" is a header with an empty name. A '[' without
        // ']' falls through and is read as a pair if it has '='.
        if (close > 0) {
            read.Kind = TLine::Header;
            read.Name = line.mid(1, close - 1);
            return read;
        }
    }
    // The line splits at the first '=', so "a = b=c" gives the key "a" and the value "b=c".
    const int equals = line.indexOf(u'=');
    if (equals < 0)
        return read;
    const QString key = trimBlanks(line.left(equals));
    if (key.isEmpty())
        return read;
    read.Kind = TLine::Pair;
    read.Name = key;
    // Quotes are removed only when the same quote opens and closes the value: "'x'" gives x, but
    // "'x" is kept as it is.
    read.Value = unquote(trimBlanks(line.mid(equals + 1)));
    return read;
}

void TIniFile::Parse(const QString &text)
{
    // Pairs before the first header belong to no section and can never be found.
    bool inSection = false;
    QString section;
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = text.split(lineEnd);
    for (const QString &raw : lines) {
        const TLine line = ReadLine(raw);
        if (line.Kind == TLine::Header) {
            // A header that repeats, in any case, adds to the section already started.
            section = foldName(line.Name);
            inSection = true;
            continue;
        }
        if (line.Kind != TLine::Pair || !inSection)
            continue;
        Section &pairs = sections_[section];
        const QString folded = line.Name.toCaseFolded();
        // With duplicate keys, lookups find the first occurrence, while entries keeps every pair
        // in file order under its original spelling.
        if (!pairs.first.contains(folded))
            pairs.first.insert(folded, pairs.entries.size());
        pairs.entries.append({line.Name, line.Value});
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
    const auto k = s->first.constFind(foldName(key));
    if (k == s->first.cend())
        return false;
    value = s->entries.at(*k).Value;
    return true;
}

QList<TIniEntry> TIniFile::Entries(const QString &section) const
{
    // An unknown section gives an empty list.
    return sections_.value(foldName(section)).entries;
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
    // A value not in the locale's syntax returns def, for example "2.5" on a comma locale.
    if (TryReadValue(section, key, text) && TryStrToFloat(text, value))
        return double(value);
    return def;
}

qint32 TIniFile::ReadInteger(const QString &section, const QString &key, qint32 def) const
{
    QString text;
    qint32 value = 0;
    // Hexadecimal forms such as "$FF" are accepted here too.
    if (TryReadValue(section, key, text) && TryStrToInt(text, value))
        return value;
    return def;
}
