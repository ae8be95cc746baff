// The visit's story in its store and the copies as files: what an earlier
// version's journal becomes, what a spreadsheet is given and may change,
// a damaged store, and what a run stopped halfway leaves.

#include "Backups.h"
#include "SafeFile.h"
#include "Settings.h"
#include "Sqlite.h"
#include "Store.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The autumn hour of a Swedish installer's computer.
const bool SwedishTime = [] { return qputenv("TZ", "Europe/Stockholm"); }();

TChange change(const QDateTime &when, const QString &key, const QString &after)
{
    TChange made;
    made.When = when;
    made.Port = QStringLiteral("/dev/ttyUSB0");
    made.Version = QStringLiteral("Kalo40-v2.3");
    made.Key = key;
    made.Before = QStringLiteral("1");
    made.After = after;
    made.Source = QStringLiteral("fil.Txt");
    return made;
}

QStringList named(const QList<TChange> &changes)
{
    QStringList names;
    for (const TChange &c : changes)
        names << QStringLiteral("%1 %2: %3 → %4 (%5)")
                     .arg(c.When.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t")), c.Key, c.Before, c.After, c.Source);
    return names;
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

class TestStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(SwedishTime); }
    void init() { QDir(TSettings::DataFolder()).removeRecursively(); }

    // An earlier version's journal and visit go into the store once, in one
    // go: every line that can be read, the autumn's repeated hour in its
    // first meaning, and the lines that cannot be read named, not skipped
    // silently. The old files stay, under names that say so.
    void earlierJournalTakenIn()
    {
        QVERIFY(QDir().mkpath(TSettings::DataFolder()));
        WriteTestFile(TStore::ExportPath(), "\xEF\xBB\xBFTid\tSerieport\tVersion\tNyckel\tFöre\tEfter\tKälla\r\n"
                                            "2026-10-25 02:30:00\tCOM3\tv\tT1\t1\t2\tfil.Txt\r\n"
                                            "inte en rad\r\n"
                                            "2026-12-15 10:00:00\tCOM3\tv\tTempSet\t70\t72\tÅkerö.Txt\r\n"
                                            "2026-12-15 10:01:00\tCOM3\tv\tPT\t3");
        WriteTestFile(TSettings::DataFolder() + QStringLiteral("/besök.ini"),
                      "[Besok]\nStart=2026-12-15T10:00:00\nSenast=2026-12-15T10:01:00\nVersion=v\nVarden=TempSet=72\n");
        TStore store;
        const TOutcome opened = store.Open();
        QVERIFY2(opened.Ok(), qPrintable(opened.Error));
        QCOMPARE(store.ImportNote(),
                 QStringLiteral("2 ändringar lästes in från den tidigare ändringsloggen (nu %1). Rader som inte kunde "
                                "läsas och inte togs med: 3, 5.")
                     .arg(QDir::toNativeSeparators(TSettings::DataFolder() + QStringLiteral("/ändringar-inläst.tsv"))));
        const TChangesRead read = ReadChanges();
        QVERIFY(read.Ok());
        QCOMPARE(read.Changes.size(), 2);
        // Summer time's 02:30, an hour before the winter's (where the
        // computer keeps Swedish time, as the test asks).
        if (QDateTime(QDate(2026, 10, 25), QTime(1, 0)).offsetFromUtc() == 7200)
            QCOMPARE(read.Changes.at(0).When.toUTC(), QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC));
        QCOMPARE(read.Changes.at(1).Source, QStringLiteral("Åkerö.Txt"));
        QCOMPARE(read.Changes.at(1).Visit, 0);
        QVERIFY(QFile::exists(TSettings::DataFolder() + QStringLiteral("/ändringar-inläst.tsv")));
        QVERIFY(QFile::exists(TSettings::DataFolder() + QStringLiteral("/besök-inläst.ini")));
        QVERIFY(!QFile::exists(TSettings::DataFolder() + QStringLiteral("/besök.ini")));
        QCOMPARE(store.OpenVisits(QDateTime(QDate(2026, 12, 15), QTime(11, 0)), 8).size(), 1);

        // Once: a file put back in its place is the export's, never read again.
        WriteTestFile(TStore::ExportPath(), "2026-12-15 10:00:00\tCOM3\tv\tT2\t1\t2\tfil.Txt\n");
        TStore again;
        QVERIFY(again.Open().Ok());
        QVERIFY(again.ImportNote().isEmpty());
        QCOMPARE(ReadChanges().Changes.size(), 2);
    }

    // The spreadsheet's copy is made from the store and never read back:
    // added to while it is as Torvix left it, made again whole when someone
    // saved it otherwise, and nothing in it changes the story.
    void exportMadeFromTheStore()
    {
        TStore store;
        QVERIFY(store.Open().Ok());
        const QDateTime at(QDate(2026, 12, 15), QTime(10, 0));
        store.AddChange(change(at, QStringLiteral("T1"), QStringLiteral("2")), 0);
        QVERIFY(store.Export().Ok());
        QByteArray first = FileBytes(TStore::ExportPath());
        QVERIFY(first.startsWith("\xEF\xBB\xBF" + ChangeExportHeader().toUtf8() + '\n'));
        store.AddChange(change(at.addSecs(60), QStringLiteral("T2"), QStringLiteral("3")), 0);
        QVERIFY(store.Export().Ok());
        const QByteArray both = FileBytes(TStore::ExportPath());
        QVERIFY(both.startsWith(first));
        QCOMPARE(both.count('\n'), 3);

        // Saved by a spreadsheet: line ends changed, the mark and a row gone.
        QByteArray resaved = both.mid(3);
        resaved.replace('\n', "\r\n");
        resaved = resaved.left(resaved.lastIndexOf("\r\n", resaved.size() - 3) + 2);
        WriteTestFile(TStore::ExportPath(), resaved);
        store.AddChange(change(at.addSecs(120), QStringLiteral("T3"), QStringLiteral("4")), 0);
        QVERIFY(store.Export().Ok());
        const QByteArray remade = FileBytes(TStore::ExportPath());
        QVERIFY(remade.startsWith(both));
        QCOMPARE(remade.count('\n'), 4);
        QCOMPARE(named(ReadChanges().Changes).size(), 3);

        // Held by another program (here: a folder in its place): a warning naming it.
        QVERIFY(QFile::remove(TStore::ExportPath()));
        QVERIFY(QDir().mkpath(TStore::ExportPath()));
        const TOutcome blocked = store.Export();
        QVERIFY(!blocked.Ok());
        QVERIFY2(blocked.Error.startsWith(QDir::toNativeSeparators(TStore::ExportPath())), qPrintable(blocked.Error));
    }

    // log --since reads from the index: the day's changes, a clock set back
    // between them or not, in the order they were made.
    void changesFromAMoment()
    {
        TStore store;
        QVERIFY(store.Open().Ok());
        const QDateTime day(QDate(2026, 12, 15), QTime(10, 0));
        store.AddChange(change(day.addDays(-1), QStringLiteral("T1"), QStringLiteral("1")), 0);
        store.AddChange(change(day, QStringLiteral("T2"), QStringLiteral("2")), 0);
        store.AddChange(change(day.addSecs(-1), QStringLiteral("T3"), QStringLiteral("3")), 0);
        QStringList keys;
        store.ForEachChange(QDateTime(day.date(), QTime(0, 0)), [&keys](const TChange &c) { keys << c.Key; });
        QCOMPARE(keys, (QStringList{"T2", "T3"}));
    }

    // A store of the earlier layout, whose sends keep no word of what the
    // user wrote, is taken forward: its old sends read as asked nothing,
    // new ones keep what was written and the change they made says it.
    void earlierLayoutTakenForward()
    {
        const QDateTime now(QDate(2026, 12, 15), QTime(9, 45));
        qint64 old = 0;
        {
            TStore made;
            QVERIFY(made.Open().Ok());
            const TStoredVisit visit = made.StartVisit({QStringLiteral("Kalo40-v2.3"), {{QStringLiteral("T2"), 458}}},
                                                       QString(), QStringLiteral("/dev/ttyUSB0"), now);
            old = made.AddSend(visit.Id, QStringLiteral("TempSet"), 72, true, 70, QStringLiteral("fil.Txt"));
        }
        {
            TSqlite earlier;
            earlier.Open(TStore::Path());
            earlier.Exec("ALTER TABLE sends DROP COLUMN asked; PRAGMA user_version = 1");
        }
        TStore store;
        QVERIFY(store.Open().Ok());
        const QList<TStoredVisit> visits = store.OpenVisits(now, 8);
        QCOMPARE(visits.size(), 1);
        const qint64 visit = visits.at(0).Id;
        const qint64 sent = store.AddSend(visit, QStringLiteral("T2"), 457, true, 458, QStringLiteral("fil.Txt"),
                                          QStringLiteral("30"));
        TChange made = change(now, QStringLiteral("T2"), QStringLiteral("29,95"));
        made.Asked = QStringLiteral("30");
        store.SettleSend(sent, true, &made, visit);
        const QList<TChange> changes = store.Changes(visit);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).Asked, QStringLiteral("30"));
        const QList<TStoredSend> awaiting = store.Awaiting(visits.at(0).ControllerId);
        QCOMPARE(awaiting.size(), 1);
        QCOMPARE(awaiting.at(0).Id, old);
        QCOMPARE(awaiting.at(0).Asked, QString());
    }

    // Another Torvix holding the store for longer than a few seconds is a
    // failure that says so, not a wait without end.
    void lockedByAnother()
    {
        TStore store;
        QVERIFY(store.Open().Ok());
        TSqlite other;
        other.Open(TStore::Path());
        TSqlite::TTransaction holding(other);
        try {
            store.AddChange(change(QDateTime::currentDateTime(), QStringLiteral("T1"), QStringLiteral("2")), 0);
            QFAIL("the change went in under another's lock");
        } catch (const EStoreError &error) {
            QVERIFY2(error.Message().contains(QStringLiteral("håller historiken låst")), qPrintable(error.Message()));
        }
    }

    // A damaged store is never written over: it is left as it is until the
    // user agrees to keep it aside and start a new one.
    void corruptStoreKeptAside()
    {
        QVERIFY(QDir().mkpath(TSettings::DataFolder()));
        const QByteArray garbage = QByteArray("SQLite format 3") + QByteArray(5000, 'x');
        WriteTestFile(TStore::Path(), garbage);
        TStore store;
        const TOutcome opened = store.Open();
        QVERIFY(!opened.Ok());
        QVERIFY(store.Corrupt());
        QVERIFY2(opened.Error.contains(QStringLiteral("skadad")), qPrintable(opened.Error));
        QCOMPARE(FileBytes(TStore::Path()), garbage);
        QString aside;
        QVERIFY(store.StartAnew(&aside).Ok());
        QCOMPARE(FileBytes(aside), garbage);
        QVERIFY(store.IsOpen());
        QVERIFY(ReadChanges().Ok());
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

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
