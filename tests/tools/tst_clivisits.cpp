// Visits through torvix-cli, each step a run of its own as a script or an
// installer makes it: the simulators' frame logs held against the journal,
// the copies and the service record.

#include "Adapter.h"
#include "Backups.h"
#include "CliRun.h"
#include "Journal.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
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
    QString journalPath() const { return dataFolder() + QStringLiteral("/ändringar.tsv"); }

    QString file(const QString &name, const QByteArray &content)
    {
        return WriteTestFile(dir.filePath(name), content);
    }

    // The journal's lines as "key before → after (source)", read as Torvix reads them.
    QStringList journal()
    {
        QStringList lines;
        QFile in(journalPath());
        if (!in.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray &line : in.readAll().split('\n')) {
            TChange change;
            if (ParseChangeLine(line, change))
                lines << QStringLiteral("%1: %2 → %3 (%4)").arg(change.Key, change.Before, change.After, change.Source);
        }
        return lines;
    }

    // The record's section "Ändringar", made by a run of its own.
    QString recordedChanges(const QString &port, const CliPlace &at)
    {
        const QString pdf = dir.filePath(QStringLiteral("protokoll.pdf"));
        QFile::remove(pdf);
        const CliRun run = RunCli({QStringLiteral("record"), port, QStringLiteral("-o"), pdf}, at);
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
        const QString none = QStringLiteral("Inga värden ändrades i styrsystemet vid detta besök.");
        QTest::newRow("two customers on one adapter")
            << QStringList{"plug", "write 0 TempSet=75", "plug --version-text Kalo40-v9.9", "write 0 T1=12"}
            << "T1: 9,97 → 12, kl. HH:MM"
            << QStringList{"TempSet: 70 → 75 (fil.Txt)", "T1: 9,97 → 12 (fil.Txt)"};
        QTest::newRow("across midnight")
            << QStringList{"clock 2026-12-15 23:59:30", "plug", "write 0 TempSet=75", "clock 2026-12-16 00:02:00",
                           "write 0 T1=12", "clock 2026-12-16 00:03:00"}
            << "TempSet (Önskad Temp): 70 → 75, kl. 23:59 T1: 9,97 → 12, kl. 00:02"
            << QStringList{"TempSet: 70 → 75 (fil.Txt)", "T1: 9,97 → 12 (fil.Txt)"};
        QTest::newRow("answered with the value sent, kept the old one")
            << QStringList{"plug --echo-only U", "write 4 TempSet=72 --verify"} << none
            << QStringList{"TempSet: 70 → 72 (fil.Txt)", "TempSet: 72 → 70 (avläsning)"};
        QTest::newRow("answered by a line end, read back with the value sent")
            << QStringList{"plug --cr-only-write U", "write 0 TempSet=72 --verify"}
            << "TempSet (Önskad Temp): 70 → 72, kl. HH:MM" << QStringList{"TempSet: 70 → 72 (fil.Txt)"};
        QTest::newRow("written over itself, then back and forth")
            << QStringList{"plug", "write 0 T1=9,97", "write 0 LarmMask=0x1D", "write 0 LarmMask=0x3F",
                           "write 0 LarmMask=0x2F"}
            << "LarmMask (Stanna vid larm): Maxtemperatur stoppar → stoppar inte, kl. HH:MM"
            << QStringList{"LarmMask: 63 → 29 (fil.Txt)", "LarmMask: 29 → 63 (fil.Txt)", "LarmMask: 63 → 47 (fil.Txt)"};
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
        QVERIFY(adapter.Plug({QStringLiteral("--hang-up-after"), QStringLiteral("26")}));
        const QString first = file(QStringLiteral("första.Txt"), "[Parametrar]\nPT=5\nTempSet=75\n");
        const CliRun lost = RunCli({QStringLiteral("write"), adapter.Path(), first}, place);
        QCOMPARE(lost.code, 2);
        // Sent in the list's order: the set point first, then the line went.
        QVERIFY2(lost.out.endsWith("TempSet: 70 → 75 (taget)\nPT: 3 → 5 (inget svar, kan ha nått styrsystemet)\n"),
                 lost.out.constData());
        QCOMPARE(journal(), QStringList{"TempSet: 70 → 75 (första.Txt)"});

        QVERIFY(adapter.Plug({QStringLiteral("--version-text"), QStringLiteral("Kalo40-v9.9")}));
        const QString second = file(QStringLiteral("andra.Txt"), "[Parametrar]\nT1=12\n");
        QCOMPARE(RunCli({QStringLiteral("write"), adapter.Path(), second}, place).code, 0);
        const QList<QByteArray> frames = adapter.Sim().receivedFrames();
        QCOMPARE(frames.size(), 26);
        for (const QByteArray &frame : frames.mid(0, 25))
            QVERIFY(frame.startsWith(" R"));
        QCOMPARE(frames.at(25), QByteArray(" WM00B7\r"));
        const QList<TBackup> copies = ListBackups();
        QCOMPARE(copies.size(), 2);
        QCOMPARE(copies.at(0).Version, QStringLiteral("Kalo40-v9.9"));
        const QString changes = recordedChanges(adapter.Path(), place);
        QVERIFY2(QRegularExpression(QStringLiteral("^T1: 9,97 → 12, kl. \\d\\d:\\d\\d$")).match(changes).hasMatch(),
                 qPrintable(changes));
    }

    // Stopped by a signal in the middle of a write: every change the
    // controller answered before the next frame went out is in the journal,
    // and nothing half-written is left behind.
    void stoppedBySignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGKILL") << SIGKILL;
    }
    void stoppedBySignal()
    {
        QFETCH(int, signal);
        // Slow answers, so that the stop falls within one.
        SimulatorProcess sim({QStringLiteral("--reply-delay"), QStringLiteral("150")});
        QVERIFY(sim.start());
        const QString values = file(QStringLiteral("fem.Txt"), "[Parametrar]\nT1=12\nT2=31\nT3=61\nT4=21\nTempSet=75\n");
        QProcess process;
        StartCli(process, {QStringLiteral("write"), sim.devicePath(), values}, place);
        QVERIFY(process.waitForStarted());
        // The third write is on its way: the answers to the first two are in.
        QTRY_VERIFY_WITH_TIMEOUT(WritesOf(sim).size() >= 3, 60000);
        ::kill(pid_t(process.processId()), signal);
        FinishCli(process);

        const QList<QByteArray> writes = WritesOf(sim);
        const QStringList lines = journal();
        // Each write followed by another was answered, and so journaled.
        QVERIFY2(lines.size() >= writes.size() - 1 && lines.size() <= writes.size(), qPrintable(lines.join(u'\n')));
        const QStringList keys{"T1", "T2", "T3", "T4", "TempSet"};
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines.at(i).startsWith(keys.at(i) + u':'), qPrintable(lines.at(i)));
        const QStringList left = QDir(dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : left)
            QVERIFY2(name == u"ändringar.tsv" || name == u"säkerhetskopior" || name == u"besök.ini", qPrintable(name));
        const QStringList copies = QDir(dataFolder() + QStringLiteral("/säkerhetskopior")).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(copies.size(), 1);
        QVERIFY(copies.at(0).startsWith(QStringLiteral("kopia-")));
    }

    // A journal that cannot be kept fails the command with an exit code of
    // its own and the real cause; nothing is written through a link, and
    // nothing is sent that the journal could not hold.
    void journalCannotBeKept_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("writes");
        QTest::newRow("a folder") << "folder" << "det är en mapp" << 0;
        QTest::newRow("a link") << "link" << "det är en länk" << 0;
        QTest::newRow("no permission") << "permission" << "Permission denied" << 0;
        QTest::newRow("disk full") << "full" << "File too large" << 1;
    }
    void journalCannotBeKept()
    {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        QFETCH(int, writes);
        SimulatorProcess sim;
        QVERIFY(sim.start());
        CliPlace at = place;
        QVERIFY(QDir().mkpath(dataFolder()));
        const QString outside = dir.filePath(QStringLiteral("annan.tsv"));
        if (kind == u"folder") {
            QVERIFY(QDir().mkpath(journalPath()));
        } else if (kind == u"link") {
            QFile other(outside);
            QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
            other.write("orörd\n");
            other.close();
            QVERIFY(QFile::link(outside, journalPath()));
        } else if (kind == u"full") {
            // A journal at the size the system lets it grow to.
            QFile full(journalPath());
            QVERIFY(full.open(QIODevice::WriteOnly));
            full.write(QByteArray(8192, '#') + '\n');
            full.close();
            at.under = QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                   QStringLiteral("trap '' XFSZ; exec prlimit --fsize=8193 \"$@\""), QStringLiteral("sh")};
        } else if (geteuid() == 0) {
            // Root may write anywhere: the command runs as nobody, on a
            // line and a folder it may use but a data folder it may not.
            QVERIFY(QFile::setPermissions(sim.devicePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                                                | QFile::WriteOther));
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                          | QFile::ReadOther | QFile::ExeOther));
            QVERIFY(QFile::setPermissions(place.dataHome, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                              | QFile::ReadOther | QFile::ExeOther));
            at.under = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                   QStringLiteral("--clear-groups")};
            at.extra.insert(QStringLiteral("HOME"), dir.path());
        } else {
            QVERIFY(QFile::setPermissions(dataFolder(), QFile::ReadOwner | QFile::ExeOwner));
        }
        const QString values = file(QStringLiteral("två.Txt"), "[Parametrar]\nT1=12\nTempSet=75\n");
        const CliRun run = RunCli({QStringLiteral("write"), sim.devicePath(), values}, at);
        QFile::setPermissions(dataFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(run.code, 5);
        QVERIFY2(run.err.contains(QStringLiteral("Ändringsloggen kan inte skrivas")), qPrintable(run.err));
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(journalPath())), qPrintable(run.err));
        QVERIFY2(run.err.contains(cause), qPrintable(run.err));
        QCOMPARE(WritesOf(sim).size(), writes);
        if (kind == u"link") {
            QFile other(outside);
            QVERIFY(other.open(QIODevice::ReadOnly));
            QCOMPARE(other.readAll(), QByteArray("orörd\n"));
        }
        if (writes > 0)
            QVERIFY2(run.out.contains("T1: 9,97 → 12 (taget)"), run.out.constData());
    }

    // Runs started at once each get a copy of their own, under a name no
    // other takes; the list shows them newest first.
    void concurrentCopies()
    {
        constexpr int Runs = 8;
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
        QCOMPARE(journal().size(), Runs);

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
        QVERIFY(log.out.contains("\tTempSet\t70\t75\ten.Txt\n"));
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
