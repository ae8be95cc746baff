// The journal of changes and the copies as files: what a spreadsheet and a
// later run read back, and what a run stopped halfway leaves.

#include "Backups.h"
#include "Journal.h"
#include "SafeFile.h"
#include "Settings.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

TChange change(const QString &when, const QString &key, const QString &after)
{
    return {QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("/dev/ttyUSB0"),
            QStringLiteral("Kalo40-v2.3"), key, QStringLiteral("1"), after, QStringLiteral("fil.Txt")};
}

// A copy as Torvix writes it (Windows-1252), dated by its first lines.
void writeCopy(const QString &name, const QString &when)
{
    WriteTestFile(BackupFolder() + u'/' + name,
               QStringLiteral("; Säkerhetskopia av styrsystemets värden, gjord av Torvix före en skrivning\r\n"
                              "; Datum: %1\r\n[Parametrar]\r\nTempSet=70\r\n")
                   .arg(when)
                   .toLatin1());
}

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void init() { QDir(TSettings::DataFolder()).removeRecursively(); }

    // A new journal starts with a byte-order mark and its header, so that a
    // spreadsheet reads å, ä and ö; Torvix reads it back as written, each
    // text field on a line of its own.
    void writtenAndReadBack()
    {
        TJournal journal;
        const TOutcome opened = journal.Open();
        QVERIFY2(opened.Ok(), qPrintable(opened.Error));
        TChange odd = change(QStringLiteral("2026-12-15 23:59:59"), QStringLiteral("TempSet"), QStringLiteral("72"));
        odd.Version = QStringLiteral("Kalo40\tv2.3\r\n");
        odd.Source = QStringLiteral("återställning (kopia.Txt)");
        QVERIFY(journal.Append(odd).Ok());
        QVERIFY(journal.Close().Ok());
        const QByteArray bytes = FileBytes(ChangeJournalPath());
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF" + ChangeJournalHeader().toUtf8() + '\n'));
        QCOMPARE(bytes.count('\n'), 2);

        const TJournalRead read = ReadChanges();
        QVERIFY(read.Ok());
        QCOMPARE(read.Changes.size(), 1);
        QCOMPARE(read.Changes.at(0).Version, StoredText(odd.Version));
        QCOMPARE(read.Changes.at(0).Version, QStringLiteral("Kalo40 v2.3"));
        QCOMPARE(read.Changes.at(0).Source, odd.Source);
        QCOMPARE(read.Changes.at(0).When, odd.When);
    }

    // A line cut short by a program that stopped keeps its own line; the
    // next change starts on a line of its own. A journal made elsewhere,
    // without the mark, is read as well.
    void lineCutShort()
    {
        WriteTestFile(ChangeJournalPath(), ChangeJournalHeader().toUtf8() + "\n2026-12-15 10:00:00\t/dev/ttyUSB0\tv\tT1\t1\t2\tx\n2026-12-15 10:0");
        TJournal journal;
        QVERIFY(journal.Append(change(QStringLiteral("2026-12-15 10:01:00"), QStringLiteral("PT"), QStringLiteral("5"))).Ok());
        QVERIFY(journal.Close().Ok());
        const TJournalRead read = ReadChanges();
        QCOMPARE(read.Changes.size(), 2);
        QCOMPARE(read.Changes.at(0).Key, QStringLiteral("T1"));
        QCOMPARE(read.Changes.at(1).Key, QStringLiteral("PT"));
    }

    // The first change of a day, found without reading the days before.
    void findDay_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("before all") << QDate(2026, 12, 1) << QStringList{"A", "B", "C", "D", "E", "F"};
        QTest::newRow("the first day") << QDate(2026, 12, 10) << QStringList{"A", "B", "C", "D", "E", "F"};
        QTest::newRow("a day in between") << QDate(2026, 12, 11) << QStringList{"D", "E", "F"};
        QTest::newRow("a day without changes") << QDate(2026, 12, 12) << QStringList{"F"};
        QTest::newRow("the last day") << QDate(2026, 12, 13) << QStringList{"F"};
        QTest::newRow("after all") << QDate(2026, 12, 14) << QStringList();
    }
    void findDay()
    {
        QFETCH(QDate, day);
        QFETCH(QStringList, keys);
        TJournal journal;
        const QList<QPair<QString, QString>> lines{{"2026-12-10 08:00:00", "A"}, {"2026-12-10 09:00:00", "B"},
                                                   {"2026-12-10 23:59:59", "C"}, {"2026-12-11 00:00:00", "D"},
                                                   {"2026-12-11 12:00:00", "E"}, {"2026-12-13 07:00:00", "F"}};
        for (const auto &line : lines)
            QVERIFY(journal.Append(change(line.first, line.second, QStringLiteral("2"))).Ok());
        QVERIFY(journal.Close().Ok());
        // A line from elsewhere in the middle is passed over.
        QFile file(ChangeJournalPath());
        QVERIFY(file.open(QIODevice::Append));
        file.write("något annat\n");
        file.close();

        TJournalReader reader;
        QVERIFY(reader.Open().Ok());
        QStringList found;
        reader.ForEach(reader.FindDay(day), [&found](const TChange &c) {
            found << c.Key;
            return true;
        });
        QCOMPARE(found, keys);
    }

    // Copies made within one second are listed newest first, by their number.
    void copiesNewestFirst()
    {
        writeCopy(QStringLiteral("kopia-2026-12-15-101500.Txt"), QStringLiteral("2026-12-15 10:15:00"));
        for (int n : {2, 3, 9, 10})
            writeCopy(QStringLiteral("kopia-2026-12-15-101500-%1.Txt").arg(n), QStringLiteral("2026-12-15 10:15:00"));
        writeCopy(QStringLiteral("kopia-2026-12-15-101459.Txt"), QStringLiteral("2026-12-15 10:14:59"));
        writeCopy(QStringLiteral("kopia-2026-12-15-101501.Txt"), QStringLiteral("2026-12-15 10:15:01"));
        QStringList names;
        for (const TBackup &copy : ListBackups())
            names << QFileInfo(copy.Path).fileName();
        QCOMPARE(names, (QStringList{"kopia-2026-12-15-101501.Txt", "kopia-2026-12-15-101500-10.Txt",
                                     "kopia-2026-12-15-101500-9.Txt", "kopia-2026-12-15-101500-3.Txt",
                                     "kopia-2026-12-15-101500-2.Txt", "kopia-2026-12-15-101500.Txt",
                                     "kopia-2026-12-15-101459.Txt"}));
    }

    // A name is given only where none is: nothing is replaced.
    void newNamesOnly()
    {
        QTemporaryDir dir;
        const QString made = dir.filePath(QStringLiteral("ny.tmp"));
        const QString name = dir.filePath(QStringLiteral("kopia.Txt"));
        WriteTestFile(name, "första");
        WriteTestFile(made, "andra");
        bool taken = false;
        QString error;
        QVERIFY(!PublishNewFile(made, name, taken, error));
        QVERIFY(taken);
        QCOMPARE(FileBytes(name), QByteArray("första"));
        QVERIFY(PublishNewFile(made, dir.filePath(QStringLiteral("kopia-2.Txt")), taken, error));
        QCOMPARE(FileBytes(dir.filePath(QStringLiteral("kopia-2.Txt"))), QByteArray("andra"));
        QVERIFY(!QFile::exists(made));
    }

    // What a run stopped while writing a copy or a journal left is cleared
    // by the next, once nobody has written to it for a while.
    void leftoversCleared()
    {
        const QString stale = BackupFolder() + QStringLiteral("/.kopia-gammal.tmp");
        const QString fresh = BackupFolder() + QStringLiteral("/.kopia-ny.tmp");
        WriteTestFile(stale, "halv");
        WriteTestFile(fresh, "halv");
        QFile old(stale);
        QVERIFY(old.open(QIODevice::ReadWrite));
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        old.close();
        const TSavedCopy saved = SaveBackup({}, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("v"), QString());
        QVERIFY(saved.Ok());
        const TBackup &copy = saved.Copy;
        QVERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(fresh));
        const QStringList left = QDir(BackupFolder()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, (QStringList{".kopia-ny.tmp", QFileInfo(copy.Path).fileName()}));
    }

    // Texts as they are kept: one line, no tab or control character.
    void storedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "Storgatan 1" << "Storgatan 1";
        QTest::newRow("tab") << "Kalo40\tv2" << "Kalo40 v2";
        QTest::newRow("line breaks") << "a\r\nb\u2028c" << "a  b c";
        QTest::newRow("control characters") << QStringLiteral("v\x01" "2\u0085") << "v 2";
        QTest::newRow("blanks around") << "  v2 " << "v2";
        QTest::newRow("letters of ours") << "Åkerö" << "Åkerö";
    }
    void storedText()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QCOMPARE(StoredText(text), stored);
        QCOMPARE(StoredText(stored), stored);
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
