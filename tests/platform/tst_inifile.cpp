/*
 * Checks how TIniFile reads a Windows-1252 parameter file written into a temporary directory:
 * lookups by section and key, the list of entries in a section, number parsing under different
 * locales, and how missing or unreadable paths behave. Each test writes its own file through
 * write() and builds a fresh TIniFile on it. The tests only ever read, and fileLeftUntouched()
 * confirms the bytes on disk stay the same. cleanup() puts the default locale back after every
 * test, because numbers() changes it.
 */
#include "IniFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Windows-1252 bytes: ä E4, å E5, ö F6, ° B0, € 80.
const QList<QByteArray> sampleLines = {
    "; Parameterfil f\xF6r provning",
    "Utanfor=1",
    "[Parametrar]",
    "T1=10",
    "  t2  =   2,5  ",
    "Tomt=",
    "Blank=   \t",
    "Citat=\"  hej  \"",
    "Apostrof='x'",
    "Blandat=\"x'",
    "Ensam=\"",
    "Inre=a\"b\"",
    "Yttre=\"a\"b\"",
    "Formel=a=b",
    "RadUtanLikhetstecken",
    ";T3=5",
    "[Halv",
    "T1=99",
    // The literal is split so that the C does not join the \xB0 escape.
    "Text=V\xE4rme \xE5\xE4\xF6 \xB0" "C \x80", // NOLINT(bugprone-suspicious-missing-comma)
    "[Annat]",
    "Bara=h\xE4r",
    "T1=7",
    "[PARAMETRAR]",
    "T4=4",
    "T1=98",
};

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private:
    // Every test file is written here. initTestCase() verifies the directory was created before
    // any test runs.
    QTemporaryDir dir_;

    // Writing under the same name again replaces the earlier content. The returned string is used
    // as the file's path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        return WriteTestFile(dir_.filePath(name), bytes);
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    // numbers() sets a Swedish or C default locale. Without this reset, that locale would carry
    // over into whichever test runs next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // A row with present false expects an empty value. lookup() then checks that the caller's own
    // string or default comes back instead.
    void lookup_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("value");
        const QString p = QStringLiteral("Parametrar");
        QTest::newRow("plain") << p << "T1" << true << "10";
        // Key matching ignores case, and the first T1 in the section (10) wins over the later
        // T1=99 and T1=98.
        QTest::newRow("first occurrence counts") << p << "t1" << true << "10";
        QTest::newRow("case and blanks") << "parametrar" << "T2" << true << "2,5";
        QTest::newRow("empty value") << p << "TOMT" << true << "";
        QTest::newRow("blank value") << p << "Blank" << true << "";
        QTest::newRow("double quotes, inner blanks kept") << p << "Citat" << true << "  hej  ";
        QTest::newRow("single quotes") << p << "Apostrof" << true << "x";
        // The quotes are removed only when both ends carry the same quote character. Here they
        // differ, so the whole text stays.
        QTest::newRow("mismatched quotes kept") << p << "Blandat" << true << "\"x'";
        QTest::newRow("lone quote kept") << p << "Ensam" << true << "\"";
        QTest::newRow("quotes not around the value") << p << "Inre" << true << "a\"b\"";
        QTest::newRow("only the outer pair") << p << "Yttre" << true << "a\"b";
        QTest::newRow("equals sign in value") << p << "Formel" << true << "a=b";
        // This line comes after "[Halv", which lacks its closing bracket, so it is still read as
        // part of Parametrar.
        QTest::newRow("Windows-1252 text") << p << "Text" << true << QStringLiteral("Värme åäö °C €");
        QTest::newRow("line without equals sign") << p << "RadUtanLikhetstecken" << false << "";
        QTest::newRow("comment line") << p << "T3" << false << "";
        // Utanfor=1 comes before the first section header, so no section holds it.
        QTest::newRow("key before any section") << p << "Utanfor" << false << "";
        QTest::newRow("key of another section") << p << "Bara" << false << "";
        QTest::newRow("other section") << "ANNAT" << "bara" << true << QStringLiteral("här");
        QTest::newRow("other section's own T1") << "Annat" << "T1" << true << "7";
        // T4 comes from the later "[PARAMETRAR]" header, which adds to the same section because
        // the match ignores case.
        QTest::newRow("section given again") << p << "T4" << true << "4";
        QTest::newRow("absent section") << "Saknas" << "T1" << false << "";
    }
    void lookup()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(bool, present);
        QFETCH(QString, value);
        // Each row is checked with CRLF and with LF line ends. A line end is also appended after
        // the last line so that it ends like the others.
        for (const char *end : {"\r\n", "\n"}) {
            const QString path = write(QStringLiteral("sample.Txt"), QByteArray(sampleLines.join(end)) + end);
            const TIniFile ini(path);
            QVERIFY(ini.Exists());
            QVERIFY(ini.IsReadable());
            QCOMPARE(ini.ValueExists(section, key), present);
            // The sentinel shows that TryReadValue leaves its output argument alone when the key
            // is absent.
            QString read = QStringLiteral("unchanged");
            QCOMPARE(ini.TryReadValue(section, key, read), present);
            QCOMPARE(read, present ? value : QStringLiteral("unchanged"));
            QCOMPARE(ini.ReadString(section, key, QStringLiteral("def")), present ? value : QStringLiteral("def"));
        }
    }

    // Every line of a section, repeats included, as the file spells the keys.
    void entries()
    {
        const QString path = write(QStringLiteral("entries.Txt"), QByteArray(sampleLines.join("\r\n")) + "\r\n");
        const TIniFile ini(path);
        QStringList seen;
        for (const TIniEntry &entry : ini.Entries(QStringLiteral("PARAMETRAR")))
            seen << entry.Key + u'=' + entry.Value;
        // Keys keep the file's spelling (t2, Tomt), and values come out trimmed and unquoted.
        // Repeated keys and both Parametrar headers appear in file order. Comments, lines without
        // an equals sign and "[Halv" give no entry.
        QCOMPARE(seen, QStringList({"T1=10", "t2=2,5", "Tomt=", "Blank=", "Citat=  hej  ", "Apostrof=x",
                                    "Blandat=\"x'", "Ensam=\"", "Inre=a\"b\"", "Yttre=a\"b", "Formel=a=b",
                                    "T1=99", QStringLiteral("Text=Värme åäö °C €"), "T4=4", "T1=98"}));
        // Annat holds Bara and its own T1.
        QCOMPARE(ini.Entries(QStringLiteral("Annat")).size(), 2);
        QVERIFY(ini.Entries(QStringLiteral("Saknas")).isEmpty());
    }

    // The floatValue -1.0 and intValue -7 are the defaults passed to the reader, so they mark a
    // value that did not parse. A comma decimal parses only under sv_SE. ReadInteger rejects both
    // 2,5 and 2.5. Hexadecimal written as 0x3F or $3F reads as 63 for ReadInteger but falls back
    // to the default for ReadFloat.
    void numbers_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<double>("floatValue");
        QTest::addColumn<int>("intValue");
        const QString sv = QStringLiteral("sv_SE");
        const QString c = QStringLiteral("C");
        QTest::newRow("sv comma") << sv << QByteArray("K=2,5") << 2.5 << -7;
        QTest::newRow("C comma") << c << QByteArray("K=2,5") << -1.0 << -7;
        QTest::newRow("C point") << c << QByteArray("K=2.5") << 2.5 << -7;
        // The quotes are stripped first, and the remaining " 70 " still parses as 70.
        QTest::newRow("blanks and quotes") << sv << QByteArray("K = ' 70 ' ") << 70.0 << -7;
        QTest::newRow("integer") << c << QByteArray("K=70") << 70.0 << 70;
        QTest::newRow("hexadecimal") << c << QByteArray("K=0x3F") << -1.0 << 63;
        QTest::newRow("quoted hexadecimal") << c << QByteArray("K=\"$3F\"") << -1.0 << 63;
        QTest::newRow("empty") << sv << QByteArray("K=") << -1.0 << -7;
        QTest::newRow("word") << sv << QByteArray("K=tio") << -1.0 << -7;
        QTest::newRow("absent") << sv << QByteArray("Annan=5") << -1.0 << -7;
    }
    void numbers()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, line);
        QFETCH(double, floatValue);
        QFETCH(int, intValue);
        QLocale::setDefault(QLocale(locale));
        // The section is written as [S] but looked up as "s", and the key K as "k", which relies
        // on case-insensitive matching.
        const TIniFile ini(write(QStringLiteral("numbers.ini"), "[S]\n" + line + "\n"));
        QCOMPARE(ini.ReadFloat(QStringLiteral("s"), QStringLiteral("k"), -1.0), floatValue);
        QCOMPARE(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("k"), -7), intValue);
    }

    void missingFile()
    {
        const TIniFile ini(dir_.filePath(QStringLiteral("saknas.Txt")));
        QVERIFY(!ini.Exists());
        QVERIFY(!ini.IsReadable());
        QVERIFY(!ini.ValueExists(QStringLiteral("Parametrar"), QStringLiteral("T1")));
        QCOMPARE(ini.ReadInteger(QStringLiteral("Parametrar"), QStringLiteral("MaxTid"), 180), 180);
        QCOMPARE(ini.ReadFloat(QStringLiteral("Parametrar"), QStringLiteral("T1"), 100.0), 100.0);
        // Reading defaults from a missing file must not create it.
        QVERIFY(!QFile::exists(ini.FileName()));
    }

    // A directory at the path counts as existing but not readable, and no lookup finds anything in
    // it.
    void directoryIsNotReadable()
    {
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("mapp.Txt")));
        const TIniFile ini(dir_.filePath(QStringLiteral("mapp.Txt")));
        QVERIFY(ini.Exists());
        QVERIFY(!ini.IsReadable());
        QVERIFY(!ini.ValueExists(QStringLiteral("Parametrar"), QStringLiteral("T1")));
    }

    void fileLeftUntouched()
    {
        // The file has no trailing line end, so its exact bytes can be compared afterwards.
        const QByteArray bytes = sampleLines.join("\r\n");
        const QString path = write(QStringLiteral("orörd.Txt"), bytes);
        {
            const TIniFile ini(path);
            QVERIFY(ini.ValueExists(QStringLiteral("Parametrar"), QStringLiteral("T1")));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
