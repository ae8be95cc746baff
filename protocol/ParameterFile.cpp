#include "ParameterFile.h"

#include "Conversions.h"
#include "IniFile.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

const QString ParameterSection = QStringLiteral("Parametrar");

const std::array<TParameterKey, 24> &ParameterKeys()
{
    using K = TParameterKind;
    static const std::array<TParameterKey, 24> keys = {{
        {u"T1", K::Decimal, 100.0, u"T1", sWord, TimeScale},
        {u"T2", K::Decimal, 100.0, u"T2", sWord, TimeScale},
        {u"T2B", K::Decimal, 100.0, u"T2B", sWord, TimeScale},
        {u"T3", K::Decimal, 100.0, u"T3", sWord, TimeScale},
        {u"T4", K::Decimal, 100.0, u"T4", sWord, TimeScale},
        {u"Periodtid", K::Decimal, 100.0, u"T6", sWord, TimeScale},
        {u"T7", K::Decimal, 100.0, u"T7", sWord, TimeScale},
        {u"T8", K::Decimal, 100.0, u"T8", sWord, TimeScale},
        {u"VMax", K::Decimal, 100.0, u"VMax", sWord, TimeScale},
        {u"VTill", K::Decimal, 100.0, u"VTill", sWord, TimeScale},
        {u"Reduceringstid", K::Decimal, 100.0, u"EEReduceringstid", sWord, TimeScale},
        {u"Reduceringsprocent", K::Integer, 3, u"EEReduceringsprocent", sByte, 1.0},
        {u"N_FelInnanLarm", K::Integer, 3, u"EEN_FelInnanLarm", sByte, 1.0},
        {u"PulsKvotMax", K::Integer, 3, u"EEPulsKvotMax", sByte, 1.0},
        {u"PulsKvotMin", K::Integer, 3, u"EEPulsKvotMin", sByte, 1.0},
        {u"DriftTid", K::Integer, 0, u"EEDriftTid", sWord, 1.0},
        {u"DriftGrans", K::Integer, 3, u"EEDriftGrans", sWord, 1.0},
        {u"TempSet", K::Integer, 3, u"EETempSet", sWord, 1.0},
        {u"PT", K::Integer, 3, u"K-Värde Täljare", sByte, 1.0},
        {u"PN", K::Integer, 3, u"K-Värde Nämnare", sByte, 1.0},
        {u"Integrator", K::Integer, 3, u"Integrator", sWord, 1.0},
        {u"LarmMask", K::Integer, 3, u"LarmMask", sByte, 1.0},
        {u"LarmTemp", K::Integer, 3, u"EELarmTemp", sWord, 1.0},
        {u"MaxTid", K::Integer, 180, u"EEMaxtid", sWord, 1.0},
    }};
    return keys;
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

// The raw value for a key's text, or false when the text is no number of the
// key's kind or lies outside the point's range.
bool convert(const TParameterKey &key, const QString &text, qint32 &raw)
{
    if (key.Kind == TParameterKind::Decimal) {
        double seconds = key.Default;
        if (!text.isEmpty()) {
            long double parsed = 0;
            if (!TryStrToFloat(text, parsed))
                return false;
            seconds = double(parsed);
        }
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

    qint32 value = qint32(key.Default);
    if (!text.isEmpty() && !TryStrToInt(text, value))
        return false;
    if (value < 0 || value > maxRaw(key.PointType))
        return false;
    raw = value;
    return true;
}

} // namespace

QString TParameterProblem::Describe() const
{
    return QStringLiteral("%1 = \"%2\": måste vara %3").arg(Key, Text, Range);
}

TParameterFileResult ReadParameterFile(const QString &path)
{
    TParameterFileResult result;
    result.Path = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());

    const TIniFile ini(path);
    result.Exists = ini.Exists();
    result.Readable = ini.IsReadable();
    if (!result.Readable)
        return result;

    for (const TParameterKey &key : ParameterKeys()) {
        const QString name = key.Key.toString();
        QString text;
        if (!ini.TryReadValue(ParameterSection, name, text))
            continue;
        qint32 raw = 0;
        if (convert(key, text, raw))
            result.Values.append({name, key.PointTitle.toString(), raw});
        else
            result.Problems.append({name, text, rangeText(key)});
    }
    if (!result.Problems.isEmpty())
        result.Values.clear();
    return result;
}

QString FormatProblems(const QList<TParameterProblem> &problems)
{
    QStringList lines;
    lines.reserve(problems.size());
    for (const TParameterProblem &problem : problems)
        lines.append(problem.Describe());
    return QStringLiteral("Parameterfilen innehåller felaktiga värden och har inte skickats:\n\n")
        + lines.join(u'\n');
}

QString MissingFileMessage(const QString &path)
{
    return QStringLiteral("Parameterfilen finns inte:\n%1\n\nIngenting har skickats.").arg(path);
}

QString UnreadableFileMessage(const QString &path)
{
    return QStringLiteral("Parameterfilen kan inte läsas:\n%1\n\nIngenting har skickats.").arg(path);
}

QString ParameterFileMessage(const TParameterFileResult &result)
{
    if (!result.Exists)
        return MissingFileMessage(result.Path);
    if (!result.Readable)
        return UnreadableFileMessage(result.Path);
    if (!result.Problems.isEmpty())
        return FormatProblems(result.Problems);
    return QString();
}
