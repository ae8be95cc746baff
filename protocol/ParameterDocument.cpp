/*
 * FromBytes records how the bytes were encoded and splits the text into lines, each keeping its
 * own end; ToBytes joins them back and encodes them the same way. Each edit first finds the key's
 * lines with linesOf, which reads every line through TIniFile::ReadLine while tracking whether it
 * is inside the parameter section, and then works on those indices in lines_. The free functions
 * at the end split the point table's unit label for the window.
 */
#include "ParameterDocument.h"

#include "Conversions.h"
#include "IniFile.h"
#include "PointTable.h"
#include "Win1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

bool isParameterSection(const QString &name)
{
    // Trimmed and case-folded, so headers differing only in letter case or surrounding spaces
    // match.
    return name.trimmed().toCaseFolded() == ParameterSection.toCaseFolded();
}

} // namespace

TParameterDocument TParameterDocument::FromBytes(const QByteArray &bytes)
{
    TParameterDocument document;
    // The encoding the import reads it in, so that saving keeps it.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        document.encoding_ = TEncoding::Utf8Mark;
    } else if (bytes.startsWith("\xFF\xFE")) {
        document.encoding_ = TEncoding::Utf16LEMark;
    } else if (bytes.startsWith("\xFE\xFF")) {
        document.encoding_ = TEncoding::Utf16BEMark;
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Decoded here and now: the decoder's result converts only when kept.
        const QString decoded = utf8(bytes);
        const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
        // Pure ASCII counts as Windows-1252, so non-ASCII text added later is saved in it; a lone
        // byte 0xD6, invalid as UTF-8, also gives Windows-1252.
        document.encoding_ = !utf8.hasError() && !ascii ? TEncoding::Utf8 : TEncoding::Win1252;
    }
    // The text is decoded as the import decodes it; encoding_ only decides how ToBytes writes.
    const QString text = TIniFile::DecodeText(bytes);
    bool endSeen = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        // A CR LF pair is one end and a lone CR or LF another: "a\r\nb\nc" gives "a" with CR LF,
        // "b" with LF and "c" with none.
        const qsizetype endLength = (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ? 2 : 1;
        const QString end = text.mid(i, endLength);
        // The first end found becomes the end of added lines; a file without any keeps CR LF.
        if (!endSeen)
            document.lineEnd_ = end;
        endSeen = true;
        document.lines_.append({text.mid(start, i - start), end});
        i += endLength - 1;
        start = i + 1;
    }
    if (start < text.size())
        document.lines_.append({text.mid(start), QString()});
    return document;
}

QList<qsizetype> TParameterDocument::linesOf(const QString &key) const
{
    QList<qsizetype> found;
    const QString folded = key.toCaseFolded();
    bool inSection = false;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const TIniFile::TLine line = TIniFile::ReadLine(lines_.at(i).Text);
        // inSection is recomputed at each header, so pairs in a repeated parameter section are
        // found too.
        if (line.Kind == TIniFile::TLine::Header)
            inSection = isParameterSection(line.Name);
        else if (inSection && line.Kind == TIniFile::TLine::Pair && line.Name.toCaseFolded() == folded)
            found.append(i);
    }
    return found;
}

bool TParameterDocument::Has(const QString &key) const
{
    return !linesOf(key).isEmpty();
}

QString TParameterDocument::Text(const QString &key) const
{
    const QList<qsizetype> at = linesOf(key);
    return at.isEmpty() ? QString() : TIniFile::ReadLine(lines_.at(at.constFirst()).Text).Value;
}

qsizetype TParameterDocument::placeForNewKey()
{
    // After the section's last pair, so that comments after it stay where
    // they are; right after its header when it has none.
    qsizetype place = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const TIniFile::TLine line = TIniFile::ReadLine(lines_.at(i).Text);
        if (line.Kind == TIniFile::TLine::Header) {
            inSection = isParameterSection(line.Name);
            if (inSection && place < 0)
                place = i + 1;
        } else if (inSection && line.Kind == TIniFile::TLine::Pair) {
            // Header at 0, pairs at 1 and 2 and a comment at 3: place becomes 3, before the
            // comment.
            place = i + 1;
        }
    }
    // Gives an unterminated last line an end, or the new line would run onto it.
    if (!lines_.isEmpty() && lines_.constLast().End.isEmpty())
        lines_.last().End = lineEnd_;
    if (place < 0) {
        // With no section, the header is appended and the key goes right after it.
        lines_.append({QStringLiteral("[%1]").arg(ParameterSection), lineEnd_});
        place = lines_.size();
    }
    return place;
}

void TParameterDocument::Set(const QString &key, const QString &text)
{
    const QList<qsizetype> at = linesOf(key);
    if (at.isEmpty()) {
        const qsizetype place = placeForNewKey();
        lines_.insert(place, {QStringLiteral("%1=%2").arg(key, text), lineEnd_});
        return;
    }
    // The file's spelling is kept: "tempset" stays "tempset".
    const QString written = TIniFile::ReadLine(lines_.at(at.constFirst()).Text).Name;
    lines_[at.constFirst()].Text = QStringLiteral("%1=%2").arg(written, text);
    // Removing from the back keeps the earlier indices valid; the first index, the kept line, is
    // skipped.
    for (qsizetype i = at.size() - 1; i > 0; --i)
        lines_.removeAt(at.at(i));
}

void TParameterDocument::Remove(const QString &key)
{
    const QList<qsizetype> at = linesOf(key);
    for (qsizetype i = at.size() - 1; i >= 0; --i)
        lines_.removeAt(at.at(i));
}

void TParameterDocument::Rename(const QString &from, const QString &key)
{
    const QList<qsizetype> renamed = linesOf(from);
    if (renamed.isEmpty())
        return;
    const QString value = TIniFile::ReadLine(lines_.at(renamed.constFirst()).Text).Value;
    // The renamed line keeps its place; the key's own lines and the
    // unknown key's repeats go.
    QList<qsizetype> gone = linesOf(key) + renamed.mid(1);
    // The two lists are each in file order but not together; sorting lets the loop below remove
    // from the highest index down.
    std::sort(gone.begin(), gone.end());
    lines_[renamed.constFirst()].Text = QStringLiteral("%1=%2").arg(key, value);
    for (qsizetype i = gone.size() - 1; i >= 0; --i)
        lines_.removeAt(gone.at(i));
}

QByteArray TParameterDocument::ToBytes() const
{
    QString text;
    for (const TLine &line : lines_)
        text += line.Text + line.End;
    switch (encoding_) {
    case TEncoding::Win1252:
        return ToWin1252(text);
    case TEncoding::Utf8:
        return text.toUtf8();
    case TEncoding::Utf8Mark:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TEncoding::Utf16LEMark:
        // QStringEncoder writes no byte order mark by default, so it is added here.
        return QByteArray("\xFF\xFE") + QStringEncoder(QStringEncoder::Utf16LE)(text);
    case TEncoding::Utf16BEMark:
        return QByteArray("\xFE\xFF") + QStringEncoder(QStringEncoder::Utf16BE)(text);
    }
    return QByteArray();
}

namespace {

// The window's unit label: the unit, then what the value does in brackets
// ("s (Startdos Skruv/rotor)", one without its closing bracket).
QPair<QString, QString> unitLabel(const TParameterKey &key)
{
    const TPointRow *row = PointRowOf(key.PointTitle.toString());
    const QString label = row ? QString::fromUtf8(row->Unit) : QString();
    const qsizetype open = label.indexOf(u'(');
    // A label such as "°C" has no bracket and gives no description; a point not in the table gives
    // an empty unit as well.
    if (open < 0)
        return {label.trimmed(), QString()};
    QString said = label.mid(open + 1).trimmed();
    if (said.endsWith(u')'))
        said.chop(1);
    return {label.left(open).trimmed(), said.trimmed()};
}

} // namespace

QString KeyUnit(const TParameterKey &key)
{
    return unitLabel(key).first;
}

QString KeyDescription(const TParameterKey &key)
{
    return unitLabel(key).second;
}

QString KeyStep(const TParameterKey &key)
{
    return key.Kind == TParameterKind::Decimal ? QStringLiteral("%1 s").arg(FloatToStr(key.Scale)) : QStringLiteral("1");
}

QString StoredValueText(const TParameterKey &key, const QString &text, qint32 raw)
{
    QString shown = ShownText(key.PointType, key.Scale, raw);
    if (key.Kind != TParameterKind::Decimal)
        return shown;
    QString becomes = shown + QStringLiteral(" s");
    // An empty written text has nothing to compare, so no arrow is shown.
    if (text.isEmpty())
        return becomes;
    // Either decimal mark, whatever the locale, as the file is read.
    bool written = false, kept = false;
    const double seconds = QString(text).replace(u',', u'.').trimmed().toDouble(&written);
    const double stored = QString(shown).replace(u',', u'.').toDouble(&kept);
    // Adding 1 keeps qFuzzyCompare usable near zero, where it would demand exact equality; a text
    // that does not parse also shows no arrow. For example, "30" against a stored "29,95" gives
    // "30 → 29,95 s".
    if (!written || !kept || qFuzzyCompare(1.0 + seconds, 1.0 + stored))
        return becomes;
    return QStringLiteral("%1 \u2192 %2").arg(text.trimmed(), becomes);
}
