/*
 * Tests the parameter-file import, its messages, the key suggestions, the value conversions and
 * the line-preserving document editor. Most tests turn bytes into a TParameterFileResult, either
 * by writing a file into the shared temporary directory and calling ReadParameterFile or by
 * handing the bytes to CheckParameterText. They then compare its Refusal, Values, Problems,
 * UnknownKeys and Conflicts, usually as Swedish text through the describe helpers or each item's
 * Describe. Tests that switch the default locale rely on cleanup to put C back after every test
 * function and every data row. Each data-driven test is a pair: an "_data" slot that adds rows and
 * a slot of the same name that runs once per row.
 */
#include "Conversions.h"
#include "KeySuggestion.h"
#include "ParameterDocument.h"
#include "ParameterFile.h"
#include "ParameterMessages.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// Swedish writes a decimal comma and C a decimal point. Many rows are run under both to show that
// a file reads the same under either locale, while the ranges in the messages follow the locale,
// such as 4294,9 against 4294.9.
const QString sv = QStringLiteral("sv_SE");
const QString c = QStringLiteral("C");

// "Key=title=value" for each entry, to compare whole results at once.
QStringList describe(const QList<TParameterValue> &values)
{
    QStringList out;
    for (const TParameterValue &v : values)
        out << QStringLiteral("%1=%2=%3").arg(v.Key, v.PointTitle).arg(v.Value);
    return out;
}

// Problems are compared through their own Describe text, so a test pins the exact line the user is
// shown, quoting and hint included.
QStringList describe(const QList<TParameterProblem> &problems)
{
    QStringList out;
    for (const TParameterProblem &p : problems)
        out << p.Describe();
    return out;
}

} // namespace

// QTest runs initTestCase before every other private slot, even though keyOfPoint is declared
// above it. It runs cleanup after each test function and after each data row.
class TestParameterFile : public QObject
{
    Q_OBJECT

private:
    // One directory serves the whole run and is removed with the test object. Files from earlier
    // tests stay in it until then, under the names each test chose.
    QTemporaryDir dir_;

    // Writes the lines as Windows-1252 text with CR LF line ends.
    QString write(const QByteArray &text, const QString &name = QStringLiteral("param.Txt"))
    {
        QByteArray bytes = text;
        // Test texts are written with LF only. This turns each LF into CR LF, and it inserts a CR
        // before every LF in binary content too.
        bytes.replace("\n", "\r\n");
        // The returned string is used as the path handed to ReadParameterFile.
        return WriteTestFile(dir_.filePath(name), bytes);
    }

private slots:
    // A point is found by its title, not by its key: most titles are not keys.
    void keyOfPoint()
    {
        // A table without the key fails this check, not the whole program.
        const auto keyOf = [](const QString &title) {
            // ParameterKeyOf looks up a point title and gives a pointer into the key table, or
            // null when no key has that title.
            const TParameterKey *key = ParameterKeyOf(title);
            return key ? key->Key.toString() : QStringLiteral("(ingen)");
        };
        // Titles lead to keys: "EETempSet" to TempSet, "T6" to Periodtid, "K-Värde Täljare" to PT.
        // A key name such as "TempSet" is not itself a title, and "Version" is neither a title nor
        // a key.
        QCOMPARE(keyOf(QStringLiteral("EETempSet")), QStringLiteral("TempSet"));
        QCOMPARE(keyOf(QStringLiteral("T6")), QStringLiteral("Periodtid"));
        QCOMPARE(keyOf(QStringLiteral("K-Värde Täljare")), QStringLiteral("PT"));
        QCOMPARE(keyOf(QStringLiteral("TempSet")), QStringLiteral("(ingen)"));
        QCOMPARE(keyOf(QStringLiteral("Version")), QStringLiteral("(ingen)"));
    }

    // Every test that writes a file needs this directory, so the run stops here if it could not be
    // made.
    void initTestCase() { QVERIFY(dir_.isValid()); }
    // Tests that never set a locale therefore always run in C, whatever the test before them
    // chose.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void workedExample()
    {
        // The Swedish locale makes the refusal message show its range with a decimal comma.
        QLocale::setDefault(QLocale(sv));
        const QByteArray example = "[Parametrar]\n"
                                   "T1=10\n"
                                   "Periodtid=2,5\n"
                                   "T2=2.5\n"
                                   "TempSet=70\n"
                                   "PT=3\n"
                                   "LarmMask=0x3F\n"
                                   "MaxTid=\n";
        // An empty value is refused, and says why; a decimal point is a
        // decimal point on a Swedish computer too.
        const TParameterFileResult refused = ReadParameterFile(write(example));
        // One bad line refuses the whole file. Refusal is BadValues and no value is kept, so
        // nothing is sent in part.
        QCOMPARE(refused.Refusal, TFileRefusal::BadValues);
        QVERIFY(refused.Values.isEmpty());
        // MaxTid is a 0–65535 integer key. An empty value gets the "värdet saknas" hint with the
        // range in parentheses.
        QCOMPARE(describe(refused.Problems),
                 QStringList({QStringLiteral("MaxTid = \"\": värdet saknas (måste vara ett heltal mellan 0 och 65535)")}));

        QByteArray fixed = example;
        // Only the empty line is dropped. The rest must now be accepted, which shows that T2=2.5
        // with a point under Swedish and the hexadecimal 0x3F were valid all along.
        fixed.replace("MaxTid=\n", "");
        const TParameterFileResult accepted = ReadParameterFile(write(fixed));
        QVERIFY(accepted.Ok());
        // An accepted file gives an empty message.
        QCOMPARE(ParameterFileMessage(accepted), QString());
        // Values come in key-table order, not file order: T2 precedes Periodtid although the file
        // names Periodtid first. Time keys are truncated to units of 0.065536 s. T1=10 gives
        // 10/0.065536 = 152.59, so 152, and 2,5 and 2.5 both give 38.15, so 38. 0x3F gives 63, and
        // each entry carries the point's title, such as T6 for Periodtid.
        QCOMPARE(describe(accepted.Values),
                 QStringList({QStringLiteral("T1=T1=152"), QStringLiteral("T2=T2=38"), QStringLiteral("Periodtid=T6=38"),
                              QStringLiteral("TempSet=EETempSet=70"), QStringLiteral("PT=K-Värde Täljare=3"),
                              QStringLiteral("LarmMask=LarmMask=63")}));
    }

    // Every key in a shuffled order and in other letter case, with values that
    // tell the keys apart: the result follows the key table, point by point.
    void allKeysInTableOrder()
    {
        // The section header is in capitals and the keys mostly in lower case. The output still
        // spells each key as the table does, for example N_FelInnanLarm.
        QLocale::setDefault(QLocale(sv));
        const QByteArray text = "[PARAMETRAR]\n"
                                "maxtid=24\nLARMTEMP=23\nlarmmask=22\nintegrator=21\npn=20\npt=19\n"
                                "tempset=18\ndriftgrans=17\ndrifttid=16\npulskvotmin=15\npulskvotmax=14\n"
                                "n_felinnanlarm=13\nreduceringsprocent=12\n"
                                "REDUCERINGSTID=11\nvtill=10\nvmax=9\nt8=8\nt7=7\nperiodtid=6\n"
                                "t4=5\nt3=4\nt2b=3\nt2=2\nt1=1\n";
        // Each value equals the key's place in the file counted from the bottom, so a swapped key
        // would show at once.
        const TParameterFileResult result = ReadParameterFile(write(text));
        QVERIFY(result.Ok());
        // Time keys are truncated to units of 0.065536 s: t1=1 gives 15.26, so 15; periodtid=6
        // gives 91.55, so 91; reduceringstid=11 gives 167.85, so 167. Integer keys such as
        // Reduceringsprocent=12 pass through as written.
        QCOMPARE(describe(result.Values),
                 QStringList({
                     QStringLiteral("T1=T1=15"),
                     QStringLiteral("T2=T2=30"),
                     QStringLiteral("T2B=T2B=45"),
                     QStringLiteral("T3=T3=61"),
                     QStringLiteral("T4=T4=76"),
                     QStringLiteral("Periodtid=T6=91"),
                     QStringLiteral("T7=T7=106"),
                     QStringLiteral("T8=T8=122"),
                     QStringLiteral("VMax=VMax=137"),
                     QStringLiteral("VTill=VTill=152"),
                     QStringLiteral("Reduceringstid=EEReduceringstid=167"),
                     QStringLiteral("Reduceringsprocent=EEReduceringsprocent=12"),
                     QStringLiteral("N_FelInnanLarm=EEN_FelInnanLarm=13"),
                     QStringLiteral("PulsKvotMax=EEPulsKvotMax=14"),
                     QStringLiteral("PulsKvotMin=EEPulsKvotMin=15"),
                     QStringLiteral("DriftTid=EEDriftTid=16"),
                     QStringLiteral("DriftGrans=EEDriftGrans=17"),
                     QStringLiteral("TempSet=EETempSet=18"),
                     QStringLiteral("PT=K-Värde Täljare=19"),
                     QStringLiteral("PN=K-Värde Nämnare=20"),
                     QStringLiteral("Integrator=Integrator=21"),
                     QStringLiteral("LarmMask=LarmMask=22"),
                     QStringLiteral("LarmTemp=EELarmTemp=23"),
                     QStringLiteral("MaxTid=EEMaxtid=24"),
                 }));
    }

    // An empty value is no value: the file names the key but says nothing.
    void emptyValuesRefused()
    {
        // Builds a section that names every key of the table with nothing after it.
        QByteArray text = "[Parametrar]\n";
        for (const TParameterKey &key : ParameterKeys())
            text += key.Key.toLatin1() + (key.Key == u"T1" ? "=\"\"\n" : "=\n");
        const TParameterFileResult result = ReadParameterFile(write(text));
        QCOMPARE(result.Refusal, TFileRefusal::BadValues);
        QVERIFY(result.Values.isEmpty());
        // There is one problem per key, none merged or dropped, and each carries the same "värdet
        // saknas" hint.
        QCOMPARE(result.Problems.size(), KeyCount);
        for (const TParameterProblem &problem : result.Problems)
            QCOMPARE(problem.Hint, QStringLiteral("värdet saknas"));
    }

    void oneValue_data()
    {
        // A row's range and hint are the expected texts of the refusal. The range follows the
        // row's locale, and the hint is empty for refusals that give none.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("value"); // -1: refused
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("hint");
        // The top of the time range is 65535 units × 0.065536 s = 4294.90176 s, shown to one
        // decimal in the locale's mark.
        const QString time = QStringLiteral("ett tal i sekunder mellan 0 och 4294,9");
        const QString timeC = QStringLiteral("ett tal i sekunder mellan 0 och 4294.9");
        const QString byte = QStringLiteral("ett heltal mellan 0 och 255");
        const QString word = QStringLiteral("ett heltal mellan 0 och 65535");

        // 10 s is 152.59 units, truncated to 152, under either locale.
        QTest::newRow("sv 10 s") << sv << QByteArray("T1=10") << 152 << time << QString();
        QTest::newRow("C 10 s") << c << QByteArray("T1=10") << 152 << timeC << QString();
        // 73.728 s is exactly 1125 × 0.065536, yet the reading's truncation yields 1124.
        // roundTripEveryRawValue depends on the same effect.
        QTest::newRow("sv 73,728 s one unit low") << sv << QByteArray("T1=73,728") << 1124 << time << QString();
        QTest::newRow("C 73.728 s one unit low") << c << QByteArray("T1=73.728") << 1124 << timeC << QString();
        QTest::newRow("sv 2,5 s") << sv << QByteArray("Periodtid=2,5") << 38 << time << QString();
        QTest::newRow("C 2.5 s") << c << QByteArray("Periodtid=2.5") << 38 << timeC << QString();
        // 1E2 is 100 s, which is 1525.88 units, truncated to 1525.
        QTest::newRow("exponent") << sv << QByteArray("VMax=1E2") << 1525 << time << QString();
        QTest::newRow("zero") << sv << QByteArray("T3=0") << 0 << time << QString();
        // Quotes and the blanks inside them are stripped before the number is read.
        QTest::newRow("quoted time") << sv << QByteArray("T4=\" 2,5 \"") << 38 << time << QString();
        // Single quotes are accepted too, and '$' marks hexadecimal: $1F is 31.
        QTest::newRow("quoted hexadecimal") << sv << QByteArray("LarmMask='$1F'") << 31 << byte << QString();
        // Leading zeros are accepted in an integer.
        QTest::newRow("not octal") << sv << QByteArray("PN=007") << 7 << byte << QString();
        // 4294,9 is 65534.97 units, truncated to 65534. The top shown in the range is therefore
        // one unit below the real top, which needs 4294,967 (65535.99, truncated to 65535).
        QTest::newRow("largest time shown") << sv << QByteArray("T7=4294,9") << 65534 << time << QString();
        QTest::newRow("largest time") << sv << QByteArray("T7=4294,967") << 65535 << time << QString();
        // These rows are the largest value of each integer type; 0xFFFF is 65535.
        QTest::newRow("sByte top") << sv << QByteArray("LarmMask=255") << 255 << byte << QString();
        QTest::newRow("sWord top") << sv << QByteArray("Integrator=0xFFFF") << 65535 << word << QString();

        const QString missing = QStringLiteral("värdet saknas");
        // An empty value, whether nothing or '' , is refused for time and integer keys alike, with
        // the range and the "värdet saknas" hint.
        QTest::newRow("empty time") << sv << QByteArray("T2B=") << -1 << time << missing;
        QTest::newRow("empty DriftTid") << sv << QByteArray("DriftTid=") << -1 << word << missing;
        QTest::newRow("empty quotes") << sv << QByteArray("MaxTid=''") << -1 << word << missing;
        // A file reads the same on every computer: either decimal mark, but
        // one at most, and no grouping of digits.
        QTest::newRow("sv point") << sv << QByteArray("T2=2.5") << 38 << time << QString();
        QTest::newRow("C comma") << c << QByteArray("T2=2,5") << 38 << timeC << QString();
        QTest::newRow("en point") << QStringLiteral("en_US") << QByteArray("T2=2.5") << 38 << timeC << QString();
        // Under en_US, "1,234" is still 1.234 s and never 1234: 1.234/0.065536 = 18.83, truncated
        // to 18.
        QTest::newRow("en comma, not grouping")
            << QStringLiteral("en_US") << QByteArray("T2=1,234") << 18 << timeC << QString();
        // 1,5E2 is 150 s, which is 2288.82 units, truncated to 2288.
        QTest::newRow("C comma and exponent") << c << QByteArray("VMax=1,5E2") << 2288 << timeC << QString();
        const QString marks =
            QStringLiteral("skriv tiden utan tusentalsavgränsare och med högst ett decimaltecken, komma eller punkt");
        // A thousands separator of any kind, or a second decimal mark, is refused with the hint
        // that explains both rules.
        QTest::newRow("sv grouped and comma") << sv << QByteArray("T7=1.234,5") << -1 << time << marks;
        QTest::newRow("en grouped and point") << QStringLiteral("en_US") << QByteArray("T7=1,234.5") << -1 << timeC
                                              << marks;
        QTest::newRow("two commas") << sv << QByteArray("T7=2,5,0") << -1 << time << marks;
        QTest::newRow("grouped with a blank") << sv << QByteArray("T7=1 234") << -1 << time << marks;
        // The literal is split so that the hex escape \xA0 does not swallow the digits after it.
        // In Windows-1252 that byte is a no-break space.
        QTest::newRow("grouped with a no-break space") << sv << QByteArray("T7=1\xA0" "234") << -1 << time << marks;
        QTest::newRow("grouped with an apostrophe") << c << QByteArray("T7=1'234") << -1 << timeC << marks;
        // These refusals carry no extra hint: only the range.
        QTest::newRow("unit after the number") << sv << QByteArray("T7=10 s") << -1 << time << QString();
        // A point is accepted as a decimal mark only between digits, not within arbitrary text.
        QTest::newRow("sv point in a word") << sv << QByteArray("T2=a.b") << -1 << time << QString();
        // A NUL would end a conversion early and leave "0" to be sent.
        QTest::newRow("NUL in an integer") << sv << QByteArray("LarmMask=0\0FF", 13) << -1 << byte << QString();
        // The split literal keeps "\0" and the digit 0 as two separate bytes rather than one octal
        // escape; 6 bytes in all.
        QTest::newRow("NUL in a time") << sv << QByteArray("T1=1\0" "0", 6) << -1 << time << QString();
        // Control characters are refused inside or next to a value, unlike blanks and tabs around
        // it, which row "blanks and tabs around" shows are trimmed.
        QTest::newRow("vertical tab after a value") << sv << QByteArray("TempSet=70\v") << -1 << word << QString();
        // The split keeps the escape byte and the digit 3 apart.
        QTest::newRow("escape before a value") << sv << QByteArray("PT=\x1b" "3") << -1 << byte << QString();
        QTest::newRow("tab inside a value") << sv << QByteArray("T3=1\t0") << -1 << time << QString();
        QTest::newRow("blanks and tabs around") << sv << QByteArray("T3=\t 10 \t") << 152 << time << QString();
        // 0xE5 is å in Windows-1252, so the value is a Swedish word.
        QTest::newRow("word for a time") << sv << QByteArray("T8=l\xE5ng") << -1 << time << QString();
        QTest::newRow("word for an integer") << sv << QByteArray("TempSet=varm") << -1 << word << QString();
        // A fraction for an integer key is refused with either decimal mark, not rounded.
        QTest::newRow("3.5 for an integer") << c << QByteArray("PT=3.5") << -1 << byte << QString();
        QTest::newRow("3,5 for an integer") << sv << QByteArray("PT=3,5") << -1 << byte << QString();
        // 5000 s is above the 4294.9 s top.
        QTest::newRow("5000 s") << sv << QByteArray("T1=5000") << -1 << time << QString();
        // 4294,968 s is just over 65536 units, one past the largest raw value.
        QTest::newRow("just above 65535 units") << sv << QByteArray("T7=4294,968") << -1 << time << QString();
        // 1e400 is beyond the largest double, and the value is refused rather than clamped to the
        // top.
        QTest::newRow("huge time") << c << QByteArray("T7=1e400") << -1 << timeC << QString();
        QTest::newRow("negative time") << sv << QByteArray("T1=-1") << -1 << time << QString();
        // -0,01 s is -0.15 units, which truncation toward zero would make 0. It is refused
        // instead.
        QTest::newRow("small negative time") << sv << QByteArray("VTill=-0,01") << -1 << time << QString();
        QTest::newRow("sByte 256") << sv << QByteArray("LarmMask=256") << -1 << byte << QString();
        QTest::newRow("sByte negative") << sv << QByteArray("Reduceringsprocent=-1") << -1 << byte << QString();
        QTest::newRow("sWord 65536") << sv << QByteArray("DriftTid=65536") << -1 << word << QString();
        // 0xFFFFFFFF is far above a word's range and is refused, not wrapped or cut to its low 16
        // bits.
        QTest::newRow("sWord from negative hex") << sv << QByteArray("LarmTemp=0xFFFFFFFF") << -1 << word << QString();
    }
    void oneValue()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, line);
        QFETCH(int, value);
        QFETCH(QString, range);
        QFETCH(QString, hint);
        QLocale::setDefault(QLocale(locale));
        // Each row is the only line of a minimal section, so at most one value or problem can
        // result.
        const TParameterFileResult result = ReadParameterFile(write("[Parametrar]\n" + line + "\n"));
        // The key is taken from the row's text up to '='. Every row spells its key as the table
        // does, so it can be compared with the result's key.
        const QString key = QString::fromLatin1(line.left(line.indexOf('=')));
        // An accepted row yields exactly one value. A refused row yields no values, one problem
        // and the BadValues refusal.
        if (value >= 0) {
            QVERIFY(result.Ok());
            QCOMPARE(result.Values.size(), 1);
            QCOMPARE(result.Values.at(0).Key, key);
            QCOMPARE(result.Values.at(0).Value, value);
        } else {
            QVERIFY(result.Values.isEmpty());
            QCOMPARE(result.Problems.size(), 1);
            const TParameterProblem &problem = result.Problems.at(0);
            QCOMPARE(result.Refusal, TFileRefusal::BadValues);
            QCOMPARE(problem.Key, key);
            QCOMPARE(problem.Range, range);
            QCOMPARE(problem.Hint, hint);
        }
    }

    void severalBadKeysInOneMessage_data()
    {
        QTest::addColumn<QString>("locale");
        // The separator column is the decimal mark the locale puts into the time range.
        QTest::addColumn<QString>("separator");
        QTest::newRow("sv") << sv << ",";
        QTest::newRow("C") << c << ".";
    }
    void severalBadKeysInOneMessage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, separator);
        QLocale::setDefault(QLocale(locale));
        // The lines come in this order: a byte out of range, a valid time, a word for an integer,
        // a negative time and an empty value.
        const TParameterFileResult result = ReadParameterFile(write("[Parametrar]\n"
                                                                    "LarmMask=300\n"
                                                                    "T1=10\n"
                                                                    "TempSet=varm\n"
                                                                    "T2=-5\n"
                                                                    "MaxTid=\n"));
        QVERIFY(!result.Ok());
        QVERIFY(result.Values.isEmpty());
        // Problems are listed in key-table order (T2, TempSet, LarmMask, MaxTid) rather than file
        // order. The valid T1 is left out. Only the empty value puts "måste vara" inside
        // parentheses after its hint.
        const QString expected =
            QStringLiteral("Parameterfilen innehåller felaktiga värden och har inte skickats:\n\n"
                           "T2 = \"-5\": måste vara ett tal i sekunder mellan 0 och 4294")
            + separator
            + QStringLiteral("9\n"
                             "TempSet = \"varm\": måste vara ett heltal mellan 0 och 65535\n"
                             "LarmMask = \"300\": måste vara ett heltal mellan 0 och 255\n"
                             "MaxTid = \"\": värdet saknas (måste vara ett heltal mellan 0 och 65535)");
        QCOMPARE(ParameterFileMessage(result), expected);
    }

    void fileDetails()
    {
        QLocale::setDefault(QLocale(sv));
        // Windows-1252 text elsewhere, keys only in another section, a
        // repeated key and a repeated section.
        const TParameterFileResult result = ReadParameterFile(write("; Tillverkare: V\xE4rmeteknik AB \xA9\n"
                                                                    "[Info]\n"
                                                                    "TempSet=99\n"
                                                                    "Namn=Panna \xF6vre v\xE5ning \x80\n"
                                                                    "[parametrar]\n"
                                                                    "T1=10\n"
                                                                    "T1=\"10\"\n"
                                                                    "[Info]\n"
                                                                    "PT=250\n"
                                                                    "[Parametrar]\n"
                                                                    "PT=4\n"
                                                                    "t1=10,0\n"));
        QVERIFY(result.Ok());
        // Only the two keys read inside the parameter section remain, in table order.
        QCOMPARE(describe(result.Values),
                 QStringList({QStringLiteral("T1=T1=152"), QStringLiteral("PT=K-Värde Täljare=4")}));
        // Names in other sections, such as Namn or TempSet under [Info], are never reported as
        // unknown.
        QVERIFY(result.UnknownKeys.isEmpty());
    }

    // Keys the table does not have, and keys given more than once: what the
    // file is taken to say.
    void keysAndRepeats_data()
    {
        QTest::addColumn<QByteArray>("section");
        // The refusal is stored as an int because the column holds an enum value, and the
        // comparison is done on ints.
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("unknown");
        QTest::addColumn<QStringList>("conflicts");
        const int none = int(TFileRefusal::None);
        // Misspelt keys do not refuse the file. They are listed in file order, each with its
        // nearest key, and the remaining values are still taken.
        QTest::newRow("misspelt keys")
            << QByteArray("T7=240\nTempSett=80\nLarmTmp=85\n") << none << QStringList{"T7=T7=3662"}
            << QStringList{"TempSett \u2013 menade du TempSet?", "LarmTmp \u2013 menade du LarmTemp?"} << QStringList();
        // Point titles used as keys are not accepted as values, even where they lead to a key.
        // They are only suggested.
        QTest::newRow("point titles for keys")
            << QByteArray("T6=2,5\nEETempSet=70\nTempSet=70\n") << none << QStringList{"TempSet=EETempSet=70"}
            << QStringList{"T6 \u2013 menade du Periodtid?", "EETempSet \u2013 menade du TempSet?"} << QStringList();
        // Names near no key are listed without a suggestion.
        QTest::newRow("nothing near") << QByteArray("T9=1\nKommentar=Panna 2\nT1=10\n") << none
                                      << QStringList{"T1=T1=152"} << QStringList{"T9", "Kommentar"} << QStringList();
        // An unknown key repeated in other letter case is named once, with its first spelling.
        QTest::newRow("an unknown key twice, named once")
            << QByteArray("Temp=1\nTEMP=2\nT1=10\n") << none << QStringList{"T1=T1=152"} << QStringList{"Temp"}
            << QStringList();
        // With nothing but unknown keys, nothing is read, and the refusal is NoParameters.
        QTest::newRow("unknown keys only")
            << QByteArray("TempSett=80\n") << int(TFileRefusal::NoParameters) << QStringList()
            << QStringList{"TempSett \u2013 menade du TempSet?"} << QStringList();
        // A repeat with the same value is no conflict, whatever its letter case, quotes or blanks
        // around '='.
        QTest::newRow("same value twice") << QByteArray("TempSet=72\ntempset = '72'\n") << none
                                          << QStringList{"TempSet=EETempSet=72"} << QStringList() << QStringList();
        // 2,5, 2.5 and 2.50 all come to 38 units, so they count as one value.
        QTest::newRow("same time with comma and point") << QByteArray("T1=2,5\nT1=2.5\nT1=2.50\n") << none
                                                        << QStringList{"T1=T1=38"} << QStringList() << QStringList();
        QTest::newRow("same value as hexadecimal") << QByteArray("LarmMask=63\nLarmMask=0x3F\n") << none
                                                   << QStringList{"LarmMask=LarmMask=63"} << QStringList()
                                                   << QStringList();
        // Different values refuse the whole file, which keeps even the valid T1 out of Values. The
        // conflict quotes each value as the file wrote it.
        QTest::newRow("different values") << QByteArray("TempSet=72\nT1=10\nTempSet=73\n")
                                          << int(TFileRefusal::Conflicts) << QStringList() << QStringList()
                                          << QStringList{"TempSet = \"72\" och \"73\""};
        // 10,01 s is 152.74 units, truncated to 152 like 10 s. Sameness is judged by raw value.
        QTest::newRow("times that truncate alike are the same")
            << QByteArray("T1=10\nT1=10,01\n") << none << QStringList{"T1=T1=152"} << QStringList() << QStringList();
        // 1,0 equals the earlier 1, so three values remain, listed as first seen, with their first
        // text.
        QTest::newRow("three values, one repeated")
            << QByteArray("T1=1\nT1=2\nT1=1,0\nT1=3\n") << int(TFileRefusal::Conflicts) << QStringList()
            << QStringList() << QStringList{"T1 = \"1\", \"2\" och \"3\""};
        // PT=250 under [Info] is ignored. The two [Parametrar] sections give PT both 4 and 5.
        QTest::newRow("different values in a repeated section")
            << QByteArray("PT=4\n[Info]\nPT=250\n[Parametrar]\nPT=5\n") << int(TFileRefusal::Conflicts)
            << QStringList() << QStringList() << QStringList{"PT = \"4\" och \"5\""};
        // A bad value repeated is a bad value once and no conflict.
        QTest::newRow("a bad value twice") << QByteArray("TempSet=varm\nTempSet=varm\n")
                                           << int(TFileRefusal::BadValues) << QStringList() << QStringList()
                                           << QStringList();
        // The bad value sets the refusal, but the conflict and the unknown key are still reported
        // beside it.
        QTest::newRow("a bad value and a good one")
            << QByteArray("TempSet=varm\nTempSet=70\nMaxtTid=5\n") << int(TFileRefusal::BadValues) << QStringList()
            << QStringList{"MaxtTid \u2013 menade du MaxTid?"} << QStringList{"TempSet = \"varm\" och \"70\""};
    }
    void keysAndRepeats()
    {
        QFETCH(QByteArray, section);
        QFETCH(int, refusal);
        QFETCH(QStringList, values);
        QFETCH(QStringList, unknown);
        QFETCH(QStringList, conflicts);
        QLocale::setDefault(QLocale(sv));
        // Every row is preceded by an [Info] section whose Namn line must not count as an unknown
        // key.
        const TParameterFileResult result = ReadParameterFile(write("[Info]\nNamn=Panna\n[Parametrar]\n" + section));
        QCOMPARE(int(result.Refusal), refusal);
        QCOMPARE(describe(result.Values), values);
        QStringList unknownSeen;
        for (const TUnknownKey &key : result.UnknownKeys)
            unknownSeen << key.Describe();
        QCOMPARE(unknownSeen, unknown);
        // For a few keys, UnknownKeysText is their descriptions joined by newlines.
        QCOMPARE(UnknownKeysText(result), unknown.join(u'\n'));
        QStringList conflictsSeen;
        for (const TParameterConflict &conflict : result.Conflicts)
            conflictsSeen << conflict.Describe();
        QCOMPARE(conflictsSeen, conflicts);
        // Whatever refuses the file is in its message, and so is every unknown key.
        const QString message = ParameterFileMessage(result);
        // The message is empty exactly when the file is accepted.
        QCOMPARE(message.isEmpty(), result.Ok());
        // Unknown keys must appear in the message only when the file is refused, because an
        // accepted file's message is empty even when its keys were misspelt.
        for (const QString &line : conflicts + (result.Ok() ? QStringList() : unknown))
            QVERIFY2(message.contains(line), qPrintable(message));
    }

    void messagesOfRepeatsAndUnknownKeys()
    {
        QLocale::setDefault(QLocale(sv));
        // A file with only a conflict gets its own heading in place of the bad-values heading.
        const TParameterFileResult repeated = ReadParameterFile(write("[Parametrar]\nTempSet=72\nTempSet=73\n"));
        QCOMPARE(ParameterFileMessage(repeated),
                 QStringLiteral("Parameterfilen anger samma nyckel flera gånger med olika värden och har inte "
                                "skickats:\n\nTempSet = \"72\" och \"73\""));
        const TParameterFileResult both =
            ReadParameterFile(write("[Parametrar]\nT1=-1\nPT=3\nPT=4\nLarmTmp=85\n"));
        // Bad values, then conflicts, then unknown keys, each later part with its own heading and
        // a blank line between the parts.
        QCOMPARE(ParameterFileMessage(both),
                 QStringLiteral("Parameterfilen innehåller felaktiga värden och har inte skickats:\n\n"
                                "T1 = \"-1\": måste vara ett tal i sekunder mellan 0 och 4294,9\n\n"
                                "Samma nyckel med olika värden:\nPT = \"3\" och \"4\"\n\n"
                                "Nycklar som Torvix inte känner till:\nLarmTmp \u2013 menade du LarmTemp?"));
        // However many there are, a message stays short enough to read.
        QByteArray many = "[Parametrar]\nT2=10\n";
        // This writes 25 unknown keys, and T1 takes n % 6 + 1 for n = 1 to 25: 2, 3, 4, 5, 6, 1
        // and again. That gives six distinct values, first seen in the order 2, 3, 4, 5, 6, 1.
        for (int n = 1; n <= 25; ++n)
            many += "Okand" + QByteArray::number(n) + "=1\nT1=" + QByteArray::number(n % 6 + 1) + "\n";
        const TParameterFileResult crowded = ReadParameterFile(write(many));
        QCOMPARE(crowded.UnknownKeys.size(), 25);
        const QStringList unknownLines = UnknownKeysText(crowded).split(u'\n');
        // 20 key lines plus the line counting the other 5 make 21.
        QCOMPARE(unknownLines.size(), 21);
        QCOMPARE(unknownLines.constLast(), QStringLiteral("och 5 nycklar till"));
        QCOMPARE(crowded.Conflicts.size(), 1);
        // Four values are quoted, and the other two, 6 and 1, are only counted.
        QCOMPARE(crowded.Conflicts.at(0).Describe(), QStringLiteral("T1 = \"2\", \"3\", \"4\", \"5\" och 2 värden till"));
        // As many values as a message lists: all of them, and no "more".
        const TParameterFileResult four = ReadParameterFile(write("[Parametrar]\nT1=1\nT1=2\nT1=3\nT1=4\n"));
        QCOMPARE(four.Conflicts.size(), 1);
        // With exactly four values all are quoted, joined by "och", and there is no count line.
        QCOMPARE(four.Conflicts.at(0).Describe(), QStringLiteral("T1 = \"1\", \"2\", \"3\" och \"4\""));

        const TParameterFileResult onlyUnknown = ReadParameterFile(write("[Parametrar]\nTempSett=80\n"));
        // The NoParameters message names the path, shows the shape of a valid file, lists the
        // unknown keys and closes with the line saying nothing was sent.
        QCOMPARE(ParameterFileMessage(onlyUnknown),
                 QStringLiteral("Inga parametrar hittades i filen:\n%1\n\nEn parameterfil har avsnittet [Parametrar] "
                                "med rader som T1=10 eller TempSet=70.\n\nNycklar som Torvix inte känner till:\n"
                                "TempSett \u2013 menade du TempSet?\n\nIngenting har skickats.")
                     .arg(onlyUnknown.Path));
    }

    void nearestKey_data()
    {
        // An empty nearest key means no suggestion is expected.
        QTest::addColumn<QString>("unknown");
        QTest::addColumn<QString>("nearest");
        QTest::newRow("one letter too many") << "TempSett" << "TempSet";
        QTest::newRow("one letter missing") << "LarmTmp" << "LarmTemp";
        QTest::newRow("two slips in a long key") << "Reduceringsprocnet" << "Reduceringsprocent";
        QTest::newRow("letters swapped") << "Periodtdi" << "Periodtid";
        // Letter case is ignored when comparing.
        QTest::newRow("other case") << "pulskvotmaxx" << "PulsKvotMax";
        QTest::newRow("a Swedish letter") << "DriftGr\u00e4ns" << "DriftGrans";
        // Point titles and window labels lead to their key, even where the spelling is far from
        // it, such as "Period" or "Max antal startförsök".
        QTest::newRow("the point's title") << "T6" << "Periodtid";
        QTest::newRow("a title with EE") << "eemaxtid" << "MaxTid";
        QTest::newRow("a K-value title") << "K-V\u00e4rde T\u00e4ljare" << "PT";
        QTest::newRow("the window's label") << QStringLiteral("Önskad Temp") << "TempSet";
        QTest::newRow("a label without its blank") << QStringLiteral("önskadtemp") << "TempSet";
        QTest::newRow("a label far from its key") << "Period" << "Periodtid";
        QTest::newRow("a label with a stop") << "Reduceringsproc." << "Reduceringsprocent";
        QTest::newRow("a long label") << QStringLiteral("Max antal startförsök") << "N_FelInnanLarm";
        // "Program Version" and "Version" name no key that a file sets, so they get no suggestion.
        QTest::newRow("the version's label") << "Program Version" << "";
        QTest::newRow("neighbours swapped in a short key") << "VTlil" << "VTill";
        // VTxlx and MaxTxx each differ from a key in two letters. Only the six-letter key accepts
        // two slips, so the allowed distance grows with length.
        QTest::newRow("a five-letter key two slips away") << "VTxlx" << "";
        QTest::newRow("a six-letter key two slips away") << "MaxTxx" << "MaxTid";
        // T9 is one letter from each of T1 to T8. With several keys equally near, none is
        // suggested.
        QTest::newRow("near several") << "T9" << "";
        QTest::newRow("two slips in a short key") << "TS" << "";
        QTest::newRow("the version, which no file sets") << "Version" << "";
        QTest::newRow("another word") << "MaxTemp" << "";
        // A 100000-character name must give no suggestion.
        QTest::newRow("a long line") << QString(100000, u'x') << "";
        // An empty name gives no suggestion.
        QTest::newRow("empty") << "" << "";
    }
    void nearestKey()
    {
        QFETCH(QString, unknown);
        QFETCH(QString, nearest);
        QCOMPARE(NearestParameterKey(unknown), nearest);
    }

    // Nothing of the section names a key: whatever the file is, it is no
    // parameter file, and it must not "succeed" by sending nothing.
    void noParametersFound_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Keys outside any parameter section, a misspelt section name, unknown keys only, an empty
        // file and binary bytes all count as no parameter file.
        QTest::newRow("no section") << QByteArray("T1=10\n[Annat]\nMaxTid=5\n");
        QTest::newRow("misspelt section") << QByteArray("[Parameter]\nT1=10\n");
        QTest::newRow("unknown keys only") << QByteArray("[Parametrar]\nT9=10\nTemp=70\n");
        QTest::newRow("repeated unknown key") << QByteArray("[Parametrar]\nT9=10\nT9=11\n");
        QTest::newRow("empty file") << QByteArray();
        // Giving the length keeps the NUL bytes in the array. write() still inserts a CR before
        // each LF.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    }
    void noParametersFound()
    {
        QFETCH(QByteArray, content);
        const TParameterFileResult result = ReadParameterFile(write(content));
        QCOMPARE(result.Refusal, TFileRefusal::NoParameters);
        QVERIFY(result.Values.isEmpty());
        const QString message = ParameterFileMessage(result);
        // The message starts with its heading and the file's path, and ends by saying nothing was
        // sent.
        QVERIFY2(message.startsWith(QStringLiteral("Inga parametrar hittades i filen:\n") + result.Path), qPrintable(message));
        QVERIFY(message.endsWith(QStringLiteral("Ingenting har skickats.")));
    }

    // The forms Windows editors save all read the same.
    void encodingsAndLineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("; Värme\r\n[Parametrar]\r\nT1=10\r\nTempSet=\"70\"\r\n");
        // UTF-16 is built by hand from the string's 16-bit units: low byte first for LE and high
        // byte first for BE.
        QByteArray utf16le, utf16be;
        for (QChar c : text) {
            utf16le += char(c.unicode() & 0xFF);
            utf16le += char(c.unicode() >> 8);
            utf16be += char(c.unicode() >> 8);
            utf16be += char(c.unicode() & 0xFF);
        }
        // In Windows-1252 ä is the single byte 0xE4, and the same text as Unicode appears in the
        // UTF-8 and UTF-16 rows.
        QTest::newRow("Windows-1252, CR LF") << QByteArray("; V\xE4rme\r\n[Parametrar]\r\nT1=10\r\nTempSet=\"70\"\r\n");
        QTest::newRow("LF") << QByteArray("[Parametrar]\nT1=10\nTempSet=70\n");
        // A lone CR ends lines as well as LF or CR LF.
        QTest::newRow("lone CR") << QByteArray("[Parametrar]\rT1=10\rTempSet=70\r");
        QTest::newRow("no line end at the end") << QByteArray("[Parametrar]\nT1=10\nTempSet=70");
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QTest::newRow("UTF-8 without mark") << text.toUtf8();
        // FF FE and FE FF are the byte-order marks for UTF-16 LE and BE.
        QTest::newRow("UTF-16 LE with mark") << QByteArray("\xFF\xFE") + utf16le;
        QTest::newRow("UTF-16 BE with mark") << QByteArray("\xFE\xFF") + utf16be;
    }

    // A file whose last character is cut short was not read whole: the value
    // before it is not taken as if the rest were not there.
    void cutShortCharacter_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The value ends at T1=1, so one more half-written character could have made it T1=10.
        const QString text = QStringLiteral("[Parametrar]\nT1=1");
        QByteArray little("\xFF\xFE"), big("\xFE\xFF");
        for (QChar c : text) {
            little += char(c.unicode() & 0xFF);
            little += char(c.unicode() >> 8);
            big += char(c.unicode() >> 8);
            big += char(c.unicode() & 0xFF);
        }
        // The last two bytes start a three-byte UTF-8 sequence whose third byte never comes.
        QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF[Parametrar]\nT1=10\nTempSet=70\xE2\x82");
        // Half of the digit 0 after T1=1.
        QTest::newRow("UTF-16 LE") << little + '0';
        // A zero byte alone is the high half of the digit 0 in big-endian order.
        QTest::newRow("UTF-16 BE") << big + '\0';
    }
    void cutShortCharacter()
    {
        QFETCH(QByteArray, bytes);
        // CheckParameterText takes a name and the bytes directly, with no file on disk.
        const TParameterFileResult result = CheckParameterText(QStringLiteral("kort.Txt"), bytes);
        // A cut-short last character refuses the file as bad values. The text before it is not
        // accepted.
        QCOMPARE(result.Refusal, TFileRefusal::BadValues);
        QVERIFY(result.Values.isEmpty());
    }
    void encodingsAndLineEnds()
    {
        QFETCH(QByteArray, bytes);
        // These bytes are written as they are, without write(), so no CR is added before the LFs
        // of the UTF-16 rows.
        QFile file(dir_.filePath(QStringLiteral("kodning.Txt")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const TParameterFileResult result = ReadParameterFile(file.fileName());
        // On failure the refusal message is printed to show why.
        QVERIFY2(result.Ok(), qPrintable(ParameterFileMessage(result)));
        QCOMPARE(describe(result.Values),
                 QStringList({QStringLiteral("T1=T1=152"), QStringLiteral("TempSet=EETempSet=70")}));
    }

    // Only a regular file of at most 1 MiB is read at all.
    void notAParameterFile()
    {
        // A directory is refused by its kind even with a .Txt name.
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("mapp.Txt")));
        QCOMPARE(ReadParameterFile(dir_.filePath(QStringLiteral("mapp.Txt"))).Refusal, TFileRefusal::NotRegular);
#ifndef Q_OS_WIN
        // Opening a FIFO would wait for a writer that never comes (Windows has neither FIFOs nor /dev).
        const QString fifo = dir_.filePath(QStringLiteral("fifo.Txt"));
        // The FIFO has mode 0600, and mkfifo returns 0 on success.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(ReadParameterFile(fifo).Refusal, TFileRefusal::NotRegular);
        // A device never ends.
        QCOMPARE(ReadParameterFile(QStringLiteral("/dev/zero")).Refusal, TFileRefusal::NotRegular);
#endif

        // The file is filled with ';' to exactly MaxParameterFileBytes, so a comment pads it after
        // the real values.
        QByteArray big = "[Parametrar]\r\nT1=10\r\n";
        big += QByteArray(MaxParameterFileBytes - big.size(), ';');
        QFile file(dir_.filePath(QStringLiteral("stor.Txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // write returns the number of bytes written, which must match the limit exactly.
        QCOMPARE(file.write(big), MaxParameterFileBytes);
        // Flushing makes the reader see every byte while the file is still open here.
        file.flush();
        // A file of exactly the limit is accepted.
        QVERIFY(ReadParameterFile(file.fileName()).Ok());
        // One byte over the limit is refused as TooLarge, and the message states the limit as 1
        // MiB.
        file.write(";");
        file.close();
        const TParameterFileResult tooBig = ReadParameterFile(file.fileName());
        QCOMPARE(tooBig.Refusal, TFileRefusal::TooLarge);
        QVERIFY(ParameterFileMessage(tooBig).contains(QStringLiteral("1 MiB")));
    }

    // The message quotes a value so that it fits a message box and shows
    // what is in it.
    void quotedValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("short") << "varm" << "varm";
        // Up to 40 characters are kept whole. Longer text keeps 39 and adds an ellipsis, 40
        // characters in all, even for a megabyte.
        QTest::newRow("40 characters") << QString(40, u'9') << QString(40, u'9');
        QTest::newRow("41 characters") << QString(41, u'9') << QString(39, u'9') + u'\u2026';
        QTest::newRow("a megabyte") << QString(1000000, u'x') << QString(39, u'x') + u'\u2026';
        // Control characters are shown as their Unicode control pictures: NUL as U+2400, tab as
        // U+2409, DEL as U+2421.
        QTest::newRow("NUL and tab") << QStringLiteral("0\u0000F\tF") << QStringLiteral("0\u2400F\u2409F");
        QTest::newRow("DEL") << QStringLiteral("7\u007F") << QStringLiteral("7\u2421");
    }
    void quotedValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(QuoteValue(text), quoted);
    }

    void longValueInTheMessage()
    {
        const TParameterFileResult result =
            ReadParameterFile(write("[Parametrar]\nTempSet=" + QByteArray(900000, '7') + "\n"));
        QCOMPARE(result.Refusal, TFileRefusal::BadValues);
        const QString message = ParameterFileMessage(result);
        // However long the value, the message stays under 200 characters, because the value is
        // quoted at 40 characters.
        QVERIFY2(message.size() < 200, qPrintable(message));
        QVERIFY(message.contains(QString(39, u'7') + u'\u2026'));
    }

    void missingFileNamesFullPath()
    {
        const QString previous = QDir::currentPath();
        // The relative name is resolved against the current directory, which is set to the
        // temporary one just for the read.
        QVERIFY(QDir::setCurrent(dir_.path()));
        const TParameterFileResult result = ReadParameterFile(QStringLiteral("saknas.Txt"));
        // The directory is restored before any later check can end the test early.
        QVERIFY(QDir::setCurrent(previous));

        // The result's path is absolute and uses the platform's separators, so the user sees where
        // the file was looked for.
        const QString full = QDir::toNativeSeparators(QDir(dir_.path()).absoluteFilePath(QStringLiteral("saknas.Txt")));
        QCOMPARE(result.Refusal, TFileRefusal::Missing);
        QVERIFY(result.Values.isEmpty());
        QCOMPARE(result.Path, full);
        QCOMPARE(ParameterFileMessage(result),
                 QStringLiteral("Parameterfilen finns inte:\n%1\n\nIngenting har skickats.").arg(full));
        // Reading a missing file does not create it.
        QVERIFY(!QFile::exists(full));
    }

    // A regular file whose reading fails, for root as well: the process's own
    // memory file has nothing mapped at offset 0.
    void unreadableFile()
    {
        // /proc/self/mem is a regular file, so it passes the kind check and fails only at reading.
        const TParameterFileResult result = ReadParameterFile(QStringLiteral("/proc/self/mem"));
        QCOMPARE(result.Refusal, TFileRefusal::Unreadable);
        // The message quotes result.Path as the import reports it.
        QCOMPARE(ParameterFileMessage(result),
                 QStringLiteral("Parameterfilen kan inte läsas:\n%1\n\nIngenting har skickats.").arg(result.Path));
    }

    // Saving and reading back gives every raw value exactly, over the whole
    // range: the reading truncates, and a time that is an exact multiple of
    // the scale can come out one unit low.
    void roundTripEveryRawValue_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("sv") << sv;
        QTest::newRow("C") << c;
    }
    void roundTripEveryRawValue()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        // The first key of the table, T1 as allKeysInTableOrder shows, is a time key.
        const TParameterKey &time = ParameterKeys().at(0);
        int longer = 0;
        // Every raw value from 0 to 65535 must be written as text that reads back to exactly that
        // value.
        for (qint32 raw = 0; raw <= 65535; ++raw) {
            const QString text = ParameterText(time, raw);
            qint32 back = -1;
            if (!ParameterValue(time, text, back) || back != raw)
                QFAIL(qPrintable(QStringLiteral("%1 saved as \"%2\" reads back as %3").arg(raw).arg(text).arg(back)));
            // This counts the texts that differ from the plain rendering of raw × scale. They are
            // the values whose exact rendering would truncate one unit low.
            if (text != FloatToStr(ScaleRaw(raw, time.Scale)))
                ++longer;
        }
        // 18125 units are exactly 1187.84 s, shown as such, and that reads
        // back as 18124.
        QCOMPARE(ParameterText(time, 18125), locale == sv ? QStringLiteral("1187,841") : QStringLiteral("1187.841"));
        // Some values need the longer text, but fewer than 100 of them.
        QVERIFY(longer > 0 && longer < 100);
        for (const TParameterKey &key : ParameterKeys()) {
            if (key.Kind != TParameterKind::Integer)
                continue;
            // Integer keys round-trip over their type's whole range: 0–255 for sByte and 0–65535
            // otherwise.
            const qint32 top = key.PointType == sByte ? 255 : 65535;
            for (qint32 raw = 0; raw <= top; ++raw) {
                qint32 back = -1;
                QVERIFY(ParameterValue(key, ParameterText(key, raw), back) && back == raw);
            }
            // One past the top gives empty text, the signal documentRoundTrip uses to skip a key.
            QCOMPARE(ParameterText(key, top + 1), QString());
        }
        QCOMPARE(ParameterText(time, 65536), QString());
        // Negative values and values above 65535 give empty text for a time key too.
        QCOMPARE(ParameterText(time, -1), QString());
    }

    void formatFile()
    {
        QLocale::setDefault(QLocale(sv));
        // The first list holds the comment lines and the second holds the values as key, title and
        // raw, in any order.
        const QByteArray bytes = FormatParameterFile(
            {QStringLiteral("Sparad 2026-12-15 10:00"), QStringLiteral("Version: Kalo40\n[Parametrar]\nLarmMask=0")},
            {{QStringLiteral("LarmMask"), QStringLiteral("LarmMask"), 63},
             {QStringLiteral("T1"), QStringLiteral("T1"), 152},
             {QStringLiteral("VMax"), QStringLiteral("VMax"), 18125}});
        // Key order, seconds with the decimal comma, a line break from outside
        // kept inside its comment.
        QCOMPARE(bytes, QByteArray("; Sparad 2026-12-15 10:00\r\n"
                                   "; Version: Kalo40 [Parametrar] LarmMask=0\r\n"
                                   "[Parametrar]\r\n"
                                   "T1=9,97\r\n"
                                   "VMax=1187,841\r\n"
                                   "LarmMask=63\r\n"));
        // Reading the formatted bytes back gives the same raw values. T1 is written as 9,97
        // because 9,96 would read as 151.98 units, which truncates to 151, and 9,97 gives 152.13,
        // which truncates to 152.
        const TParameterFileResult result = CheckParameterText(QStringLiteral("x.Txt"), bytes);
        QVERIFY(result.Ok());
        QCOMPARE(describe(result.Values), QStringList({QStringLiteral("T1=T1=152"), QStringLiteral("VMax=VMax=18125"),
                                                       QStringLiteral("LarmMask=LarmMask=63")}));
    }

    // An edit touches the lines of the keys edited and no others; a key the
    // file did not name goes at the end of section "Parametrar". Each step
    // is "Key=text", "-Key" (removed) or "Unknown>Key" (renamed).
    void documentEdits_data()
    {
        // Each step string is decoded by documentEdits, and after is the exact byte output
        // expected.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("after");
        // The file holds Windows-1252 bytes, comments, a blank line, another section with its own
        // TempSet, padding around '=', a quoted value and a trailing comment.
        const QByteArray handWritten = "; Pannan i k\xE4llaren\r\n[Annat]\r\nTempSet=1\r\n\r\n[Parametrar]\r\n"
                                       "  T1 = \"30\"  ; sekunder\r\nTempSet=70\r\n; slut p\xE5 v\xE4rdena\r\n"
                                       "[Sist]\r\nx=1\r\n";
        // With no edits the bytes come back identical.
        QTest::newRow("nothing changed") << handWritten << QStringList() << handWritten;
        QTest::newRow("one value, the rest as it was")
            << handWritten << QStringList{"TempSet=72"}
            << QByteArray(handWritten).replace("TempSet=70", "TempSet=72");
        // The key's spelling in the file is kept, and only its value changes.
        QTest::newRow("the key as the file spells it")
            << QByteArray("[parametrar]\r\ntempset=70\r\n") << QStringList{"TempSet=72"}
            << QByteArray("[parametrar]\r\ntempset=72\r\n");
        // A section without value lines gets the new key straight after its header, before the
        // comment.
        QTest::newRow("a new key in a section without values")
            << QByteArray("[Parametrar]\r\n; tom\r\n[Sist]\r\nx=1\r\n") << QStringList{"T1=12"}
            << QByteArray("[Parametrar]\r\nT1=12\r\n; tom\r\n[Sist]\r\nx=1\r\n");
        // New keys follow the section's last value line in the order set, ahead of the trailing
        // comment and with the file's CR LF.
        QTest::newRow("a new key after the section's last value")
            << handWritten << QStringList{"MaxTid=200", "T2=1"}
            << QByteArray(handWritten).replace("TempSet=70\r\n", "TempSet=70\r\nMaxTid=200\r\nT2=1\r\n");
        // Removing a key removes its whole line.
        QTest::newRow("a removed key") << handWritten << QStringList{"-TempSet"}
                                       << QByteArray(handWritten).replace("TempSet=70\r\n", "");
        // The first line of a repeated key takes the new value, and the later repeats in other
        // case are removed.
        QTest::newRow("repeats go with the edit")
            << QByteArray("[Parametrar]\nT1=1\nT2=5\nt1=2\n") << QStringList{"T1=3"}
            << QByteArray("[Parametrar]\nT1=3\nT2=5\n");
        // An existing key is edited in whichever section holds it. Here the new key T4 lands after
        // the last value of the second section.
        QTest::newRow("the section given twice")
            << QByteArray("[Parametrar]\nT1=1\n[Annat]\nx=1\n[PARAMETRAR]\nT2=2\n") << QStringList{"T2=3", "T4=4"}
            << QByteArray("[Parametrar]\nT1=1\n[Annat]\nx=1\n[PARAMETRAR]\nT2=3\nT4=4\n");
        // With no parameter section, one is appended with CR LF, and the file's missing final line
        // end is supplied first.
        QTest::newRow("no section yet") << QByteArray("; tom\r\n[Annat]\r\nx=1") << QStringList{"T1=10"}
                                        << QByteArray("; tom\r\n[Annat]\r\nx=1\r\n[Parametrar]\r\nT1=10\r\n");
        // An empty document is written with CR LF line ends.
        QTest::newRow("a new file") << QByteArray() << QStringList{"T1=10", "PT=3"}
                                    << QByteArray("[Parametrar]\r\nT1=10\r\nPT=3\r\n");
        // Lone CR line ends are kept for added lines.
        QTest::newRow("lone CR line ends") << QByteArray("[Parametrar]\rT1=1\r") << QStringList{"T2=2"}
                                           << QByteArray("[Parametrar]\rT1=1\rT2=2\r");
        // A rename replaces the key on the unknown key's first line, keeps its value and removes
        // the later lines of that unknown key.
        QTest::newRow("an unknown key renamed in its place")
            << QByteArray("[Parametrar]\nTempSett=71\nT1=1\nTempSett=72\n") << QStringList{"TempSett>TempSet"}
            << QByteArray("[Parametrar]\nTempSet=71\nT1=1\n");
        // Renaming onto a key that already has a line leaves one TempSet line with the renamed
        // line's value. The rename text is UTF-8 while the file holds Ö as the Windows-1252 byte
        // 0xD6, so matching is done on decoded text.
        QTest::newRow("renamed over the key's own line")
            << QByteArray("[Parametrar]\nTempSet=70\n\xD6nskad Temp=72\n") << QStringList{"\xC3\x96nskad Temp>TempSet"}
            << QByteArray("[Parametrar]\nTempSet=72\n");
        QTest::newRow("UTF-8 without a mark stays so")
            << QByteArray("; \xC3\x96verst\n[Parametrar]\nT1=1\n") << QStringList{"T1=2"}
            << QByteArray("; \xC3\x96verst\n[Parametrar]\nT1=2\n");
        QTest::newRow("UTF-8 with a mark stays so")
            << QByteArray("\xEF\xBB\xBF; \xC3\x96\n[Parametrar]\nT1=1\n") << QStringList{"T1=2"}
            << QByteArray("\xEF\xBB\xBF; \xC3\x96\n[Parametrar]\nT1=2\n");
        // The 10 bytes are a UTF-16 LE mark and four characters. The added section keeps UTF-16 LE
        // and the file's LF, for 46 bytes in all.
        QTest::newRow("UTF-16 stays so") << QByteArray("\xFF\xFE[\0P\0]\0\n\0", 10) << QStringList{"T1=2"}
                                         << QByteArray("\xFF\xFE[\0P\0]\0\n\0[\0P\0a\0r\0a\0m\0e\0t\0r\0a\0r\0]\0\n\0"
                                                       "T\0" "1\0=\0" "2\0\n\0", 46);
    }
    void documentEdits()
    {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, after);
        TParameterDocument document = TParameterDocument::FromBytes(before);
        for (const QString &step : steps) {
            // "-Key" removes, "old>new" renames and anything else is "Key=text". section(u'=', 1)
            // keeps all text after the first '='.
            if (step.startsWith(u'-'))
                document.Remove(step.mid(1));
            else if (step.contains(u'>'))
                document.Rename(step.section(u'>', 0, 0), step.section(u'>', 1));
            else
                document.Set(step.section(u'=', 0, 0), step.section(u'=', 1));
        }
        QCOMPARE(document.ToBytes(), after);
    }

    // Whatever the editor writes, the import reads back to the same raw
    // value, for every key at its bounds and between.
    void documentRoundTrip()
    {
        for (const QString &locale : {sv, c}) {
            QLocale::setDefault(QLocale(locale));
            for (const qint32 raw : {0, 1, 38, 152, 255, 18125, 65535}) {
                // Each pass starts from a hand-written file whose T1 line Set must rewrite.
                TParameterDocument document = TParameterDocument::FromBytes("; hand\n[Parametrar]\nT1=1\n");
                QStringList expected;
                for (const TParameterKey &key : ParameterKeys()) {
                    const QString text = ParameterText(key, raw);
                    // For example, raw 18125 gives empty text for byte and word keys alike only
                    // where it is outside their range, so byte keys skip it.
                    if (text.isEmpty())
                        continue; // outside the key's range
                    document.Set(key.Key.toString(), text);
                    // The expected values are listed in table order, which is the order Check
                    // returns them in.
                    expected << QStringLiteral("%1=%2=%3").arg(key.Key, key.PointTitle).arg(raw);
                }
                // Check reads the document's current text as the import would.
                const TParameterFileResult read = document.Check(QStringLiteral("x.Txt"));
                QVERIFY(read.Ok());
                QCOMPARE(describe(read.Values), expected);
            }
        }
    }

    // A window label used as a key is met with its key, and the message
    // quotes the file's own text in every encoding the import reads.
    void labelAsKeyInEveryEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("[Parametrar]\r\nÖnskad Temp=72\r\nT1=10\r\n");
        // In Windows-1252 Ö is the single byte 0xD6.
        QTest::newRow("Windows-1252") << QByteArray("[Parametrar]\r\n\xD6nskad Temp=72\r\nT1=10\r\n");
        QTest::newRow("UTF-8 without mark") << text.toUtf8();
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QByteArray little("\xFF\xFE"), big("\xFE\xFF");
        // The same 16-bit units are laid out low byte first for LE and high byte first for BE,
        // each row with its mark.
        for (QChar ch : text) {
            little += char(ch.unicode() & 0xFF);
            little += char(ch.unicode() >> 8);
            big += char(ch.unicode() >> 8);
            big += char(ch.unicode() & 0xFF);
        }
        QTest::newRow("UTF-16 LE") << little;
        QTest::newRow("UTF-16 BE") << big;
    }
    void labelAsKeyInEveryEncoding()
    {
        QFETCH(QByteArray, bytes);
        const TParameterFileResult result = CheckParameterText(QStringLiteral("hand.Txt"), bytes);
        // A label used as a key does not refuse the file, and only T1 is taken.
        QVERIFY(result.Ok());
        // The suggestion quotes the label decoded correctly from every encoding.
        QCOMPARE(UnknownKeysText(result), QStringLiteral("Önskad Temp \u2013 menade du TempSet?"));
        QCOMPARE(describe(result.Values), QStringList{QStringLiteral("T1=T1=152")});
    }

    // What the controller stores, as the editor and file show say it.
    void storedValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        // 30 s is 457.76 units, truncated to 457, which is 29.95 s. The stored text shows both
        // numbers with an arrow.
        QTest::newRow("a time cut to the step") << "T1" << "30" << QStringLiteral("30 \u2192 29,95 s");
        // 2.5 reads as 38 units, whose shortest reading-back text is 2,5. So no arrow is shown,
        // only the Swedish mark.
        QTest::newRow("a time with a point") << "T1" << "2.5" << QStringLiteral("2,5 s");
        QTest::newRow("a time kept") << "T1" << "9,97" << QStringLiteral("9,97 s");
        QTest::newRow("an integer") << "TempSet" << "70" << QStringLiteral("70");
        QTest::newRow("hexadecimal") << "LarmMask" << "0x3F" << QStringLiteral("63");
    }
    void storedValue()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QLocale::setDefault(QLocale(sv));
        // The key is found by a linear scan of the table.
        const TParameterKey *found = nullptr;
        for (const TParameterKey &candidate : ParameterKeys())
            if (candidate.Key == key)
                found = &candidate;
        qint32 raw = -1;
        QVERIFY(ParameterValue(*found, text, raw));
        QCOMPARE(StoredValueText(*found, text, raw), stored);
        // One unit of a decimal key is 0.065536 s, shown with the Swedish comma. An integer key
        // steps by 1.
        QCOMPARE(KeyStep(*found), found->Kind == TParameterKind::Decimal ? QStringLiteral("0,065536 s") : QStringLiteral("1"));
    }

    // The example in the repository is a parameter file that is taken whole.
    void exampleFile()
    {
        QLocale::setDefault(QLocale(sv));
        // The path comes from the TORVIX_EXAMPLE_FILE macro.
        const TParameterFileResult result = ReadParameterFile(QStringLiteral(TORVIX_EXAMPLE_FILE));
        QVERIFY2(result.Ok(), qPrintable(ParameterFileMessage(result)));
        // The example file sets every key of the table.
        QCOMPARE(result.Values.size(), KeyCount);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI. The included moc file
// is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestParameterFile)
#include "tst_parameterfile.moc"
