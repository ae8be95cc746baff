/*
 * Converts between numbers and text using the current QLocale's decimal separator. FloatToStr
 * prints with std::to_chars at 15 significant digits, rewrites the exponent, then swaps the point
 * for the locale's separator. Both float readers share one template grammar: it copies an accepted
 * number into a plain C-syntax string for std::from_chars, and the two readers differ only in
 * which characters count as the separator. TryStrToInt parses by hand, with hexadecimal prefixes
 * and 32-bit range checks. The Str* forms throw EConvertError where their Try* forms return false.
 */
#include "Conversions.h"

#include "Exceptions.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <string>

QChar DecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    // Only the first character of the locale's separator is used, and an empty one falls back to a
    // point.
    return point.isEmpty() ? QChar(u'.') : point.at(0);
}

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

QString FloatToStr(long double value)
{
    char buffer[64];
    // General format picks fixed or exponent notation and drops trailing zeros, so 0.5 gives "0.5"
    // and 1e20 gives "1e+20".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);

    // "1e+20" becomes "1E20", "1e-05" becomes "1E-5".
    const auto e = text.find('e');
    if (e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        std::string exponent = text.substr(e + 1);
        bool negative = false;
        if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
            negative = exponent[0] == '-';
            exponent.erase(0, 1);
        }
        // Leading zeros go but one digit always stays, so "05" becomes "5".
        while (exponent.size() > 1 && exponent[0] == '0')
            exponent.erase(0, 1);
        text = mantissa + 'E' + (negative ? "-" : "") + exponent;
    }

    QString out = QString::fromLatin1(text.c_str());
    // The to_chars text holds at most one point, so on a comma locale 2.5 becomes "2,5".
    out.replace(u'.', DecimalSeparator());
    return out;
}

namespace {

// The shared grammar; isSeparator says which characters mark the decimals.
template <class IsSeparator>
bool parseFloat(const QString &text, long double &value, IsSeparator isSeparator)
{
    const int n = text.size();
    int i = 0;
    while (i < n && isBlank(text.at(i)))
        ++i;
    // plain collects the accepted characters in C syntax (a point, a lowercase e), so from_chars
    // never depends on the locale; a '+' sign is dropped because from_chars refuses one.
    std::string plain;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        if (text.at(i) == u'-')
            plain += '-';
        ++i;
    }
    auto digits = [&]() {
        int count = 0;
        while (i < n && text.at(i) >= u'0' && text.at(i) <= u'9') {
            plain += char(text.at(i).unicode());
            ++i;
            ++count;
        }
        return count;
    };
    // A digit is required before the separator, so ".5" is refused, and the check after the
    // separator refuses "5.".
    if (digits() == 0)
        return false;
    if (i < n && isSeparator(text.at(i))) {
        ++i;
        plain += '.';
        if (digits() == 0)
            return false;
    }
    // An exponent needs digits, so "1e" and "1e+" are refused.
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        ++i;
        plain += 'e';
        if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
            plain += char(text.at(i).unicode());
            ++i;
        }
        if (digits() == 0)
            return false;
    }
    while (i < n && isBlank(text.at(i)))
        ++i;
    // Anything left over refuses the whole text: for "1.234,5" the scan stops at the comma after
    // "1.234".
    if (i != n)
        return false;

    long double parsed = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    // An out-of-range value fails here, and value is left untouched on every failure.
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size())
        return false;
    value = parsed;
    return true;
}

} // namespace

bool TryStrToFloat(const QString &text, long double &value)
{
    const QChar separator = DecimalSeparator();
    return parseFloat(text, value, [separator](QChar c) { return c == separator; });
}

bool TryStrToFloatAnySeparator(const QString &text, long double &value)
{
    return parseFloat(text, value, [](QChar c) { return c == u',' || c == u'.'; });
}

long double StrToFloat(const QString &text)
{
    long double value = 0;
    if (!TryStrToFloat(text, value))
        throw EConvertError(FormatMessage("'%s' is not a valid floating point value", text));
    return value;
}

bool TryStrToInt(const QString &input, qint32 &value)
{
    QString text = input;
    // Only the text before the first NUL character is read.
    const int nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);

    const int n = text.size();
    int i = 0;
    while (i < n && isBlank(text.at(i)))
        ++i;

    auto hexDigit = [](QChar c) -> int {
        if (c >= u'0' && c <= u'9')
            return c.unicode() - u'0';
        if (c >= u'a' && c <= u'f')
            return c.unicode() - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c.unicode() - u'A' + 10;
        return -1;
    };

    // "0x1F" has a two-character prefix; "$1F", "x1F" and "X1F" have a one-character prefix. The
    // hex form takes no sign and no trailing blanks.
    int prefix = 0;
    if (i + 1 < n && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X'))
        prefix = 2;
    else if (i < n && (text.at(i) == u'$' || text.at(i) == u'x' || text.at(i) == u'X'))
        prefix = 1;

    if (prefix > 0) {
        i += prefix;
        // A prefix with no digits after it, such as "0x", is refused.
        if (i >= n)
            return false;
        quint64 result = 0;
        for (; i < n; ++i) {
            const int d = hexDigit(text.at(i));
            if (d < 0)
                return false;
            result = result * 16 + quint64(d);
            // The check after each digit keeps result below 36 bits. "FFFFFFFF" passes and is
            // reinterpreted as -1; "0x80000000" reads as -2147483648.
            if (result > 0xFFFFFFFFull)
                return false;
        }
        value = qint32(quint32(result));
        return true;
    }

    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // A sign alone, such as "-", is refused. The loop below also refuses trailing blanks.
    if (i >= n)
        return false;
    qint64 result = 0;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            return false;
        result = result * 10 + (c.unicode() - u'0');
        // The limit is one above INT32_MAX, so "-2147483648" fits, while "2147483648" is caught
        // after the sign is applied.
        if (result > 2147483648LL)
            return false;
    }
    if (negative)
        result = -result;
    if (result > 2147483647LL)
        return false;
    value = qint32(result);
    return true;
}

qint32 StrToInt(const QString &text)
{
    qint32 value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(FormatMessage("'%s' is not a valid integer value", text));
    return value;
}

long double ScaleRaw(qint32 raw, double scale)
{
    // The product is narrowed to double before ceil rounds toward positive infinity. For example,
    // 30 × 0.065536 × 100 = 196.608, which rounds up to 197 and shows 1.97; a raw value of -30
    // gives -196.608, which rounds to -196 and shows -1.96.
    const long double product = (static_cast<long double>(raw) * static_cast<long double>(scale)) * 100.0L;
    const double rounded = static_cast<double>(product);
    const double ceiling = std::ceil(rounded);
    return static_cast<long double>(ceiling) * 0.01L;
}

QString IntToStr(qint64 value)
{
    return QString::number(value);
}
