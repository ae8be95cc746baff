#pragma once

#include <QString>
#include <QtGlobal>

// Number <-> text conversions in the user's locale (QLocale()): the locale's
// decimal separator both ways, an ASCII minus, never digit grouping.

// The user's decimal separator: a comma on a Swedish system.
QChar DecimalSeparator();

// General format, at most 15 significant digits, trailing zeros dropped.
QString FloatToStr(long double value);

// Optional blanks, optional sign, digits, optionally the decimal separator
// and digits, optionally an exponent, optional blanks. No grouping.
bool TryStrToFloat(const QString &text, long double &value);
// As TryStrToFloat, but a decimal comma and a decimal point both mark the
// decimals, whatever the locale: for text that travels between computers.
// Still at most one of them, and never grouping ("1.234,5" is refused).
bool TryStrToFloatAnySeparator(const QString &text, long double &value);
// As TryStrToFloat; throws EConvertError "'%s' is not a valid floating point value".
long double StrToFloat(const QString &text);

// Optional leading blanks and sign with decimal digits in the signed 32-bit
// range (no octal), or a hexadecimal number of at most 32 bits after "0x",
// "0X", "$", "x" or "X" (0x80000000 and up read as negative). A NUL
// character ends the text.
bool TryStrToInt(const QString &text, qint32 &value);
// As TryStrToInt; throws EConvertError "'%s' is not a valid integer value".
qint32 StrToInt(const QString &text);

// The number shown for a raw value: raw times scale, rounded up to two
// decimals, computed in extended precision (30 units of 0.065536 s show 1.97).
long double ScaleRaw(qint32 raw, double scale);

// The decimal text of an integer, with an ASCII minus.
QString IntToStr(qint64 value);
