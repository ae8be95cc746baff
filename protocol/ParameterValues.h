#pragma once

#include "ParameterKeys.h"

#include <QString>
#include <QtGlobal>

// A key's value between the text a parameter file holds and the raw value
// its point is given.

// Seconds to raw units: the quotient in extended precision, truncated toward
// zero (10 s gives 152, 73.728 s gives 1124).
long double SecondsToUnits(double seconds, double scale);

// One key's text read as a file's value is: the raw value for the point, or
// false when the text is no number of the key's kind or lies outside the
// point's range. hint, where given, gets what to do about a text whose range
// alone would not say what is wrong ("värdet saknas").
bool ParameterValue(const TParameterKey &key, const QString &text, qint32 &raw, QString *hint = nullptr);

// What a key's value must be: "ett heltal mellan 0 och 255".
QString ParameterRange(const TParameterKey &key);
// The same in short: "0 – 255", "0 – 4294,9".
QString ParameterBounds(const TParameterKey &key);

// The text a parameter file holds for a raw value, chosen so that reading
// the file gives back exactly that raw value: for a time the seconds the
// window shows where they survive the reading (which truncates), else the
// shortest longer decimal that does. Empty when the value lies outside the
// key's range and so cannot be read back.
QString ParameterText(const TParameterKey &key, qint32 raw);
