// Visits through torvix-cli, each step a run of its own as a script or an
// installer makes it: the simulators' frame logs held against the visit's
// story in the store, the copies and the service record.

#include "Adapter.h"
#include "Backups.h"
#include "CliRun.h"
#include "Sqlite.h"
#include "Store.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

class TestCliVisits : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    CliPlace place;

    QString dataFolder() const { return place.dataHome + QStringLiteral("/Torvix"); }
    QString storePath() const { return dataFolder() + QStringLiteral("/historik.db"); }
    QString exportPath() const { return dataFolder() + QStringLiteral("/ändringar.tsv"); }

    QString file(const QString &name, const QByteArray &content)
    {
        return WriteTestFile(dir.filePath(name), content);
    }

    // The store's changes as "key before → after (source)".
    QStringList journal()
    {
        QStringList lines;
        for (const TChange &change : ReadChanges().Changes)
            lines << QStringLiteral("%1: %2 → %3 (%4)").arg(change.Key, change.Before, change.After, change.Source);
        return lines;
    }

    // Each write in the store, in the order sent, and what became of it.
    QStringList sendStates()
    {
        QStringList states;
        TSqlite db;
        db.Open(storePath());
        TSqlStatement query = db.Prepare("SELECT key, state FROM sends ORDER BY id");
        while (query.Step())
            states << query.Text(0) + u' ' + query.Text(1);
        return states;
    }

    // The record's section "Ändringar", made by a run of its own.
    QString recordedChanges(const QString &port, const CliPlace &at)
    {
        const QString pdf = dir.filePath(QStringLiteral("protokoll.pdf"));
        QFile::remove(pdf);
        CliPlace recordAt = at;
#ifdef TORVIX_SANITIZED
        // LeakSanitizer's own tracer crashes at the end of this run on some
        // machines ("Tracer caught signal 11"), a fault of the tool; the
        // record's runs in tst_cli keep the leak check.
        recordAt.extra.insert(QStringLiteral("ASAN_OPTIONS"),
                            QString::fromLocal8Bit(qgetenv("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
#endif
        const CliRun run = RunCli({QStringLiteral("record"), port, QStringLiteral("-o"), pdf}, recordAt);
        if (run.code != 0)
            return QStringLiteral("record: %1 %2").arg(run.code).arg(run.err);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        text.waitForFinished(30000);
        const QString all = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        // Up to the next heading, or the foot of the page.
        return all.section(QStringLiteral("Ändringar "), 1)
            .section(QStringLiteral(" Avläsning"), 0, 0)
            .section(QStringLiteral(" Serviceprotokoll "), 0, 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        place.dataHome = dir.filePath(QStringLiteral("data"));
        // The test reads the copies where the runs keep them.
        qputenv("XDG_DATA_HOME", QFile::encodeName(place.dataHome));
    }
    void init() { QDir(dataFolder()).removeRecursively(); }

    // Step by step through one adapter; the record at the end lists the
    // visit of the controller it reads, and nothing of any other.
    void visits_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QStringList>("journaled");
        QTest::newRow("two customers on one adapter")
            << QStringList{"plug", "write 0 TempSet=75", "plug --version-text Kalo40-v9.9", "write 0 T2=30"}
            << "T2: 30 s begärt, 29,95 s lagrat, var 30,02 s, kl. HH:MM"
            << QStringList{"TempSet: 70 → 75 (fil.Txt)", "T2: 30,02 → 29,95 (fil.Txt)"};
        QTest::newRow("across midnight")
            << QStringList{"clock 2026-12-15 23:59:30", "plug", "write 0 TempSet=75", "clock 2026-12-16 00:02:00",
                           "write 0 T1=12", "clock 2026-12-16 00:03:00"}
            << "Önskad Temp: 70 → 75 °C, kl. 23:59 (TempSet) T1: 9,97 → 12 s, kl. 00:02"
            << QStringList{"TempSet: 70 → 75 (fil.Txt)", "T1: 9,97 → 12 (fil.Txt)"};
        QTest::newRow("a long visit without a long pause")
            << QStringList{"clock 2026-12-15 07:00:00", "plug", "write 0 TempSet=75", "clock 2026-12-15 12:00:00",
                           "write 0 T1=12", "clock 2026-12-15 16:00:00", "write 0 PT=5", "clock 2026-12-15 16:01:00"}
            << "Önskad Temp: 70 → 75 °C, kl. 07:00 (TempSet) T1: 9,97 → 12 s, kl. 12:00 K-Värde Täljare: 3 → 5, kl. 16:00 (PT)"
            << QStringList{"TempSet: 70 → 75 (fil.Txt)", "T1: 9,97 → 12 (fil.Txt)", "PT: 3 → 5 (fil.Txt)"};
        QTest::newRow("answered with the value sent, kept the old one")
            << QStringList{"plug --echo-only U", "write 4 TempSet=72 --verify"}
            << "Önskad Temp: ändrad och återställd till 70 °C, kl. HH:MM (TempSet)"
            << QStringList{"TempSet: 70 → 72 (fil.Txt)", "TempSet: 72 → 70 (avläsning)"};
        QTest::newRow("answered by a line end, read by another run")
            << QStringList{"plug --cr-only-write U", "write 4 TempSet=72", "read"}
            << "Önskad Temp: 70 → 72 °C, bekräftad vid avläsning, kl. HH:MM (TempSet)"
            << QStringList{"TempSet: 70 → 72 (fil.Txt)"};
        QTest::newRow("two burners served in turn")
            << QStringList{"plug", "write 0 TempSet=75", "plug --version-text Kalo40-v9.9", "write 0 T1=12",
                           "plug --value U=004B", "write 0 PT=5"}
            << "Önskad Temp: 70 → 75 °C, kl. HH:MM (TempSet) K-Värde Täljare: 3 → 5, kl. HH:MM (PT)"
            << QStringList{"TempSet: 70 → 75 (fil.Txt)", "T1: 9,97 → 12 (fil.Txt)", "PT: 3 → 5 (fil.Txt)"};
        QTest::newRow("the export saved by a spreadsheet")
            << QStringList{"plug", "write 0 MaxTid=258", "resave", "write 0 TempSet=75"}
            << "MaxTid/Körning: 240 → 258 minuter, kl. HH:MM (MaxTid) Önskad Temp: 70 → 75 °C, kl. HH:MM (TempSet)"
            << QStringList{"MaxTid: 240 → 258 (fil.Txt)", "TempSet: 70 → 75 (fil.Txt)"};
        QTest::newRow("the clock set back a second")
            << QStringList{"clock 2026-12-15 10:00:00", "plug", "write 0 TempSet=75", "clock 2026-12-15 09:59:59",
                           "write 0 T1=12"}
            << "Önskad Temp: 70 → 75 °C, kl. HH:MM (TempSet) T1: 9,97 → 12 s, kl. HH:MM"
            << QStringList{"TempSet: 70 → 75 (fil.Txt)", "T1: 9,97 → 12 (fil.Txt)"};
        QTest::newRow("answered by a line end, read back with the value sent")
            << QStringList{"plug --cr-only-write U", "write 0 TempSet=72 --verify"}
            << "Önskad Temp: 70 → 72 °C, bekräftad vid avläsning, kl. HH:MM (TempSet)"
            << QStringList{"TempSet: 70 → 72 (fil.Txt)"};
        QTest::newRow("written over itself, then back and forth")
            << QStringList{"plug", "write 0 T1=9,97", "write 0 LarmMask=0x1D", "write 0 LarmMask=0x3F",
                           "write 0 LarmMask=0x2F"}
            << "Stanna vid larm: Maxtemperatur stoppar → stoppar inte, kl. HH:MM (LarmMask)"
            << QStringList{"LarmMask: 63 → 29 (fil.Txt)", "LarmMask: 29 → 63 (fil.Txt)", "LarmMask: 63 → 47 (fil.Txt)"};
        QTest::newRow("changed and put back")
            << QStringList{"plug", "write 0 TempSet=75", "write 0 TempSet=70"}
            << "Önskad Temp: ändrad och återställd till 70 °C, kl. HH:MM (TempSet)"
            << QStringList{"TempSet: 70 → 75 (fil.Txt)", "TempSet: 75 → 70 (fil.Txt)"};
    }
    void visits()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, recorded);
        QFETCH(QStringList, journaled);
        Adapter adapter;
        CliPlace at = place;
        for (const QString &step : steps) {
            QStringList words = step.split(u' ');
            const QString what = words.takeFirst();
            if (what == u"plug") {
                QVERIFY(adapter.Plug(words));
            } else if (what == u"clock") {
#ifdef TORVIX_NO_FAKE_CLOCK
                QSKIP("libfaketime cannot be preloaded beside the sanitizers' runtime; tst_visit covers midnight");
#endif
                // Every later run starts at this time again: the record needs a
                // clock of its own after the last write, or the visit's last
                // command would lie in its future. The library without its
                // wrapper program: nothing shared between the runs.
                QVERIFY2(QFileInfo::exists(QStringLiteral(TORVIX_LIBFAKETIME)), "libfaketime is missing");
                at.extra.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TORVIX_LIBFAKETIME));
                at.extra.insert(QStringLiteral("FAKETIME"), u'@' + words.join(u' '));
                at.extra.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
            } else if (what == u"write") {
                const int code = words.takeFirst().toInt();
                const QString values = file(QStringLiteral("fil.Txt"), "[Parametrar]\n" + words.takeFirst().toUtf8() + '\n');
                const CliRun run = RunCli(QStringList{QStringLiteral("write"), adapter.Path(), values} + words, at);
                QVERIFY2(run.code == code, qPrintable(QStringLiteral("%1: %2 %3").arg(step).arg(run.code).arg(run.err)));
            } else if (what == u"read") {
                const CliRun run = RunCli({QStringLiteral("read"), adapter.Path(), QStringLiteral("-o"),
                                           dir.filePath(QStringLiteral("läst.Txt"))},
                                          at);
                QVERIFY2(run.code == 0, qPrintable(run.err));
            } else if (what == u"resave") {
                // As a spreadsheet saves it: no byte-order mark, Windows line ends, a row gone.
                QByteArray bytes = FileBytes(exportPath()).mid(3);
                bytes.replace('\n', "\r\n");
                WriteTestFile(exportPath(), bytes.left(bytes.indexOf("\r\n") + 2));
            } else {
                QFAIL(qPrintable(step));
            }
        }
        QCOMPARE(journal(), journaled);
        const QString changes = recordedChanges(adapter.Path(), at);
        QStringList pieces;
        for (const QString &piece : recorded.split(QStringLiteral("HH:MM")))
            pieces << QRegularExpression::escape(piece);
        const QRegularExpression pattern(u'^' + pieces.join(QStringLiteral("\\d\\d:\\d\\d")) + u'$');
        QVERIFY2(pattern.match(changes).hasMatch(), qPrintable(changes));
    }

    // The line lost halfway through a write, and the adapter then plugged
    // into another burner: that one gets a copy of its own before anything
    // is sent to it, and its record lists only its own changes.
    void lostLineThenAnotherController()
    {
        Adapter adapter;
        QVERIFY(adapter.Plug({QStringLiteral("--hang-up-after"), QString::number(PointCount + 1)}));
        const QString first = file(QStringLiteral("första.Txt"), "[Parametrar]\nPT=5\nTempSet=75\n");
        const CliRun lost = RunCli({QStringLiteral("write"), adapter.Path(), first}, place);
        QCOMPARE(lost.code, 2);
        // Sent in the list's order: the set point first, then the line went.
        QVERIFY2(lost.out.endsWith("TempSet: 70 → 75 (taget)\nPT: 3 → 5 (inget svar, kan ha nått styrsystemet)\n"),
                 lost.out.constData());
        QCOMPARE(journal(), QStringList{"TempSet: 70 → 75 (första.Txt)"});
        // What went out unanswered waits in the store for a reading of that controller.
        QCOMPARE(sendStates(), QStringList({"TempSet confirmed", "PT awaiting"}));

        QVERIFY(adapter.Plug({QStringLiteral("--version-text"), QStringLiteral("Kalo40-v9.9")}));
        const QString second = file(QStringLiteral("andra.Txt"), "[Parametrar]\nT1=12\n");
        QCOMPARE(RunCli({QStringLiteral("write"), adapter.Path(), second}, place).code, 0);
        const QList<QByteArray> frames = adapter.Sim().receivedFrames();
        QCOMPARE(frames.size(), PointCount + 1);
        for (const QByteArray &frame : frames.mid(0, PointCount))
            QVERIFY(frame.startsWith(" R"));
        QCOMPARE(frames.at(PointCount), QByteArray(" WM00B7\r"));
        const QList<TBackup> copies = ListBackups();
        QCOMPARE(copies.size(), 2);
        QCOMPARE(copies.at(0).Version, QStringLiteral("Kalo40-v9.9"));
        const QString changes = recordedChanges(adapter.Path(), place);
        QVERIFY2(QRegularExpression(QStringLiteral("^T1: 9,97 → 12 s, kl. \\d\\d:\\d\\d$")).match(changes).hasMatch(),
                 qPrintable(changes));
    }

    // Stopped by a signal at any step of a write: what the store holds,
    // once a later run has read the controller, is what the simulator took,
    // in its order: each write answered before the stop from its answer, the
    // one in flight from that reading. Nothing half-written is left behind.
    void stoppedBySignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("rounds");
        QTest::newRow("Ctrl+C") << SIGINT << 3;
        QTest::newRow("SIGTERM") << SIGTERM << 3;
#ifdef TORVIX_SANITIZED
        // The sanitizers' build runs each command several times slower: fewer rounds there.
        QTest::newRow("SIGKILL") << SIGKILL << 8;
#else
        QTest::newRow("SIGKILL") << SIGKILL << 30;
#endif
    }
    void stoppedBySignal()
    {
        QFETCH(int, signal);
        QFETCH(int, rounds);
        SimulatorProcess sim({QStringLiteral("--reply-delay"), QStringLiteral("20")});
        QVERIFY(sim.start());
        const QStringList keys{"T1", "T2", "T3", "T4", "TempSet"};
        QRandomGenerator random(20261217);
        for (int round = 0; round < rounds; ++round) {
            // New values each round, so that every write taken is a change.
            QByteArray content = "[Parametrar]\n";
            for (int k = 0; k < keys.size(); ++k)
                content += QStringLiteral("%1=%2\n").arg(keys.at(k)).arg(20 + round * 5 + k).toUtf8();
            const QString values = file(QStringLiteral("fem.Txt"), content);
            const qsizetype before = sim.receivedFrames().size();
            QProcess process;
            StartCli(process, {QStringLiteral("write"), sim.devicePath(), values}, place);
            QVERIFY(process.waitForStarted());
            // Anywhere from the copy's reading to the last write.
            const int at = random.bounded(20, 31);
            QTRY_VERIFY_WITH_TIMEOUT(sim.receivedFrames().size() - before >= at || process.state() == QProcess::NotRunning,
                                     60000);
            // A run that ended by itself has no process left to stop (and a
            // process id of 0 would signal the test's own process group).
            const qint64 pid = process.processId();
            if (pid > 0 && process.state() == QProcess::Running)
                ::kill(pid_t(pid), signal);
            FinishCli(process);
            const CliRun read = RunCli({QStringLiteral("read"), sim.devicePath(), QStringLiteral("-o"),
                                        dir.filePath(QStringLiteral("läst.Txt"))},
                                       place);
            QVERIFY2(read.code == 0, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(read.err)));
        }
        // Every write the simulator took is one change in the store, in its order.
        QStringList taken;
        for (const QByteArray &frame : WritesOf(sim))
            taken << QString::fromLatin1(frame.mid(2, 1));
        QStringList stored;
        for (const TChange &change : ReadChanges().Changes) {
            QVERIFY2(change.Source == u"fem.Txt", qPrintable(change.Source));
            stored << change.Key;
        }
        QCOMPARE(stored.size(), taken.size());
        for (const QString &state : sendStates())
            QVERIFY2(!state.endsWith(QStringLiteral("awaiting")), qPrintable(state));
        const QStringList left = QDir(dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : left)
            QVERIFY2(name.startsWith(QStringLiteral("historik.db")) || name == u"ändringar.tsv" || name == u"säkerhetskopior",
                     qPrintable(name));
        for (const QString &name : QDir(dataFolder() + QStringLiteral("/säkerhetskopior")).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(name.startsWith(QStringLiteral("kopia-")), qPrintable(name));
    }

    // A store that cannot be kept fails the command with an exit code of
    // its own and the cause in Swedish; nothing is written through a link,
    // and nothing is sent that the store could not hold.
    void storeCannotBeKept_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("a folder") << "folder" << "det är en mapp";
        QTest::newRow("a link") << "link" << "det är en länk";
        QTest::newRow("no permission") << "permission" << "kan inte skrivas";
        QTest::newRow("disk full") << "full" << "Disken är full";
        QTest::newRow("removed during the write") << "removed" << "har tagits bort";
        QTest::newRow("removed during a read") << "removed while reading" << "har tagits bort";
        QTest::newRow("damaged") << "damaged" << "skadad";
        QTest::newRow("the disk cannot sync") << "unsynced" << "Disken svarade med ett fel";
    }
    void storeCannotBeKept()
    {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        const bool removed = kind.startsWith(QStringLiteral("removed"));
        SimulatorProcess sim({QStringLiteral("--reply-delay"), removed ? QStringLiteral("100") : QStringLiteral("0")});
        QVERIFY(sim.start());
        CliPlace at = place;
        QVERIFY(QDir().mkpath(dataFolder()));
        const QString outside = dir.filePath(QStringLiteral("annan.db"));
        TSqlite keeper;
        if (kind == u"folder") {
            QVERIFY(QDir().mkpath(storePath()));
        } else if (kind == u"link") {
            WriteTestFile(outside, "orörd\n");
            QVERIFY(QFile::link(outside, storePath()));
        } else if (kind == u"damaged") {
            WriteTestFile(storePath(), QByteArray("SQLite format 3") + QByteArray(5000, 'x'));
        } else if (kind == u"full") {
            // A data folder on a file system of its own, full to the last byte.
            const QString small = dir.filePath(QStringLiteral("liten"));
            QVERIFY(QDir().mkpath(small));
            at.dataHome = small;
            at.under = QStringList{QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                   QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$0\" || exit 9; "
                                                  "cat /dev/zero > \"$0/fyllnad\" 2>/dev/null; exec \"$@\""),
                                   small};
        } else if (kind == u"unsynced") {
            // A store in use (another Torvix keeps it open, and with it the
            // log of its latest commits), on a disk whose syncs fail from now on.
            QCOMPARE(RunCli({QStringLiteral("read"), sim.devicePath()}, at).code, 0);
            keeper.Open(storePath());
            keeper.Value("SELECT count(*) FROM visits");
            QCOMPARE(RunCli({QStringLiteral("read"), sim.devicePath()}, at).code, 0);
            at.extra.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TORVIX_FAILSYNC));
            at.extra.insert(QStringLiteral("TORVIX_FAIL_SYNC"), QStringLiteral("historik.db"));
        } else if (kind == u"permission") {
            if (geteuid() == 0) {
                // Root may write anywhere: the command runs as nobody, on a
                // line and a folder it may use but a data folder it may not.
                QVERIFY(QFile::setPermissions(sim.devicePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                                                    | QFile::WriteOther));
                QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                              | QFile::ReadOther | QFile::ExeOther));
                QVERIFY(QFile::setPermissions(place.dataHome, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                  | QFile::ReadOther | QFile::ExeOther));
                at.under = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                                       QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
                at.extra.insert(QStringLiteral("HOME"), dir.path());
            } else {
                QVERIFY(QFile::setPermissions(dataFolder(), QFile::ReadOwner | QFile::ExeOwner));
            }
        }
        const QString values = file(QStringLiteral("fem.Txt"), "[Parametrar]\nT1=12\nT2=31\nT3=61\nT4=21\nTempSet=75\n");
        QProcess process;
        // A read keeps the story of what it finds: the visit it belongs to.
        const bool reading = kind == u"removed while reading";
        StartCli(process, reading ? QStringList{QStringLiteral("read"), sim.devicePath()}
                                  : QStringList{QStringLiteral("write"), sim.devicePath(), values},
                 at);
        qsizetype writesBefore = 0;
        if (removed) {
            QTRY_VERIFY_WITH_TIMEOUT((reading ? sim.receivedFrames().size() : WritesOf(sim).size()) >= 2, 60000);
            QVERIFY(QDir(dataFolder()).removeRecursively());
            writesBefore = WritesOf(sim).size();
        }
        const CliRun run = FinishCli(process);
        QFile::setPermissions(dataFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(run.code, 5);
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(kind == u"full" ? at.dataHome : storePath())), qPrintable(run.err));
        QVERIFY2(run.err.contains(cause), qPrintable(run.err));
        // Nothing is sent without a store, and nothing more once it is gone:
        // at most the write whose frame was out when it went.
        QVERIFY2(WritesOf(sim).size() <= writesBefore + (kind == u"removed" ? 1 : 0),
                 qPrintable(QString::number(WritesOf(sim).size())));
        if (kind == u"link") {
            QFile other(outside);
            QVERIFY(other.open(QIODevice::ReadOnly));
            QCOMPARE(other.readAll(), QByteArray("orörd\n"));
        }
    }

    // A copy goes back only to the controller it is of: another burner (of
    // the same version, other values) needs --other-controller.
    void restoreToAnotherController()
    {
        Adapter adapter;
        QVERIFY(adapter.Plug());
        const QString values = file(QStringLiteral("en.Txt"), "[Parametrar]\nTempSet=75\n");
        QCOMPARE(RunCli({QStringLiteral("write"), adapter.Path(), values}, place).code, 0);
        const QString copy = ListBackups().at(0).Path;

        QVERIFY(adapter.Plug({QStringLiteral("--value"), QStringLiteral("M=0100"), QStringLiteral("--value"),
                              QStringLiteral("U=0050")}));
        const CliRun refused = RunCli({QStringLiteral("write"), adapter.Path(), copy}, place);
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("--other-controller")), qPrintable(refused.err));
        QVERIFY(WritesOf(adapter.Sim()).isEmpty());
        const CliRun restored = RunCli({QStringLiteral("write"), adapter.Path(), copy, QStringLiteral("--other-controller")}, place);
        QCOMPARE(restored.code, 0);
        QCOMPARE(WritesOf(adapter.Sim()), (QList<QByteArray>{" WM0098\r", " WU0046\r"}));

        // Its own copy goes back without a word.
        QVERIFY(adapter.Plug());
        QCOMPARE(RunCli({QStringLiteral("write"), adapter.Path(), values}, place).code, 0);
        const QString own = ListBackups().at(0).Path;
        QCOMPARE(RunCli({QStringLiteral("write"), adapter.Path(), own}, place).code, 0);
    }

    // A damaged store is kept aside and a new one started with --new-store,
    // and only then is anything sent.
    void damagedStoreStartedAnew()
    {
        SimulatorProcess sim;
        QVERIFY(sim.start());
        QVERIFY(QDir().mkpath(dataFolder()));
        const QByteArray damaged = QByteArray("SQLite format 3") + QByteArray(5000, 'x');
        WriteTestFile(storePath(), damaged);
        const QString values = file(QStringLiteral("en.Txt"), "[Parametrar]\nTempSet=75\n");
        QCOMPARE(RunCli({QStringLiteral("write"), sim.devicePath(), values}, place).code, 5);
        const CliRun anew = RunCli({QStringLiteral("write"), sim.devicePath(), values, QStringLiteral("--new-store")}, place);
        QCOMPARE(anew.code, 0);
        QVERIFY2(anew.err.contains(QStringLiteral("Den skadade historiken är sparad som")), qPrintable(anew.err));
        const QStringList aside = QDir(dataFolder()).entryList({QStringLiteral("historik-skadad-*.db")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(FileBytes(dataFolder() + u'/' + aside.at(0)), damaged);
        QCOMPARE(journal(), QStringList{"TempSet: 70 → 75 (en.Txt)"});
    }

    // Runs started at once, each to a controller of its own, each get a
    // copy of their own under a name no other takes, a visit of their own,
    // and every change once; no reading is taken for a change. The list of
    // copies shows them newest first.
    void concurrentCopies()
    {
#ifdef TORVIX_SANITIZED
        // As many at once as the sanitizers' build can start in reasonable time.
        constexpr int Runs = 16;
#else
        constexpr int Runs = 50;
#endif
        std::vector<std::unique_ptr<SimulatorProcess>> sims;
        std::vector<std::unique_ptr<QProcess>> runs;
        const QString values = file(QStringLiteral("en.Txt"), "[Parametrar]\nTempSet=75\n");
        // As many burners, each a controller of its own.
        for (int n = 0; n < Runs; ++n) {
            sims.push_back(std::make_unique<SimulatorProcess>(QStringList{QStringLiteral("--version-text"),
                                                                          QStringLiteral("Kalo40-v%1").arg(n)}));
            QVERIFY(sims.back()->start());
        }
        for (int n = 0; n < Runs; ++n) {
            runs.push_back(std::make_unique<QProcess>());
            StartCli(*runs.back(), {QStringLiteral("write"), sims.at(size_t(n))->devicePath(), values}, place);
        }
        QSet<QString> printed;
        for (auto &run : runs) {
            const CliRun done = FinishCli(*run);
            QCOMPARE(done.code, 0);
            const QString name = QString::fromUtf8(done.out).section(u'\n', 0, 0).section(QStringLiteral("Säkerhetskopia: "), 1);
            QVERIFY2(QFileInfo::exists(name), qPrintable(name));
            printed.insert(name);
        }
        QCOMPARE(int(printed.size()), Runs);
        QCOMPARE(QDir(dataFolder() + QStringLiteral("/säkerhetskopior")).entryList(QDir::Files | QDir::Hidden).size(), Runs);
        const QStringList changes = journal();
        QCOMPARE(changes.size(), Runs);
        for (const QString &change : changes)
            QCOMPARE(change, QStringLiteral("TempSet: 70 → 75 (en.Txt)"));
        TSqlite db;
        db.Open(storePath());
        QCOMPARE(db.Value("SELECT count(*) FROM visits").toInt(), Runs);
        QCOMPARE(db.Value("SELECT count(DISTINCT visit_id) FROM changes").toInt(), Runs);
        QCOMPARE(db.Value("SELECT count(*) FROM copies").toInt(), Runs);

        const QStringList listed = QString::fromUtf8(RunCli({QStringLiteral("backups")}, place).out).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(listed.size(), Runs);
        for (int i = 1; i < listed.size(); ++i) {
            const QString earlier = listed.at(i).section(u'\t', 0, 0);
            const QString later = listed.at(i - 1).section(u'\t', 0, 0);
            QVERIFY(later >= earlier);
            if (later == earlier) {
                const auto number = [](const QString &line) {
                    const QString name = QFileInfo(line.section(u'\t', -1)).completeBaseName();
                    return name.count(u'-') > 4 ? name.section(u'-', -1).toInt() : 1;
                };
                QVERIFY2(number(listed.at(i - 1)) > number(listed.at(i)), qPrintable(listed.join(u'\n')));
            }
        }
    }

    // The journal of today is today's too.
    void logSinceToday()
    {
        SimulatorProcess sim;
        QVERIFY(sim.start());
        const QString values = file(QStringLiteral("en.Txt"), "[Parametrar]\nTempSet=75\n");
        QCOMPARE(RunCli({QStringLiteral("write"), sim.devicePath(), values}, place).code, 0);
        const CliRun log = RunCli({QStringLiteral("log"), QStringLiteral("--since"),
                                   QDate::currentDate().toString(Qt::ISODate)},
                                  place);
        QCOMPARE(log.code, 0);
        QCOMPARE(log.out.count('\n'), 2);
        QVERIFY2(log.out.contains("\tTempSet\t70\t75\ten.Txt\t1\t\t\t"), log.out.constData());
    }

    // Of two ports that answer, the first is named.
    void probeNamesTheFirst()
    {
        SimulatorProcess first;
        SimulatorProcess second;
        QVERIFY(first.start());
        QVERIFY(second.start());
        const CliRun run = RunCli({QStringLiteral("ports"), QStringLiteral("--probe"), first.devicePath(), second.devicePath()},
                                  place);
        QCOMPARE(run.code, 0);
        QVERIFY2(run.out.endsWith(QStringLiteral("Styrsystemet svarar på %1\n").arg(first.devicePath()).toUtf8()),
                 run.out.constData());
    }
};

QTEST_GUILESS_MAIN(TestCliVisits)
#include "tst_clivisits.moc"
