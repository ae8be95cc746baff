#include "ParameterFile.h"

#include "Conversions.h"
#include "IniFile.h"
#include "Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

const QString ParameterSection = QStringLiteral("Parametrar");

const std::array<TParameterKey, 24> &ParameterKeys()
{
    // In the file's order; the views look into texts kept as long.
    struct TKeys
    {
        std::array<QString, 24> keys;
        std::array<QString, 24> titles;
        std::array<TParameterKey, 24> table{};
    };
    // Filled in place: the views must look into these very texts.
    static TKeys made;
    static const bool filled = [] {
        for (const TPointRow &row : PointTable()) {
            if (!row.Key)
                continue;
            const auto at = size_t(row.KeyOrder);
            made.keys[at] = QString::fromLatin1(row.Key);
            made.titles[at] = QString::fromUtf8(row.Title);
            made.table[at] = {made.keys[at], row.Scale == 1.0 ? TParameterKind::Integer : TParameterKind::Decimal,
                              made.titles[at], row.Type, row.Scale};
        }
        return true;
    }();
    Q_UNUSED(filled);
    return made.table;
}

const TParameterKey *ParameterKeyOf(const QString &pointTitle)
{
    for (const TParameterKey &key : ParameterKeys())
        if (key.PointTitle == pointTitle)
            return &key;
    return nullptr;
}

long double SecondsToUnits(double seconds, double scale)
{
    // Existing parameter files were made against this very arithmetic, in
    // which an exact multiple of the scale can come out one unit low.
    return std::trunc(static_cast<long double>(seconds) / static_cast<long double>(scale));
}

namespace {

qint32 maxRaw(IOType type)
{
    return type == sByte ? 0xFF : 0xFFFF;
}

QString rangeText(const TParameterKey &key)
{
    if (key.Kind == TParameterKind::Decimal) {
        // The largest time shown is rounded down to a tenth, so every time up
        // to it is certainly accepted.
        const double maxSeconds = std::floor(maxRaw(key.PointType) * key.Scale * 10.0) / 10.0;
        return QStringLiteral("ett tal i sekunder mellan 0 och %1").arg(FloatToStr(maxSeconds));
    }
    return QStringLiteral("ett heltal mellan 0 och %1").arg(maxRaw(key.PointType));
}

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

bool isGrouping(QChar c)
{
    return c == u' ' || c == u'\'' || c == QChar(0xA0) || c == QChar(0x202F);
}

// A time with two decimal marks ("1.234,5") or grouped digits ("1 234"): the
// range alone would not say what is wrong with it.
QString separatorHint(const QString &text)
{
    const QString inner = text.trimmed();
    const auto marks = std::count_if(inner.cbegin(), inner.cend(), [](QChar c) { return c == u',' || c == u'.'; });
    bool grouped = false;
    for (qsizetype i = 1; i + 1 < inner.size(); ++i)
        grouped = grouped || (isGrouping(inner.at(i)) && inner.at(i - 1).isDigit() && inner.at(i + 1).isDigit());
    if (marks < 2 && !grouped)
        return QString();
    return QStringLiteral("skriv tiden utan tusentalsavgränsare och med högst ett decimaltecken, komma eller punkt");
}

bool convert(const TParameterKey &key, const QString &text, qint32 &raw, QString &hint)
{
    if (text.isEmpty()) {
        hint = QStringLiteral("värdet saknas");
        return false;
    }
    // A conversion would stop at a NUL and take what stands before it.
    if (std::any_of(text.cbegin(), text.cend(), isControl))
        return false;
    if (key.Kind == TParameterKind::Decimal) {
        // A file saved on another computer has that computer's separator.
        long double parsed = 0;
        if (!TryStrToFloatAnySeparator(text, parsed)) {
            hint = separatorHint(text);
            return false;
        }
        const double seconds = double(parsed);
        // A negative time is never meant, not even one that would truncate
        // to 0. The upper bound is checked before the quotient becomes an
        // integer, which also keeps a huge or infinite time from overflowing.
        if (!(seconds >= 0))
            return false;
        const long double units = SecondsToUnits(seconds, key.Scale);
        if (units > maxRaw(key.PointType))
            return false;
        raw = qint32(units);
        return true;
    }

    qint32 value = 0;
    if (!TryStrToInt(text, value) || value < 0 || value > maxRaw(key.PointType))
        return false;
    raw = value;
    return true;
}

TParameterFileResult refused(TParameterFileResult result, TFileRefusal why)
{
    result.Refusal = why;
    result.Values.clear();
    return result;
}

} // namespace

bool ParameterValue(const TParameterKey &key, const QString &text, qint32 &raw)
{
    QString hint;
    return convert(key, text, raw, hint);
}

QString ParameterText(const TParameterKey &key, qint32 raw)
{
    if (raw < 0 || raw > maxRaw(key.PointType))
        return QString();
    if (key.Kind == TParameterKind::Integer)
        return IntToStr(raw);

    // The shown seconds are rounded up, the reading truncates: most survive.
    // Where the product is exact the reading can come out one unit low, so
    // longer decimals just above it are tried.
    auto readsBack = [&](const QString &text) {
        qint32 back = -1;
        return ParameterValue(key, text, back) && back == raw;
    };
    QString shown = ShownText(key.PointType, key.Scale, raw);
    if (readsBack(shown))
        return shown;
    const long double product = static_cast<long double>(raw) * static_cast<long double>(key.Scale);
    long double step = 0.001L;
    for (int decimals = 3; decimals <= 9; ++decimals, step /= 10) {
        const long double above = std::ceil(product / step) * step;
        for (const long double candidate : {above, above + step}) {
            QString text = FloatToStr(candidate);
            if (readsBack(text))
                return text;
        }
    }
    // Half a unit above always truncates to the unit itself.
    return FloatToStr((static_cast<long double>(raw) + 0.5L) * static_cast<long double>(key.Scale));
}

QByteArray FormatParameterFile(const QStringList &comments, const QList<TParameterValue> &values)
{
    QStringList lines;
    for (QString comment : comments) {
        // A line break from outside (a controller's version text, say) would
        // start a line of its own, even a section with values in it.
        for (QChar &c : comment)
            if (isControl(c))
                c = u' ';
        lines.append(QStringLiteral("; ") + comment);
    }
    lines.append(QStringLiteral("[%1]").arg(ParameterSection));
    for (const TParameterKey &key : ParameterKeys()) {
        for (const TParameterValue &value : values) {
            if (value.Key != key.Key)
                continue;
            lines.append(QStringLiteral("%1=%2").arg(value.Key, ParameterText(key, value.Value)));
            break;
        }
    }
    return ToWin1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QString QuoteValue(const QString &text)
{
    constexpr qsizetype MaxQuoted = 40;
    QString quoted = text.size() > MaxQuoted ? text.left(MaxQuoted - 1) + u'\u2026' : text;
    for (QChar &c : quoted) {
        // The control pictures show a NUL as ␀, a tab as ␉ ...
        if (c.unicode() < 0x20)
            c = QChar(0x2400 + c.unicode());
        else if (c.unicode() == 0x7F)
            c = QChar(0x2421);
        else if (isControl(c))
            c = QChar(0xFFFD);
    }
    return quoted;
}

QString TParameterProblem::Describe() const
{
    const QString quoted = QuoteValue(Text);
    if (Hint.isEmpty())
        return QStringLiteral("%1 = \"%2\": måste vara %3").arg(Key, quoted, Range);
    return QStringLiteral("%1 = \"%2\": %3 (måste vara %4)").arg(Key, quoted, Hint, Range);
}

TParameterFileResult ReadParameterFile(const QString &path)
{
    TParameterFileResult result;
    const QFileInfo info(path);
    result.Path = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!info.exists())
        return refused(result, TFileRefusal::Missing);
    // Checked before opening: opening a FIFO would wait for a writer, and a
    // device may never end.
    if (!info.isFile())
        return refused(result, TFileRefusal::NotRegular);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(result, TFileRefusal::Unreadable);
    const QByteArray contents = file.read(MaxParameterFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refused(result, TFileRefusal::Unreadable);
    if (contents.size() > MaxParameterFileBytes)
        return refused(result, TFileRefusal::TooLarge);
    return CheckParameterText(path, contents);
}

TParameterFileResult CheckParameterText(const QString &path, const QByteArray &contents)
{
    TParameterFileResult result;
    result.Path = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (contents.size() > MaxParameterFileBytes)
        return refused(result, TFileRefusal::TooLarge);

    // Every line of the section, by key: a key may be given more than once.
    const TIniFile ini(path, contents);
    QHash<QString, QStringList> texts;
    QHash<QString, QString> unknown; // folded -> as first written
    QStringList unknownOrder;
    QSet<QString> known;
    for (const TParameterKey &key : ParameterKeys())
        known.insert(key.Key.toString().toCaseFolded());
    for (const TIniEntry &entry : ini.Entries(ParameterSection)) {
        const QString folded = entry.Key.toCaseFolded();
        if (known.contains(folded)) {
            texts[folded].append(entry.Value);
        } else if (!unknown.contains(folded)) {
            unknown.insert(folded, entry.Key);
            unknownOrder.append(folded);
        }
    }
    for (const QString &folded : unknownOrder) {
        const QString &key = unknown.value(folded);
        result.UnknownKeys.append({key, NearestParameterKey(key)});
    }

    for (const TParameterKey &key : ParameterKeys()) {
        const QString name = key.Key.toString();
        const QStringList given = texts.value(name.toCaseFolded());
        if (given.isEmpty())
            continue;
        // The same value twice is harmless; "2,5" and "2.5" are the same value.
        QSet<qint32> raws;
        QSet<QString> bad;
        QStringList meanings; // one text per distinct value, in file order
        qint32 value = 0;
        for (const QString &text : given) {
            qint32 raw = 0;
            QString hint;
            if (convert(key, text, raw, hint)) {
                if (!raws.contains(raw)) {
                    raws.insert(raw);
                    meanings.append(text);
                    value = raw;
                }
            } else if (!bad.contains(text)) {
                // The first is told; any others are among the differing values.
                if (bad.isEmpty())
                    result.Problems.append({name, text, rangeText(key), hint});
                bad.insert(text);
                meanings.append(text);
            }
        }
        if (meanings.size() > 1)
            result.Conflicts.append({name, meanings});
        else if (bad.isEmpty())
            result.Values.append({name, key.PointTitle.toString(), value, meanings.constFirst()});
    }
    if (!result.Problems.isEmpty())
        return refused(result, TFileRefusal::BadValues);
    if (!result.Conflicts.isEmpty())
        return refused(result, TFileRefusal::Conflicts);
    if (result.Values.isEmpty())
        return refused(result, TFileRefusal::NoParameters);
    return result;
}

namespace {

// Longer texts are never near a key.
constexpr qsizetype MaxCompared = 31;

// Optimal string alignment distance: edits, with a swap of two neighbours
// counted as one slip. Both texts are at most MaxCompared long.
qsizetype editDistance(const QString &a, const QString &b)
{
    const qsizetype n = a.size(), m = b.size();
    std::array<std::array<qsizetype, MaxCompared + 1>, MaxCompared + 1> d{};
    for (qsizetype i = 0; i <= n; ++i)
        d[size_t(i)][0] = i;
    for (qsizetype j = 0; j <= m; ++j)
        d[0][size_t(j)] = j;
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const auto x = size_t(i), y = size_t(j);
            const qsizetype cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            d[x][y] = std::min({d[x - 1][y] + 1, d[x][y - 1] + 1, d[x - 1][y - 1] + cost});
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                d[x][y] = std::min(d[x][y], d[x - 2][y - 2] + 1);
        }
    }
    return d[size_t(n)][size_t(m)];
}

// A message names this many at most, and how many more there are.
constexpr qsizetype MaxListed = 20;
constexpr qsizetype MaxValuesListed = 4;

QString quotedList(const QStringList &texts)
{
    QStringList quoted;
    for (const QString &text : texts.mid(0, MaxValuesListed))
        quoted.append(u'"' + QuoteValue(text) + u'"');
    if (texts.size() > MaxValuesListed)
        return quoted.join(QStringLiteral(", ")) + QStringLiteral(" och %1 värden till").arg(texts.size() - MaxValuesListed);
    if (quoted.size() < 2)
        return quoted.join(QString());
    return QStringList(quoted.mid(0, quoted.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" och ")
           + quoted.constLast();
}

QString conflictLines(const TParameterFileResult &result)
{
    QStringList lines;
    for (const TParameterConflict &conflict : result.Conflicts)
        lines.append(conflict.Describe());
    return lines.join(u'\n');
}

} // namespace

QString NearestParameterKey(const QString &unknown)
{
    const QString folded = unknown.trimmed().toCaseFolded();
    if (folded.isEmpty() || folded.size() > MaxCompared)
        return QString();
    for (const TParameterKey &key : ParameterKeys())
        if (key.PointTitle.toString().toCaseFolded() == folded)
            return key.Key.toString();
    // A short key is near too many others to allow more than one slip.
    const qsizetype allowed = folded.size() <= 5 ? 1 : 2;
    QString nearest;
    qsizetype best = allowed + 1;
    bool tied = false;
    for (const TParameterKey &key : ParameterKeys()) {
        const QString candidate = key.Key.toString().toCaseFolded();
        // The lengths alone put it out of reach (and a long line costs nothing).
        if (qAbs(candidate.size() - folded.size()) > allowed)
            continue;
        const qsizetype distance = editDistance(folded, candidate);
        if (distance < best) {
            best = distance;
            nearest = key.Key.toString();
            tied = false;
        } else if (distance == best) {
            tied = true;
        }
    }
    return tied ? QString() : nearest;
}

QString TUnknownKey::Describe() const
{
    if (Suggestion.isEmpty())
        return QuoteValue(Key);
    return QStringLiteral("%1 \u2013 menade du %2?").arg(QuoteValue(Key), Suggestion);
}

QString TParameterConflict::Describe() const
{
    return QStringLiteral("%1 = %2").arg(Key, quotedList(Texts));
}

QString UnknownKeysText(const TParameterFileResult &result)
{
    QStringList lines;
    for (const TUnknownKey &key : result.UnknownKeys.mid(0, MaxListed))
        lines.append(key.Describe());
    if (result.UnknownKeys.size() > MaxListed)
        lines.append(QStringLiteral("och %1 nycklar till").arg(result.UnknownKeys.size() - MaxListed));
    return lines.join(u'\n');
}

QString ParameterFileMessage(const TParameterFileResult &result)
{
    const QString nothingSent = QStringLiteral("\n\nIngenting har skickats.");
    // What else is wrong with a file refused for its values.
    QString unknownNote;
    if (!result.UnknownKeys.isEmpty())
        unknownNote = QStringLiteral("\n\nNycklar som Torvix inte känner till:\n") + UnknownKeysText(result);
    switch (result.Refusal) {
    case TFileRefusal::None:
        return QString();
    case TFileRefusal::Missing:
        return QStringLiteral("Parameterfilen finns inte:\n%1").arg(result.Path) + nothingSent;
    case TFileRefusal::NotRegular:
        return QStringLiteral("Det valda är ingen vanlig fil (utan till exempel en mapp eller en enhet):\n%1")
                   .arg(result.Path)
               + nothingSent;
    case TFileRefusal::TooLarge:
        return QStringLiteral("Filen är för stor för att vara en parameterfil (mer än 1 MiB):\n%1").arg(result.Path)
               + nothingSent;
    case TFileRefusal::Unreadable:
        return QStringLiteral("Parameterfilen kan inte läsas:\n%1").arg(result.Path) + nothingSent;
    case TFileRefusal::NoParameters:
        return QStringLiteral("Inga parametrar hittades i filen:\n%1\n\nEn parameterfil har avsnittet [%2] med "
                              "rader som T1=10 eller TempSet=70.")
                   .arg(result.Path, ParameterSection)
               + unknownNote + nothingSent;
    case TFileRefusal::Conflicts:
        return QStringLiteral("Parameterfilen anger samma nyckel flera gånger med olika värden och har inte "
                              "skickats:\n\n")
               + conflictLines(result) + unknownNote;
    case TFileRefusal::BadValues:
        break;
    }
    QStringList lines;
    lines.reserve(result.Problems.size());
    for (const TParameterProblem &problem : result.Problems)
        lines.append(problem.Describe());
    QString message = QStringLiteral("Parameterfilen innehåller felaktiga värden och har inte skickats:\n\n")
                      + lines.join(u'\n');
    if (!result.Conflicts.isEmpty())
        message += QStringLiteral("\n\nSamma nyckel med olika värden:\n") + conflictLines(result);
    return message + unknownNote;
}
