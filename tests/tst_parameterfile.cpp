/*
 * Exercises ReadParameterFile, which reads the [Parametrar] section of an INI-style text file,
 * converts each known key to a number and returns the values in key-table order. It also covers
 * the helpers that turn a result into the Swedish message shown to the user. Each test writes a
 * file into one temporary directory through write, sets the default locale that decides the
 * decimal separator, reads the file back, and compares whole value or problem lists as text.
 * cleanup resets the locale to C after every test so that locale settings do not leak between
 * tests.
 */
#include "ParameterFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Locale names set as the default before reading; they decide whether a decimal number needs a
// comma or a point.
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

QStringList describe(const QList<TParameterProblem> &problems)
{
    QStringList out;
    for (const TParameterProblem &p : problems)
        out << p.Describe();
    return out;
}

} // namespace

class TestParameterFile : public QObject
{
    Q_OBJECT

private:
    // Created once for the whole test class. With the default name, each write overwrites the same
    // param.Txt inside it.
    QTemporaryDir dir_;

    // Writes the lines as Windows-1252 text with CR LF line ends.
    QString write(const QByteArray &text, const QString &name = QStringLiteral("param.Txt"))
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        QByteArray bytes = text;
        // Only the line ends are changed; the bytes are written as given, so non-ASCII characters
        // must already be encoded in the literals.
        bytes.replace("\n", "\r\n");
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    // Tests that need Swedish set it themselves; resetting here keeps tests that set no locale,
    // such as emptyValuesTakeDefaults, running under C.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void workedExample()
    {
        QLocale::setDefault(QLocale(sv));
        const QByteArray example = "[Parametrar]\n"
                                   "T1=10\n"
                                   "Periodtid=2,5\n"
                                   "T2=2.5\n"
                                   "TempSet=70\n"
                                   "PT=3\n"
                                   "LarmMask=0x3F\n"
                                   "MaxTid=\n";
        // Under sv_SE the decimal separator is a comma, so only T2=2.5 is wrong, yet that one bad
        // entry discards every value: Values stays empty and only T2 is reported.
        const TParameterFileResult refused = ReadParameterFile(write(example));
        QVERIFY(refused.Exists);
        QVERIFY(!refused.Ok());
        QVERIFY(refused.Values.isEmpty());
        QCOMPARE(describe(refused.Problems),
                 QStringList{QStringLiteral("T2 = \"2.5\": måste vara ett tal i sekunder mellan 0 och 4294,9")});

        QByteArray fixed = example;
        // With T2 gone, 10 s gives 152 units and 2,5 s gives 38, both rounded down. 0x3F is read
        // as hexadecimal 63, and the empty MaxTid takes its default 180. Periodtid and PT appear
        // under their point titles T6 and K-Värde Täljare.
        fixed.replace("T2=2.5\n", "");
        const TParameterFileResult accepted = ReadParameterFile(write(fixed));
        QVERIFY(accepted.Ok());
        QCOMPARE(ParameterFileMessage(accepted), QString());
        QCOMPARE(describe(accepted.Values),
                 QStringList({QStringLiteral("T1=T1=152"), QStringLiteral("Periodtid=T6=38"),
                              QStringLiteral("TempSet=EETempSet=70"), QStringLiteral("PT=K-Värde Täljare=3"),
                              QStringLiteral("LarmMask=LarmMask=63"), QStringLiteral("MaxTid=EEMaxtid=180")}));
    }

    // Every key in a shuffled order and in other letter case, with values that
    // tell the keys apart: the result follows the key table, point by point.
    void allKeysInTableOrder()
    {
        QLocale::setDefault(QLocale(sv));
        // Section and key names match regardless of case, and each value is reported with the
        // table's spelling of its key.
        const QByteArray text = "[PARAMETRAR]\n"
                                "maxtid=24\nLARMTEMP=23\nlarmmask=22\nintegrator=21\npn=20\npt=19\n"
                                "tempset=18\ndriftgrans=17\ndrifttid=16\npulskvotmin=15\npulskvotmax=14\n"
                                "n_felinnanlarm=13\nreduceringsprocent=12\n"
                                "REDUCERINGSTID=11\nvtill=10\nvmax=9\nt8=8\nt7=7\nperiodtid=6\n"
                                "t4=5\nt3=4\nt2b=3\nt2=2\nt1=1\n";
        const TParameterFileResult result = ReadParameterFile(write(text));
        QVERIFY(result.Ok());
        // Time keys convert seconds to units, for example 1 s to 15 and 11 s for Reduceringstid to
        // 167. The integer keys from Reduceringsprocent on keep their number unchanged.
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

    void emptyValuesTakeDefaults()
    {
        QByteArray text = "[Parametrar]\n";
        for (const TParameterKey &key : ParameterKeys())
            text += key.Key.toLatin1() + "=\n";
        const TParameterFileResult result = ReadParameterFile(write(text));
        QVERIFY(result.Ok());
        QCOMPARE(result.Values.size(), 24);
        for (int i = 0; i < 24; ++i) {
            // The first 11 keys are times and default to 1525 units. DriftTid at index 15 defaults
            // to 0, MaxTid at index 23 to 180, and every other integer key to 3.
            const int expected = i < 11 ? 1525 : i == 15 ? 0 : i == 23 ? 180 : 3;
            QCOMPARE(result.Values.at(i).Value, expected);
        }
        QCOMPARE(result.Values.at(15).Key, QStringLiteral("DriftTid"));
        QCOMPARE(result.Values.at(23).Key, QStringLiteral("MaxTid"));
    }

    void oneValue_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("value"); // -1: refused
        QTest::addColumn<QString>("range");
        const QString time = QStringLiteral("ett tal i sekunder mellan 0 och 4294,9");
        const QString timeC = QStringLiteral("ett tal i sekunder mellan 0 och 4294.9");
        const QString byte = QStringLiteral("ett heltal mellan 0 och 255");
        const QString word = QStringLiteral("ett heltal mellan 0 och 65535");

        // Times are rounded down after conversion, so 10 s gives 152 units in either locale. The
        // same number needs a comma under sv_SE and a point under C.
        QTest::newRow("sv 10 s") << sv << QByteArray("T1=10") << 152 << time;
        QTest::newRow("C 10 s") << c << QByteArray("T1=10") << 152 << timeC;
        QTest::newRow("sv 73,728 s one unit low") << sv << QByteArray("T1=73,728") << 1124 << time;
        QTest::newRow("C 73.728 s one unit low") << c << QByteArray("T1=73.728") << 1124 << timeC;
        QTest::newRow("sv 2,5 s") << sv << QByteArray("Periodtid=2,5") << 38 << time;
        QTest::newRow("C 2.5 s") << c << QByteArray("Periodtid=2.5") << 38 << timeC;
        // Exponent notation is accepted: 1E2 is 100 s, giving 1525 units, the same as the time
        // default.
        QTest::newRow("exponent") << sv << QByteArray("VMax=1E2") << 1525 << time;
        QTest::newRow("zero") << sv << QByteArray("T3=0") << 0 << time;
        // Surrounding double or single quotes are removed and the text inside is trimmed. A $
        // marks hexadecimal, so '$1F' is 31.
        QTest::newRow("quoted time") << sv << QByteArray("T4=\" 2,5 \"") << 38 << time;
        QTest::newRow("quoted hexadecimal") << sv << QByteArray("LarmMask='$1F'") << 31 << byte;
        // A leading zero does not switch to octal: 007 is 7.
        QTest::newRow("not octal") << sv << QByteArray("PN=007") << 7 << byte;
        QTest::newRow("empty time") << sv << QByteArray("T2B=") << 1525 << time;
        QTest::newRow("empty DriftTid") << sv << QByteArray("DriftTid=") << 0 << word;
        // An empty value inside quotes counts as empty and also takes the default.
        QTest::newRow("empty MaxTid") << sv << QByteArray("MaxTid=''") << 180 << word;
        // The range text shows 4294,9, which gives 65534; the true top, 4294,967, reaches 65535.
        QTest::newRow("largest time shown") << sv << QByteArray("T7=4294,9") << 65534 << time;
        QTest::newRow("largest time") << sv << QByteArray("T7=4294,967") << 65535 << time;
        QTest::newRow("sByte top") << sv << QByteArray("LarmMask=255") << 255 << byte;
        QTest::newRow("sWord top") << sv << QByteArray("Integrator=0xFFFF") << 65535 << word;

        // Refused rows check the problem's key, raw text and range. Each locale refuses the other
        // locale's decimal separator.
        QTest::newRow("sv point refused") << sv << QByteArray("T2=2.5") << -1 << time;
        QTest::newRow("C comma refused") << c << QByteArray("T2=2,5") << -1 << timeC;
        QTest::newRow("word for a time") << sv << QByteArray("T8=l\xE5ng") << -1 << time;
        QTest::newRow("word for an integer") << sv << QByteArray("TempSet=varm") << -1 << word;
        // Integer keys refuse any fraction, with either separator.
        QTest::newRow("3.5 for an integer") << c << QByteArray("PT=3.5") << -1 << byte;
        QTest::newRow("3,5 for an integer") << sv << QByteArray("PT=3,5") << -1 << byte;
        QTest::newRow("5000 s") << sv << QByteArray("T1=5000") << -1 << time;
        // Anything that would exceed 65535 units is refused, including the overflowing 1e400.
        QTest::newRow("just above 65535 units") << sv << QByteArray("T7=4294,968") << -1 << time;
        QTest::newRow("huge time") << c << QByteArray("T7=1e400") << -1 << timeC;
        QTest::newRow("negative time") << sv << QByteArray("T1=-1") << -1 << time;
        // Negative values are refused even when their size would round down to 0.
        QTest::newRow("small negative time") << sv << QByteArray("VTill=-0,01") << -1 << time;
        QTest::newRow("sByte 256") << sv << QByteArray("LarmMask=256") << -1 << byte;
        QTest::newRow("sByte negative") << sv << QByteArray("Reduceringsprocent=-1") << -1 << byte;
        QTest::newRow("sWord 65536") << sv << QByteArray("DriftTid=65536") << -1 << word;
        // 0xFFFFFFFF is not wrapped into range; it lies outside 0 to 65535 and is refused.
        QTest::newRow("sWord from negative hex") << sv << QByteArray("LarmTemp=0xFFFFFFFF") << -1 << word;
    }
    void oneValue()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, line);
        QFETCH(int, value);
        QFETCH(QString, range);
        QLocale::setDefault(QLocale(locale));
        const TParameterFileResult result = ReadParameterFile(write("[Parametrar]\n" + line + "\n"));
        QVERIFY(result.Exists);
        // Each row's line starts with the key as spelled in the table, so the text before '=' is
        // what Key and the problem must report.
        const QString key = QString::fromLatin1(line.left(line.indexOf('=')));
        if (value >= 0) {
            QVERIFY(result.Problems.isEmpty());
            QCOMPARE(result.Values.size(), 1);
            QCOMPARE(result.Values.at(0).Key, key);
            QCOMPARE(result.Values.at(0).Value, value);
        } else {
            QVERIFY(result.Values.isEmpty());
            QCOMPARE(result.Problems.size(), 1);
            const TParameterProblem &problem = result.Problems.at(0);
            QCOMPARE(problem.Key, key);
            // Text holds the value as written after '=', decoded as Latin-1 here to match the
            // bytes in the row.
            QCOMPARE(problem.Text, QString::fromLatin1(line.mid(line.indexOf('=') + 1)));
            QCOMPARE(problem.Range, range);
        }
    }

    void severalBadKeysInOneMessage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("separator");
        QTest::newRow("sv") << sv << ",";
        QTest::newRow("C") << c << ".";
    }
    void severalBadKeysInOneMessage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, separator);
        QLocale::setDefault(QLocale(locale));
        // Problems come out in key-table order (T2, TempSet, LarmMask), not file order. The valid
        // T1 and the empty MaxTid are not listed.
        const TParameterFileResult result = ReadParameterFile(write("[Parametrar]\n"
                                                                    "LarmMask=300\n"
                                                                    "T1=10\n"
                                                                    "TempSet=varm\n"
                                                                    "T2=-5\n"
                                                                    "MaxTid=\n"));
        QVERIFY(!result.Ok());
        QVERIFY(result.Values.isEmpty());
        // The range in the message follows the default locale, so only the decimal separator
        // differs between the two rows.
        const QString expected =
            QStringLiteral("Parameterfilen innehåller felaktiga värden och har inte skickats:\n\n"
                           "T2 = \"-5\": måste vara ett tal i sekunder mellan 0 och 4294")
            + separator
            + QStringLiteral("9\n"
                             "TempSet = \"varm\": måste vara ett heltal mellan 0 och 65535\n"
                             "LarmMask = \"300\": måste vara ett heltal mellan 0 och 255");
        QCOMPARE(FormatProblems(result.Problems), expected);
        // For a file that exists but has bad values, ParameterFileMessage gives exactly the text
        // from FormatProblems.
        QCOMPARE(ParameterFileMessage(result), expected);
    }

    void fileDetails()
    {
        QLocale::setDefault(QLocale(sv));
        // Windows-1252 text elsewhere, a key only in another section, an
        // unknown key, a repeated key and a repeated section.
        const TParameterFileResult result = ReadParameterFile(write("; Tillverkare: V\xE4rmeteknik AB \xA9\n"
                                                                    "[Info]\n"
                                                                    "TempSet=99\n"
                                                                    "Namn=Panna \xF6vre v\xE5ning \x80\n"
                                                                    "[parametrar]\n"
                                                                    "Kommentar=\"\xD6nskad temperatur 70 \xB0" "C\"\n"
                                                                    "T1=10\n"
                                                                    "T1=20\n"
                                                                    "[Info]\n"
                                                                    "PT=250\n"
                                                                    "[Parametrar]\n"
                                                                    "PT=4\n"
                                                                    "T1=30\n"));
        QVERIFY(result.Ok());
        // Only [Parametrar] entries count, in any letter case and across repeated sections.
        // TempSet=99 and PT=250 under [Info] are ignored and the unknown Kommentar is skipped. The
        // first T1 (10 s, 152 units) wins over later ones, and PT=4 from the second Parametrar
        // section is kept.
        QCOMPARE(describe(result.Values),
                 QStringList({QStringLiteral("T1=T1=152"), QStringLiteral("PT=K-Värde Täljare=4")}));
    }

    void fileWithoutSection()
    {
        // Keys before any section header, or under another section, are not read.
        const TParameterFileResult result = ReadParameterFile(write("T1=10\n[Annat]\nMaxTid=5\n"));
        QVERIFY(result.Ok());
        QVERIFY(result.Values.isEmpty());
        // A readable file with no matching section is not an error and gives no message.
        QCOMPARE(ParameterFileMessage(result), QString());
    }

    void missingFileNamesFullPath()
    {
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_.path()));
        const TParameterFileResult result = ReadParameterFile(QStringLiteral("saknas.Txt"));
        // The current directory is restored straight after the read, so a failing check below
        // cannot leave it changed.
        QVERIFY(QDir::setCurrent(previous));

        // The result's Path is the absolute form with native separators, even though a relative
        // name was passed.
        const QString full = QDir::toNativeSeparators(QDir(dir_.path()).absoluteFilePath(QStringLiteral("saknas.Txt")));
        QVERIFY(!result.Exists);
        QVERIFY(!result.Ok());
        QVERIFY(result.Values.isEmpty());
        QCOMPARE(result.Path, full);
        QCOMPARE(ParameterFileMessage(result),
                 QStringLiteral("Parameterfilen finns inte:\n%1\n\nIngenting har skickats.").arg(full));
        // Reading must not create the missing file.
        QVERIFY(!QFile::exists(full));
    }

    void unreadableFile()
    {
        // A directory named like the file exists but cannot be read as a file, which gives the
        // exists-but-unreadable case.
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("mapp.Txt")));
        const TParameterFileResult result = ReadParameterFile(dir_.filePath(QStringLiteral("mapp.Txt")));
        QVERIFY(result.Exists);
        QVERIFY(!result.Ok());
        QCOMPARE(ParameterFileMessage(result),
                 QStringLiteral("Parameterfilen kan inte läsas:\n%1\n\nIngenting har skickats.").arg(result.Path));
    }
};

// The macro runs these tests under a plain QCoreApplication.
QTEST_GUILESS_MAIN(TestParameterFile)
#include "tst_parameterfile.moc"
