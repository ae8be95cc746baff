#include "ParameterValues.h"

#include "Conversions.h"

#include <algorithm>
#include <cmath>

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

} // namespace

bool ParameterValue(const TParameterKey &key, const QString &text, qint32 &raw, QString *hint)
{
    QString why;
    const bool meant = convert(key, text, raw, why);
    if (hint)
        *hint = why;
    return meant;
}

namespace {

QString largest(const TParameterKey &key)
{
    if (key.Kind == TParameterKind::Decimal) {
        // The largest time shown is rounded down to a tenth, so every time up
        // to it is certainly accepted.
        return FloatToStr(std::floor(maxRaw(key.PointType) * key.Scale * 10.0) / 10.0);
    }
    return QString::number(maxRaw(key.PointType));
}

} // namespace

QString ParameterRange(const TParameterKey &key)
{
    if (key.Kind == TParameterKind::Decimal)
        return QStringLiteral("ett tal i sekunder mellan 0 och %1").arg(largest(key));
    return QStringLiteral("ett heltal mellan 0 och %1").arg(largest(key));
}

QString ParameterBounds(const TParameterKey &key)
{
    return QStringLiteral("0 \u2013 %1").arg(largest(key));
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
