// The text-to-number conversions, in a locale with a decimal point and in one
// with a decimal comma, over any text.
//
// The first byte chooses the locale and how the rest becomes text (UTF-8,
// UTF-16, Latin-1 or Windows-1252), so that every character can occur.
//
// What must hold:
// - a text is accepted exactly when it has the documented form, with the
//   value that form stands for;
// - the throwing conversions fail with EConvertError and the documented
//   message, and with nothing else;
// - a number written by FloatToStr or IntToStr reads back to itself;
// - text that travels (TryStrToFloatAnySeparator) reads the same under any
//   locale: as the point locale reads it with its one comma made a point.

#include "Conversions.h"
#include "Exceptions.h"
#include "FuzzCheck.h"
#include "Win1252.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

locale_t cLocale = nullptr;

const QRegularExpression &floatForm(QChar separator)
{
    // Blanks, an optional sign, digits, optionally the separator and digits,
    // optionally an exponent, blanks.
    static const QRegularExpression point(QRegularExpression::anchoredPattern(
        QStringLiteral("[ \\t]*([+-]?)([0-9]+)(?:\\.([0-9]+))?(?:[eE]([+-]?[0-9]+))?[ \\t]*")));
    static const QRegularExpression comma(QRegularExpression::anchoredPattern(
        QStringLiteral("[ \\t]*([+-]?)([0-9]+)(?:,([0-9]+))?(?:[eE]([+-]?[0-9]+))?[ \\t]*")));
    return separator == u',' ? comma : point;
}

void checkFloat(const QString &text, QChar separator)
{
    long double value = 0;
    const bool accepted = TryStrToFloat(text, value);

    const QRegularExpressionMatch match = floatForm(separator).match(text);
    if (!match.hasMatch()) {
        FUZZ_CHECK(!accepted, QStringLiteral("accepted \"%1\"").arg(Escaped(text)));
    } else {
        QByteArray plain = (match.captured(1) + match.captured(2)).toLatin1();
        if (match.hasCaptured(3) && !match.captured(3).isEmpty())
            plain += '.' + match.captured(3).toLatin1();
        if (match.hasCaptured(4) && !match.captured(4).isEmpty())
            plain += 'e' + match.captured(4).toLatin1();
        errno = 0;
        char *end = nullptr;
        const long double reference = strtold_l(plain.constData(), &end, cLocale);
        const bool outOfRange = errno == ERANGE;
        FUZZ_CHECK(end == plain.constData() + plain.size());
        // Beyond the range of the type a text may be refused; within it, it
        // must be taken, and with the nearest value.
        if (!outOfRange)
            FUZZ_CHECK(accepted, QStringLiteral("refused \"%1\"").arg(Escaped(text)));
        if (accepted) {
            FUZZ_CHECK(std::isfinite(value));
            FUZZ_CHECK(value == reference || (std::isnan(value) && std::isnan(reference)),
                       QStringLiteral("\"%1\"").arg(Escaped(text)));
        }
    }

    try {
        const long double thrown = StrToFloat(text);
        FUZZ_CHECK(accepted && (thrown == value || std::isnan(thrown)));
    } catch (const EConvertError &error) {
        FUZZ_CHECK(!accepted);
        FUZZ_CHECK(error.Message() == QStringLiteral("'") + text + QStringLiteral("' is not a valid floating point value"));
    } catch (...) {
        FUZZ_CHECK(false, QStringLiteral("StrToFloat threw something else"));
    }
}

void checkAnySeparator(const QString &text)
{
    long double value = 0;
    const bool accepted = TryStrToFloatAnySeparator(text, value);
    const bool hasComma = text.contains(u',');
    const bool hasPoint = text.contains(u'.');
    if (hasComma && hasPoint) {
        FUZZ_CHECK(!accepted, QStringLiteral("accepted \"%1\"").arg(Escaped(text)));
        return;
    }
    // The same text with a point where its comma was, read with a point.
    QString pointed = text;
    pointed.replace(u',', u'.');
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    long double reference = 0;
    const bool referenceAccepted = TryStrToFloat(pointed, reference);
    QLocale::setDefault(before);
    FUZZ_CHECK(accepted == referenceAccepted, QStringLiteral("\"%1\"").arg(Escaped(text)));
    if (accepted)
        FUZZ_CHECK(value == reference || (std::isnan(value) && std::isnan(reference)), Escaped(text));
}

// Decimal digits after stripping leading zeros, compared as numbers without
// any fixed-width arithmetic.
int compareDigits(QString a, QString b)
{
    while (a.size() > 1 && a.front() == u'0')
        a.remove(0, 1);
    while (b.size() > 1 && b.front() == u'0')
        b.remove(0, 1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

void checkInt(const QString &input)
{
    qint32 value = 0;
    const bool accepted = TryStrToInt(input, value);

    // A NUL ends the text; blanks may lead, nothing may trail.
    QString text = input;
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        text.truncate(nul);
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("[ \\t]*(?:(?:0[xX]|\\$|[xX])([0-9A-Fa-f]+)|([+-]?)([0-9]+))")));
    const QRegularExpressionMatch match = form.match(text);
    bool expectOk = false;
    qint64 expected = 0;
    if (match.hasMatch() && match.hasCaptured(1) && !match.captured(1).isEmpty()) {
        QString digits = match.captured(1);
        while (digits.size() > 1 && digits.front() == u'0')
            digits.remove(0, 1);
        if (digits.size() <= 8) {
            expectOk = true;
            expected = qint32(digits.toUInt(nullptr, 16));
        }
    } else if (match.hasMatch()) {
        const bool negative = match.captured(2) == u"-";
        const QString digits = match.captured(3);
        if (compareDigits(digits, negative ? QStringLiteral("2147483648") : QStringLiteral("2147483647")) <= 0) {
            expectOk = true;
            QString trimmed = digits;
            while (trimmed.size() > 1 && trimmed.front() == u'0')
                trimmed.remove(0, 1);
            expected = trimmed.toLongLong();
            if (negative)
                expected = -expected;
        }
    }
    FUZZ_CHECK(accepted == expectOk, QStringLiteral("\"%1\"").arg(Escaped(input)));
    if (accepted)
        FUZZ_CHECK(value == expected, QStringLiteral("\"%1\" gave %2").arg(Escaped(input)).arg(value));

    try {
        const qint32 thrown = StrToInt(input);
        FUZZ_CHECK(accepted && thrown == value);
    } catch (const EConvertError &error) {
        FUZZ_CHECK(!accepted);
        FUZZ_CHECK(error.Message() == QStringLiteral("'") + input + QStringLiteral("' is not a valid integer value"));
    } catch (...) {
        FUZZ_CHECK(false, QStringLiteral("StrToInt threw something else"));
    }
}

// FloatToStr: at most 15 significant digits, the locale's separator and no
// other, no grouping; reads back to within the 15 digits.
void checkFloatToStr(double number, QChar separator)
{
    if (!std::isfinite(number))
        return;
    const QString text = FloatToStr(number);
    const QChar other = separator == u',' ? u'.' : u',';
    FUZZ_CHECK(!text.contains(other) && text.count(separator) <= 1, text);
    QString mantissa = text.section(u'E', 0, 0);
    mantissa.remove(u'-').remove(separator);
    while (mantissa.startsWith(u'0'))
        mantissa.remove(0, 1);
    FUZZ_CHECK(mantissa.size() <= 15, text);
    long double back = 0;
    FUZZ_CHECK(TryStrToFloat(text, back), text);
    const long double error = std::fabs(back - static_cast<long double>(number));
    FUZZ_CHECK(error <= std::fabs(static_cast<long double>(number)) * 1e-14L || error <= 4.9e-324L,
               QStringLiteral("%1 from %2").arg(text).arg(number, 0, 'g', 17));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz_conversions";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    static const QLocale swedish(QStringLiteral("sv_SE"));
    QLocale::setDefault((mode & 1) ? swedish : QLocale::c());
    const QChar separator = (mode & 1) ? u',' : u'.';

    QString text;
    switch ((mode >> 1) & 3) {
    case 0:
        text = QString::fromUtf8(bytes);
        break;
    case 1:
        text = QString(bytes.size() / 2, Qt::Uninitialized);
        std::memcpy(text.data(), bytes.constData(), size_t(text.size()) * sizeof(QChar));
        break;
    case 2:
        text = QString::fromLatin1(bytes);
        break;
    default:
        text = FromWin1252(bytes);
        break;
    }

    checkFloat(text, separator);
    checkAnySeparator(text);
    checkInt(text);

    long double parsed = 0;
    if (TryStrToFloat(text, parsed))
        checkFloatToStr(double(parsed), separator);
    if (bytes.size() >= 8) {
        double raw;
        std::memcpy(&raw, bytes.constData(), sizeof raw);
        checkFloatToStr(raw, separator);
    }
    qint32 n = 0;
    if (bytes.size() >= 4) {
        std::memcpy(&n, bytes.constData(), sizeof n);
        qint32 back = 0;
        FUZZ_CHECK(TryStrToInt(IntToStr(n), back) && back == n, IntToStr(n));
    }
    return 0;
}
