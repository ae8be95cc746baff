#pragma once

#include "Frames.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>

// Reading of a parameter file: the values of section "Parametrar", checked and
// converted to what each controller point is given.

enum class TParameterKind : quint8 {
    Decimal, // a time in seconds
    Integer,
};

struct TParameterKey {
    QStringView Key;        // as written in the file
    TParameterKind Kind;
    double Default;         // for a key present with an empty value
    QStringView PointTitle; // the point that takes the value
    IOType PointType;       // decides the range a value must be in
    double Scale;           // seconds per raw unit of the point
};

inline constexpr double TimeScale = 0.065536;

extern const QString ParameterSection;

// The 24 keys in the order they are read.
const std::array<TParameterKey, 24> &ParameterKeys();

// Seconds to raw units: the quotient in extended precision, truncated toward
// zero (10 s gives 152, 73.728 s gives 1124).
long double SecondsToUnits(double seconds, double scale);

struct TParameterValue {
    QString Key;
    QString PointTitle;
    qint32 Value; // raw value for the point
};

struct TParameterProblem {
    QString Key;
    QString Text;  // the value as it stands in the file
    QString Range; // what the value must be, e.g. "ett heltal mellan 0 och 255"
    QString Describe() const;
};

struct TParameterFileResult {
    QString Path; // full path, in the system's notation
    bool Exists = false;
    bool Readable = false;
    // The keys present, in key order. Empty whenever anything is wrong, so
    // that a bad file changes no point.
    QList<TParameterValue> Values;
    QList<TParameterProblem> Problems;

    bool Ok() const { return Exists && Readable && Problems.isEmpty(); }
};

// Reads and checks the whole file. Never writes to it.
TParameterFileResult ReadParameterFile(const QString &path);

// The one message naming every bad key.
QString FormatProblems(const QList<TParameterProblem> &problems);
QString MissingFileMessage(const QString &path);
QString UnreadableFileMessage(const QString &path);
// The message to show for a result, or an empty text when its values may be used.
QString ParameterFileMessage(const TParameterFileResult &result);
