#pragma once

#include "PointTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <array>

// Reading of a parameter file: the values of section "Parametrar", checked and
// converted to what each controller point is given.

enum class TParameterKind : quint8 {
    Decimal, // a time in seconds
    Integer,
};

// A key of the file, as the point table gives it.
struct TParameterKey {
    QStringView Key;        // as written in the file
    TParameterKind Kind;
    QStringView PointTitle; // the point that takes the value
    IOType PointType;       // decides the range a value must be in
    double Scale;           // seconds per raw unit of the point
};

extern const QString ParameterSection;

// The 24 keys in the order they are read.
const std::array<TParameterKey, 24> &ParameterKeys();

// The key that feeds a point, or none ("Version" has none).
const TParameterKey *ParameterKeyOf(const QString &pointTitle);

// Seconds to raw units: the quotient in extended precision, truncated toward
// zero (10 s gives 152, 73.728 s gives 1124).
long double SecondsToUnits(double seconds, double scale);

// Larger files are no parameter file; reading them would only cost time.
inline constexpr qint64 MaxParameterFileBytes = 1 << 20;

struct TParameterValue {
    QString Key;
    QString PointTitle;
    qint32 Value; // raw value for the point
    QString Text{}; // the value as the file writes it; empty where no file gave it
};

struct TParameterProblem {
    QString Key;
    QString Text;  // the value as it stands in the file
    QString Range; // what the value must be, e.g. "ett heltal mellan 0 och 255"
    QString Hint;  // what to do about it, when there is more to say than the range
    QString Describe() const;
};

// A key of section "Parametrar" that is none of the 24.
struct TUnknownKey {
    QString Key;        // as written in the file
    QString Suggestion; // the known key it most likely stands for, or empty
    // "TempSett – menade du TempSet?", or the key alone.
    QString Describe() const;
};

// A key given more than once, with values that differ.
struct TParameterConflict {
    QString Key;       // as in the key table
    QStringList Texts; // the differing values as written, in file order
    // TempSet = "72" och "73"
    QString Describe() const;
};

// Why a file is not used. A refused file changes no point.
enum class TFileRefusal : quint8 {
    None,
    Missing,
    NotRegular, // a folder, a FIFO, a device ...
    TooLarge,
    Unreadable,
    BadValues,    // see Problems (and Conflicts, if any)
    Conflicts,    // a key given twice with different values; see Conflicts
    NoParameters, // section "Parametrar" names none of the keys
};

struct TParameterFileResult {
    QString Path; // full path, in the system's notation
    TFileRefusal Refusal = TFileRefusal::None;
    // The keys present, in key order. Empty whenever the file is refused.
    QList<TParameterValue> Values;
    QList<TParameterProblem> Problems;
    QList<TParameterConflict> Conflicts;
    // Keys the section has that are none of the 24, each once. They do not
    // make a file refused: whoever uses it must first say yes to leaving
    // them out.
    QList<TUnknownKey> UnknownKeys;

    bool Ok() const { return Refusal == TFileRefusal::None; }
};

// Reads and checks the whole file. Never writes to it.
TParameterFileResult ReadParameterFile(const QString &path);
// The same for contents already read.
TParameterFileResult CheckParameterText(const QString &path, const QByteArray &contents);

// The known key that a key not in the table most likely stands for: the key
// of a point title ("T6" is Periodtid, "EETempSet" TempSet), else the one
// key within a typing slip or two ("TempSett", "LarmTmp"). Empty when there
// is none, or more than one as near ("T9").
QString NearestParameterKey(const QString &unknown);

// The unknown keys one a line, each with its likely meaning.
QString UnknownKeysText(const TParameterFileResult &result);

// One key's text read as a file's value is: the raw value for the point, or
// false when the text is no number of the key's kind or lies outside the
// point's range.
bool ParameterValue(const TParameterKey &key, const QString &text, qint32 &raw);

// The text a parameter file holds for a raw value, chosen so that reading
// the file gives back exactly that raw value: for a time the seconds the
// window shows where they survive the reading (which truncates), else the
// shortest longer decimal that does. Empty when the value lies outside the
// key's range and so cannot be read back.
QString ParameterText(const TParameterKey &key, qint32 raw);

// A whole parameter file: the comment lines (";" is added), section
// "Parametrar" and the given values in key order, in Windows-1252 with CR LF
// line ends.
QByteArray FormatParameterFile(const QStringList &comments, const QList<TParameterValue> &values);

// A value as a message quotes it: control characters made visible, and cut
// to at most 40 characters.
QString QuoteValue(const QString &text);

// The message to show for a result, or an empty text when its values may be
// used (after the unknown keys, if any, have been accepted).
QString ParameterFileMessage(const TParameterFileResult &result);
