#pragma once

#include "ParameterKeys.h"
#include "ParameterValues.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

// Reading of a parameter file: the values of section "Parametrar", checked and
// converted to what each controller point is given; and the writing of one.
// What Torvix says of a file is ParameterMessages.h's.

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

// A key of section "Parametrar" that is none of the known keys.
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
    // Keys the section has that are none of the known keys, each once.
    // They do not make a file refused: whoever uses it must first say yes
    // to leaving them out.
    QList<TUnknownKey> UnknownKeys;

    bool Ok() const { return Refusal == TFileRefusal::None; }
};

// Reads and checks the whole file. Never writes to it.
TParameterFileResult ReadParameterFile(const QString &path);
// The same for contents already read.
TParameterFileResult CheckParameterText(const QString &path, const QByteArray &contents);

// A whole parameter file: the comment lines (";" is added), section
// "Parametrar" and the given values in key order, in Windows-1252 with CR LF
// line ends.
QByteArray FormatParameterFile(const QStringList &comments, const QList<TParameterValue> &values);
