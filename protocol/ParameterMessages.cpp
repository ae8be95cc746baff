/*
 * Turns a checked parameter file result into the Swedish text the user is shown. Each quoted value
 * goes through QuoteValue, so control characters and long texts cannot break up the message. Lists
 * are capped, unknown keys at 20 and a conflict's values at 4, with a count of the rest.
 * ParameterFileMessage picks its text by the refusal, adds the unknown keys to refusals over the
 * file's contents, and gives an empty text for a file that was not refused.
 */
#include "ParameterMessages.h"

#include <QStringList>

namespace {

// Other_Control is the C0 controls, DEL and the C1 controls.
bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

// A message names this many at most, and how many more there are.
constexpr qsizetype MaxListed = 20;
constexpr qsizetype MaxValuesListed = 4;

// Joins the first four values as Swedish prose: one gives "72", two give "72" och "73", three give
// "a", "b" och "c". Six give "a", "b", "c", "d" och 2 värden till. None gives an empty text.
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

// One line per conflict, in the result's order.
QString conflictLines(const TParameterFileResult &result)
{
    QStringList lines;
    for (const TParameterConflict &conflict : result.Conflicts)
        lines.append(conflict.Describe());
    return lines.join(u'\n');
}

} // namespace

QString QuoteValue(const QString &text)
{
    constexpr qsizetype MaxQuoted = 40;
    // A 45-character text keeps its first 39 characters plus an ellipsis, 40 in all.
    QString quoted = text.size() > MaxQuoted ? text.left(MaxQuoted - 1) + u'\u2026' : text;
    // A line end by the name the traffic view gives it: few fonts draw ␍.
    quoted.replace(u'\r', QLatin1String("<CR>"));
    // CR and LF are spelled out before the loop, since the loop would otherwise turn them into
    // control pictures.
    quoted.replace(u'\n', QLatin1String("<LF>"));
    // Only the characters below 0x20 are shifted into the control pictures, e.g. a tab, 0x09,
    // becomes U+2409. DEL gets its own picture. Any other control, such as a C1 character, becomes
    // the replacement character.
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
    // TempSet = "abc": måste vara …, or with a hint, TempSet = "": värdet saknas (måste vara …).
    if (Hint.isEmpty())
        return QStringLiteral("%1 = \"%2\": måste vara %3").arg(Key, quoted, Range);
    return QStringLiteral("%1 = \"%2\": %3 (måste vara %4)").arg(Key, quoted, Hint, Range);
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
    // With 25 unknown keys, 20 lines are followed by "och 5 nycklar till".
    if (result.UnknownKeys.size() > MaxListed)
        lines.append(QStringLiteral("och %1 nycklar till").arg(result.UnknownKeys.size() - MaxListed));
    return lines.join(u'\n');
}

QString ParameterFileMessage(const TParameterFileResult &result)
{
    // Added only to the refusals whose text does not already say that the file was not sent.
    const QString nothingSent = QStringLiteral("\n\nIngenting har skickats.");
    // What else is wrong with a file refused for its values.
    QString unknownNote;
    // Added to the refusals over the section's contents (no parameters, conflicts, bad values),
    // not to files that could not be read at all.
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
    // Falls out of the switch so that the problem list below is built only for this refusal.
    case TFileRefusal::BadValues:
        break;
    }
    QStringList lines;
    lines.reserve(result.Problems.size());
    for (const TParameterProblem &problem : result.Problems)
        lines.append(problem.Describe());
    QString message = QStringLiteral("Parameterfilen innehåller felaktiga värden och har inte skickats:\n\n")
                      + lines.join(u'\n');
    // A file refused for its values can have conflicts as well, and they are listed after the
    // problems.
    if (!result.Conflicts.isEmpty())
        message += QStringLiteral("\n\nSamma nyckel med olika värden:\n") + conflictLines(result);
    return message + unknownNote;
}
