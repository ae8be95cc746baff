/*
 * Checks the program's text and number conversions: a Windows-1252 codec both ways, float
 * formatting and parsing that follow the default locale, parsing that accepts either decimal mark,
 * and integer parsing with hex prefixes. Locale tests set the default QLocale per row, and cleanup
 * sets it back to C after each, so no row's locale leaks into the next. Each Try function must
 * agree with its throwing form, which raises EConvertError on any text the Try form refuses.
 */
#include "Conversions.h"
#include "Exceptions.h"
#include "Win1252.h"

#include <QStringDecoder>

#include <QLocale>
#include <QtTest>

class TestConversions : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function, restoring C so a Swedish default from one row cannot change
    // a later test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Every byte decodes as the system's own Windows-1252 codec decodes it
    // (where this Qt has one) and encodes back to itself; the letters the
    // program's texts use come out right.
    void win1252FullRange()
    {
        // Every byte 0 to 255 once, so the round trip covers the whole table.
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all += char(b);
        const QString text = FromWin1252(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(ToWin1252(text), all);
        // Compared with Qt's decoder only when this Qt build provides one; the fixed checks below
        // run either way.
        QStringDecoder system("windows-1252");
        if (system.isValid())
            QCOMPARE(text, QString(system(all)));
        QCOMPARE(FromWin1252("\xE4\xE5\xF6\xC4\xC5\xD6\xB0\x80"), QStringLiteral("äåöÄÅÖ°€"));
        // The literal is split after \xB0 so the following C is not read as another hex digit.
        QCOMPARE(ToWin1252(QStringLiteral("Förregling 70 °C €")), QByteArray("F\xF6rregling 70 \xB0" "C \x80"));
        // What Windows-1252 cannot hold becomes a question mark, one per character.
        QCOMPARE(ToWin1252(QStringLiteral("a\u0100\u4E2D\u2400b")), QByteArray("a???b"));
        // The C1 controls are not Windows-1252: U+0080 saved as 0x80 would read back as €.
        QCOMPARE(ToWin1252(QStringLiteral("\u0080\u009F")), QByteArray("??"));
    }

    void floatToStr_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const QString sv = QStringLiteral("sv_SE");
        const QString c = QStringLiteral("C");
        // In sv_SE the mark is a comma and no thousands grouping is added; integral values print
        // with no decimals.
        QTest::newRow("sv negative no grouping") << sv << -2147.48 << "-2147,48";
        QTest::newRow("sv fraction") << sv << 1.97 << "1,97";
        QTest::newRow("sv integer") << sv << 1024.0 << "1024";
        QTest::newRow("sv zero") << sv << 0.0 << "0";
        QTest::newRow("C fraction") << c << 1.97 << "1.97";
        QTest::newRow("C negative") << c << -0.06 << "-0.06";
        // At most 15 significant digits; very large and very small values switch to E notation
        // with no plus sign or leading zeros in the exponent.
        QTest::newRow("15 digits") << c << 1.0 / 3.0 << "0.333333333333333";
        QTest::newRow("large") << c << 1e20 << "1E20";
        QTest::newRow("small") << c << 0.00001 << "1E-5";
    }
    void floatToStr()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        // FloatToStr must follow the default locale set here.
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(FloatToStr(value), text);
    }

    void strToFloat_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        const QString sv = QStringLiteral("sv_SE");
        const QString c = QStringLiteral("C");
        // Only the locale's own mark is taken; blanks at either end, a sign and an exponent in
        // either case are allowed, while grouping, trailing text, an exponent without digits and a
        // mark without decimals are refused.
        QTest::newRow("sv comma") << sv << "2,5" << true << 2.5;
        QTest::newRow("sv point refused") << sv << "2.5" << false << 0.0;
        QTest::newRow("C point") << c << "2.5" << true << 2.5;
        QTest::newRow("C comma refused") << c << "2,5" << false << 0.0;
        QTest::newRow("blanks and sign") << c << "  -10 " << true << -10.0;
        QTest::newRow("plus") << c << "+7" << true << 7.0;
        QTest::newRow("exponent") << sv << "1,5E2" << true << 150.0;
        QTest::newRow("negative exponent") << c << "25e-1" << true << 2.5;
        QTest::newRow("placeholder") << c << "***" << false << 0.0;
        QTest::newRow("empty") << c << "" << false << 0.0;
        QTest::newRow("grouping refused") << sv << "1 000" << false << 0.0;
        QTest::newRow("trailing text") << c << "10s" << false << 0.0;
        QTest::newRow("bare exponent") << c << "1e" << false << 0.0;
        QTest::newRow("separator without digits") << sv << "2," << false << 0.0;
        QTest::newRow("tab is a blank") << sv << "\t2,5\t" << true << 2.5;
    }
    void strToFloat()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        QLocale::setDefault(QLocale(locale));
        // Parsed into long double and compared after narrowing to double.
        long double parsed = 0;
        QCOMPARE(TryStrToFloat(text, parsed), ok);
        if (ok) {
            QCOMPARE(double(parsed), value);
            QCOMPARE(double(StrToFloat(text)), value);
        } else {
            try {
                StrToFloat(text);
                QFAIL("no conversion error");
            } catch (const EConvertError &error) {
                // The refusal message quotes the text as given.
                QCOMPARE(error.Message(), QStringLiteral("'%1' is not a valid floating point value").arg(text));
            }
        }
    }

    // Text that travels between computers: the same number under any locale.
    void strToFloatAnySeparator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("comma") << "2,5" << true << 2.5;
        QTest::newRow("point") << "2.5" << true << 2.5;
        QTest::newRow("comma and exponent") << "1,5E2" << true << 150.0;
        QTest::newRow("blanks and sign") << " -0.25 " << true << -0.25;
        // Only one mark with digits on both sides is accepted; a second separator of either kind
        // counts as grouping and is refused.
        QTest::newRow("two commas") << "2,5,0" << false << 0.0;
        QTest::newRow("grouping and comma") << "1.234,5" << false << 0.0;
        QTest::newRow("grouping and point") << "1,234.5" << false << 0.0;
        QTest::newRow("grouping blank") << "1 234" << false << 0.0;
        QTest::newRow("mark without decimals") << "2," << false << 0.0;
        QTest::newRow("mark without units") << ".5" << false << 0.0;
    }
    void strToFloatAnySeparator()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // Each row is checked under three locales and must give the same result under all of them.
        for (const char *locale : {"sv_SE", "en_US", "C"}) {
            QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
            // -1 marks the output as untouched; on refusal it must still hold -1.
            long double parsed = -1;
            QCOMPARE(TryStrToFloatAnySeparator(text, parsed), ok);
            QCOMPARE(double(parsed), ok ? value : -1.0);
        }
    }

    void strToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        // Prefixes 0x, 0X, $, x and X all mean hex, and a leading zero does not mean octal.
        QTest::newRow("0x") << "0x1F" << true << 31;
        QTest::newRow("0X") << "0X1f" << true << 31;
        QTest::newRow("dollar") << "$1F" << true << 31;
        QTest::newRow("x") << "x1F" << true << 31;
        QTest::newRow("X") << "X1F" << true << 31;
        QTest::newRow("not octal") << "007" << true << 7;
        QTest::newRow("negative") << "-5" << true << -5;
        QTest::newRow("leading blanks") << "  42" << true << 42;
        // Hex covers the full 32 bits and wraps into negatives, so 0xFFFFFFFF gives -1, while
        // decimal must stay within int range.
        QTest::newRow("high bit") << "0x80000000" << true << int(0x80000000u);
        QTest::newRow("all ones") << "0xFFFFFFFF" << true << -1;
        QTest::newRow("over 32 bits") << "0x100000000" << false << 0;
        QTest::newRow("int max") << "2147483647" << true << 2147483647;
        QTest::newRow("int min") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("over int max") << "2147483648" << false << 0;
        QTest::newRow("decimal point") << "3.5" << false << 0;
        QTest::newRow("trailing") << "12a" << false << 0;
        // Leading blanks are skipped but trailing ones are not, and a sign is not allowed together
        // with hex.
        QTest::newRow("trailing blank") << "12 " << false << 0;
        QTest::newRow("signed hex") << "-0x5" << false << 0;
        QTest::newRow("prefix only") << "0x" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        // A NUL character ends the text, so what follows it is ignored.
        QTest::newRow("nul ends text") << QStringLiteral("0x1F") + QChar(0) + QStringLiteral("zz") << true << 31;
    }
    void strToInt()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        qint32 parsed = 0;
        QCOMPARE(TryStrToInt(text, parsed), ok);
        // On refusal the throwing form must raise EConvertError for the same text.
        if (ok)
            QCOMPARE(parsed, value);
        else
            QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt(text));
    }
};

QTEST_GUILESS_MAIN(TestConversions)
#include "tst_conversions.moc"
