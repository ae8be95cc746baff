// torvix-cli run as a script would run it, with no display, against the
// simulator: what it prints, its exit codes and the frames it sends.

#include "CliRun.h"
#include "ComPort.h"
#include "CommandTable.h"
#include "ParameterFile.h"
#include "SimulatorProcess.h"
#include "SimulatorWrites.h"
#include "TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using Run = CliRun;

// Runs the torvix-cli binary as a child process against simulated controllers and checks its exit
// code, its standard output and error, and the frames each simulator received. Every run shares
// one temporary folder, whose "data" subfolder is the XDG data home, so copies and the journal
// written by one run can be read back by a later backups, log or record run.
class TestCli : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // The XDG_DATA_HOME given to each run; torvix-cli keeps its copies and journal in the Torvix
    // folder beneath it, named by dataFolder().
    QString dataHome() const { return dir.filePath(QStringLiteral("data")); }
    // Tests that count journal lines or listed copies remove this folder first, so that earlier
    // tests' entries do not change the counts.
    QString dataFolder() const { return dataHome() + QStringLiteral("/Torvix"); }

    // A machine without a display, in Sweden unless told otherwise.
    Run cli(const QStringList &arguments, const QString &locale = QStringLiteral("sv_SE.UTF-8"))
    {
        // Only the data home and locale are set; no wrapper program and no extra environment, so
        // the run sees the system environment minus the display variables.
        CliPlace place;
        place.dataHome = dataHome();
        place.locale = locale;
        return RunCli(arguments, place);
    }

    // Writes the bytes under the test folder and returns the full path. A write failure ends the
    // whole test program, so callers need no check of their own.
    QString write(const QString &name, const QByteArray &content)
    {
        return WriteTestFile(dir.filePath(name), content);
    }

private slots:
    // Every test writes into this folder, so a folder that could not be made would fail every
    // later check for an unrelated reason.
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Takes a backup of a controller holding two non-factory values, checks that the file and its
    // standard-output form agree, then restores the backup to a second controller at factory
    // values and confirms with diff before and after.
    void backupAndRestore()
    {
        // The two --value options give the first controller values that differ from factory, so
        // the backup has something for the later diff and restore to find.
        SimulatorProcess first({QStringLiteral("--value"), QStringLiteral("U=0048"), QStringLiteral("--value"),
                                QStringLiteral("R=46CD")});
        // A simulator that fails to start ends the test here, before any command is pointed at a
        // device that does not exist.
        QVERIFY(first.start());
        const QString backup = dir.filePath(QStringLiteral("backup.Txt"));
        // With -o the file goes to disk and nothing is printed, as the next check requires.
        const Run read = cli({QStringLiteral("read"), first.devicePath(), QStringLiteral("-o"), backup});
        QCOMPARE(read.code, 0);
        QVERIFY(read.out.isEmpty());
        // A read sends one request per point, so PointCount frames arrive and nothing else.
        QCOMPARE(first.receivedFrames().size(), PointCount);
        // The backup writes decimal commas (VMax=1187,841), so it is parsed with Swedish as the
        // default locale; the default is then set to C so later tests do not inherit Swedish.
        QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
        const TParameterFileResult file = ReadParameterFile(backup);
        QLocale::setDefault(QLocale::c());
        QVERIFY(file.Ok());
        // One value for each of the KeyCount keys: the backup holds every key, not only those that
        // differ from factory.
        QCOMPARE(file.Values.size(), KeyCount);

        // The same to standard output, byte for byte but for the time.
        const Run toStdout = cli({QStringLiteral("read"), first.devicePath()});
        QCOMPARE(toStdout.code, 0);
        QFile saved(backup);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        // Both outputs are compared from the section header on; whatever comes before it,
        // including the time, may differ between the two runs.
        QCOMPARE(toStdout.out.mid(toStdout.out.indexOf("[Parametrar]")), bytes.mid(bytes.indexOf("[Parametrar]")));
        // The simulator's U=0048 reads back as TempSet=72 (hex 48 is 72), written with CRLF line
        // ends.
        QVERIFY(bytes.contains("\r\nTempSet=72\r\n"));
        QVERIFY(bytes.contains("\r\nVMax=1187,841\r\n"));

        // Restored to a controller with its factory values: those two differ
        // first, nothing after.
        SimulatorProcess second;
        QVERIFY(second.start());
        const Run before = cli({QStringLiteral("diff"), second.devicePath(), backup});
        // diff ends with 4 when the controller and the file disagree; 0 is kept for no
        // differences.
        QCOMPARE(before.code, 4);
        // One line per difference, controller value first, file value second. VMax is shown with
        // two decimals (1187,84) although the file holds 1187,841.
        QCOMPARE(QString::fromUtf8(before.out), QStringLiteral("VMax: styrsystemet 300,03, filen 1187,84\n"
                                                                "TempSet: styrsystemet 70, filen 72\n"));
        // --verify reads back what was written; a restore that the controller took fully ends with
        // 0.
        const Run restore = cli({QStringLiteral("write"), second.devicePath(), backup, QStringLiteral("--verify")});
        QCOMPARE(restore.code, 0);
        // Every key the file names is written, KeyCount frames, not only the two that differ; the
        // two non-factory values go out in the same hex form the simulator was given.
        QCOMPARE(WritesOf(second).size(), KeyCount);
        QVERIFY(WritesOf(second).contains(" WU0048\r"));
        QVERIFY(WritesOf(second).contains(" WR46CD\r"));
        // The same diff as before the restore, now with nothing left to report.
        const Run after = cli({QStringLiteral("diff"), second.devicePath(), backup});
        QCOMPARE(after.code, 0);
        QCOMPARE(QString::fromUtf8(after.out), QStringLiteral("Inga skillnader.\n"));
    }

    // --json on read prints one object: the controller's version, the port and every point with
    // its raw and shown values.
    void readAsJson()
    {
        SimulatorProcess sim;
        QVERIFY(sim.start());
        const Run run = cli({QStringLiteral("read"), sim.devicePath(), QStringLiteral("--json")});
        QCOMPARE(run.code, 0);
        const QJsonObject root = QJsonDocument::fromJson(run.out).object();
        // The version is read from the controller itself, not taken from torvix-cli's own version.
        QCOMPARE(root.value(QStringLiteral("version")).toString(), QStringLiteral("Kalo40-v2.3"));
        QCOMPARE(root.value(QStringLiteral("port")).toString(), sim.devicePath());
        const QJsonArray points = root.value(QStringLiteral("points")).toArray();
        // One entry per point, PointCount in all, in the order they are read; T1 comes first.
        QCOMPARE(points.size(), PointCount);
        const QJsonObject t1 = points.at(0).toObject();
        QCOMPARE(t1.value(QStringLiteral("title")).toString(), QStringLiteral("T1"));
        QCOMPARE(t1.value(QStringLiteral("key")).toString(), QStringLiteral("T1"));
        // raw is the controller's integer, 152 (hex 98, the " M0098" reply seen in the trace
        // test); shown is the same value in the unit the file uses, with the Swedish decimal comma
        // even in JSON.
        QCOMPARE(t1.value(QStringLiteral("raw")).toInt(), 152);
        QCOMPARE(t1.value(QStringLiteral("shown")).toString(), QStringLiteral("9,97"));
        // Point 21 holds the version as text rather than a number; endings() relies on this same
        // index for its JSON row.
        QCOMPARE(points.at(21).toObject().value(QStringLiteral("text")).toString(), QStringLiteral("Kalo40-v2.3"));
    }

    // The controller is read first; then only the keys the file names are written.
    void writeWhatTheFileNames()
    {
        // The factory-value simulator: TempSet 70 and LarmMask 63 before the write.
        SimulatorProcess sim;
        QVERIFY(sim.start());
        // A file name with a non-ASCII letter, naming only two keys.
        const QString path = write(QStringLiteral("två.Txt"), "[Parametrar]\r\nTempSet=71\r\nLarmMask=0x0F\r\n");
        const Run run = cli({QStringLiteral("write"), sim.devicePath(), path, QStringLiteral("--verify")});
        QCOMPARE(run.code, 0);
        const QList<QByteArray> frames = sim.receivedFrames();
        // PointCount reads for the copy, then two writes and two verify reads: four frames beyond
        // the copy.
        QCOMPARE(frames.size(), PointCount + 4);
        for (const QByteArray &frame : frames.mid(0, PointCount))
            QVERIFY(frame.startsWith(" R"));
        // Writes and verify reads come in the file's order. 71 goes out as U0047 and 0x0F as g0F;
        // the verify reads ask for the same two codes, U and g, again.
        QCOMPARE(frames.mid(PointCount), (QList<QByteArray>{" WU0047\r", " Wg0F\r", " RU\r", " Rg\r"}));
        // The first line of a write's output names the copy taken before writing; section(1) drops
        // it so the rest is compared whole.
        QVERIFY(run.out.startsWith("Säkerhetskopia: "));
        QCOMPARE(QString::fromUtf8(run.out).section(u'\n', 1),
                 QStringLiteral("TempSet: 70 → 71 (taget)\nLarmMask: 63 → 15 (taget)\n"));
    }

    // The simulator keeps LarmMask unchanged whatever is written to it (--read-only g), so the
    // write is answered but not taken.
    void verifyFindsAnIgnoredWrite()
    {
        SimulatorProcess sim({QStringLiteral("--read-only"), QStringLiteral("g")});
        QVERIFY(sim.start());
        const QString path = write(QStringLiteral("mask.Txt"), "[Parametrar]\r\nTempSet=71\r\nLarmMask=0x0F\r\n");
        const Run run = cli({QStringLiteral("write"), sim.devicePath(), path, QStringLiteral("--verify")});
        // 4 means that not every value was taken; the command still ran to its end.
        QCOMPARE(run.code, 4);
        // The status line says "inte taget" with the value the controller kept, and --verify adds
        // its own line for the same key, comparing controller and sent value.
        QCOMPARE(QString::fromUtf8(run.out).section(u'\n', 1), QStringLiteral("TempSet: 70 → 71 (taget)\n"
                                                             "LarmMask: 63 → 15 (inte taget, styrsystemet har 63)\n"
                                                             "LarmMask: styrsystemet 63, skickat 15\n"));
    }

    // However a command ends, its lines, its message and its exit code say
    // what the controller did; FILE holds T1=12, TempSet=72 and LarmMask=0x3F.
    void endings_data()
    {
        // Options passed to the simulator; an empty list gives a controller at factory values that
        // answers normally.
        QTest::addColumn<QStringList>("simulator");
        QTest::addColumn<QStringList>("arguments"); // PORT and FILE stand for the simulator and the file
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");   // all of standard output; "*" when not looked at
        QTest::addColumn<QString>("error"); // a piece of standard error; empty: nothing there
        QTest::addColumn<int>("writes");    // write commands received
        QTest::addColumn<bool>("lineHint"); // the cause is the line: a second line names diagnose

        // LarmMask already holds 63, yet it is still written and reported as taken; the "write"
        // row's count of 3 writes confirms that equal values are sent too.
        const QString allTaken = QStringLiteral("T1: 9,97 → 12 (taget)\nTempSet: 70 → 72 (taget)\nLarmMask: 63 → 63 (taget)\n");
        // The plain case: exit 0, every key taken, nothing on standard error.
        QTest::newRow("write") << QStringList() << QStringList{"write", "PORT", "FILE"} << 0 << allTaken << QString()
                               << 3 << false;
        // --quiet drops the per-key lines but still sends all three writes.
        QTest::newRow("write, quiet") << QStringList() << QStringList{"write", "PORT", "FILE", "--quiet"} << 0
                                      << QString() << QString() << 3 << false;
        // The controller keeps TempSet (--read-only U): exit 4, and the lines are printed despite
        // --quiet, because a value was not taken.
        QTest::newRow("write not taken")
            << QStringList{"--read-only", "U"} << QStringList{"write", "PORT", "FILE", "--quiet"} << 4
            << "T1: 9,97 → 12 (taget)\nTempSet: 70 → 72 (inte taget, styrsystemet har 70)\nLarmMask: 63 → 63 "
               "(taget)\n"
            << QString() << 3 << false;
        // The simulator answers the TempSet write with only a carriage return (--cr-only-write U);
        // with no value to compare, the write counts as unconfirmed and the exit code is 4.
        QTest::newRow("write answered without its value")
            << QStringList{"--cr-only-write", "U"} << QStringList{"write", "PORT", "FILE"} << 4
            << "T1: 9,97 → 12 (taget)\nTempSet: 70 → 72 (obekräftat, svaret saknade värdet)\nLarmMask: 63 → 63 "
               "(taget)\n"
            << QString() << 3 << false;
        // The line drops after PointCount + 1 frames: the copy's reads and T1's write are
        // answered, TempSet's write arrives but gets no answer, and LarmMask is never sent. Exit
        // 2, two writes, and the cause is the line, so the diagnose hint follows.
        QTest::newRow("line lost between the writes")
            << QStringList{"--hang-up-after", QString::number(PointCount + 1)} << QStringList{"write", "PORT", "FILE", "--quiet"} << 2
            << "T1: 9,97 → 12 (taget)\nTempSet: 70 → 72 (inget svar, kan ha nått styrsystemet)\nLarmMask: 63 → 63 "
               "(inte skickat)\n"
            << "Förbindelsen bröts medan svaret på skrivningen av TempSet väntades." << 2 << true;
        // A silent controller fails the copy's first read, for T1, within a second; nothing is
        // written.
        QTest::newRow("no contact before writing")
            << QStringList{"--silent"} << QStringList{"write", "PORT", "FILE"} << 2 << QString()
            << "Inget svar kom på läsbegäran för T1 inom en sekund." << 0 << true;
        // TempSet's read is answered without a value. The file is still written without that key
        // (endings() checks this); no diagnose hint, because the line itself worked.
        QTest::newRow("read, a value missing")
            << QStringList{"--cr-only", "U"} << QStringList{"read", "PORT", "-o", "OUT"} << 2 << QString()
            << "Styrsystemet svarade utan värde för TempSet; det saknas i filen." << 0 << false;
        // An empty reply after the code: the message gives the conversion error, the reply as
        // received with <CR> for the carriage return, and a Swedish explanation.
        QTest::newRow("read, no value after the code")
            << QStringList{"--no-payload", "U"} << QStringList{"read", "PORT"} << 2 << QString()
            << "'0x' is not a valid integer value. Svaret på läsbegäran för TempSet var \" U<CR>\". Svaret från "
               "styrsystemet gick inte att läsa: där ett tal skulle stå kom något annat." << 0 << true;
        // A reply whose digits are not valid hex; the message quotes the reply as it came.
        QTest::newRow("read, bad hex")
            << QStringList{"--bad-hex", "U"} << QStringList{"read", "PORT"} << 2 << QString()
            << "Svaret på läsbegäran för TempSet var \" U00G1<CR>\"." << 0 << true;
        // A reply with no line end within a second is quoted as far as it got.
        QTest::newRow("read, partial reply")
            << QStringList{"--no-end", "U"} << QStringList{"read", "PORT"} << 2 << QString()
            << "Svaret på läsbegäran för TempSet var \" U0046\" utan radslut inom en sekund." << 0 << true;
        // NOWHERE becomes a path in a missing folder: the output cannot be written, exit 1.
        QTest::newRow("read, its file cannot be written")
            << QStringList() << QStringList{"read", "PORT", "-o", "NOWHERE"} << 1 << QString() << "kan inte skrivas"
            << 0 << false;
        // Version read without a value in JSON mode; "*" skips the text comparison, and endings()
        // instead checks the JSON itself.
        QTest::newRow("read as JSON, a value missing")
            << QStringList{"--cr-only", "V"} << QStringList{"read", "PORT", "--json"} << 2 << "*"
            << "Styrsystemet svarade utan värde för Version" << 0 << false;
    }
    // Runs one row of endings_data: fills in the placeholders, runs the command, and checks the
    // exit code, the output, standard error, the diagnose hint and the write count.
    void endings()
    {
        QFETCH(QStringList, simulator);
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, error);
        QFETCH(int, writes);
        QFETCH(bool, lineHint);
        // A fresh simulator for each row, so received frames and write counts start from zero.
        SimulatorProcess sim(simulator);
        QVERIFY(sim.start());
        // LF line ends, unlike the CRLF files torvix-cli writes, so input in that form is covered
        // too.
        const QString path = write(QStringLiteral("tre.Txt"), "[Parametrar]\nT1=12\nTempSet=72\nLarmMask=0x3F\n");
        const QString output = dir.filePath(QStringLiteral("ut.Txt"));
        // Removes any file an earlier row left, so the check for a missing TempSet sees this row's
        // output only.
        QFile::remove(output);
        // Replaces the placeholder words in the row's arguments with this row's paths; every other
        // argument is passed unchanged.
        for (QString &argument : arguments) {
            if (argument == QLatin1String("PORT"))
                argument = sim.devicePath();
            else if (argument == QLatin1String("FILE"))
                argument = path;
            else if (argument == QLatin1String("OUT"))
                argument = output;
            else if (argument == QLatin1String("NOWHERE"))
                argument = dir.filePath(QStringLiteral("saknas/ut.Txt"));
        }
        // Runs under the Swedish locale, which the expected Swedish text and decimal commas depend
        // on.
        const Run run = cli(arguments);
        QCOMPARE(run.code, code);
        // The copy's line first, unless quiet.
        QString printed = QString::fromUtf8(run.out);
        // Write prints the copy's line before the key lines unless --quiet; removing it lets quiet
        // and non-quiet rows be compared the same way.
        if (printed.startsWith(QStringLiteral("Säkerhetskopia: ")))
            printed = printed.mid(printed.indexOf(u'\n') + 1);
        // Read rows print the parameter file itself, which the row does not spell out, so only
        // write rows are compared.
        if (out != QLatin1String("*") && !arguments.contains(QStringLiteral("read")))
            QCOMPARE(printed, out);
        if (error.isEmpty())
            QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        else
            QVERIFY2(run.err.contains(error), qPrintable(run.err));
        // The hint's exact form: a second line of standard error that names the port, so a row
        // without a line cause must not contain it anywhere.
        const QString hint = QStringLiteral("\ntorvix-cli: Felsök förbindelsen med \"torvix-cli diagnose %1\"")
                                 .arg(sim.devicePath());
        // Presence must match the row both ways: a hint without a line cause fails just as a
        // missing hint does.
        QVERIFY2(run.err.contains(hint) == lineHint, qPrintable(run.err));
        QCOMPARE(WritesOf(sim).size(), writes);

        // What a read could not get is missing from what it wrote, never made up.
        if (arguments.contains(output)) {
            QFile file(output);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // TempSet's read failed, so its key is absent rather than written with a guessed or
            // default value.
            QVERIFY(!bytes.contains("TempSet="));
            // T1 was read before the failure and is kept, in the file's own unit and form.
            QVERIFY(bytes.contains("\r\nT1=9,97\r\n"));
        }
        if (arguments.contains(QStringLiteral("--json"))) {
            // Even with exit 2, standard output still holds a JSON document with every point.
            const QJsonArray points = QJsonDocument::fromJson(run.out).object().value(QStringLiteral("points")).toArray();
            const QJsonObject version = points.at(21).toObject();
            // The missing version has a null text and a non-empty status saying why, while other
            // points, such as T1's raw 152, are intact.
            QVERIFY(version.value(QStringLiteral("text")).isNull());
            QVERIFY(!version.value(QStringLiteral("status")).toString().isEmpty());
            QCOMPARE(points.at(0).toObject().value(QStringLiteral("raw")).toInt(), 152);
        }
    }

    // Files typed by hand or made on another computer, as write and diff
    // take them: the exit code, what is said, and the frames that go out.
    void files_data()
    {
        // Locale torvix-cli runs under; the decimal rows are run in both Swedish and C.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("arguments"); // after PORT FILE
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");  // in standard error; empty: nothing there
        QTest::addColumn<QList<QByteArray>>("frames");
        const QString sv = QStringLiteral("sv_SE.UTF-8");
        const QString c = QStringLiteral("C");
        // T7 is a real key; TempSett and LarmTmp are one letter off TempSet and LarmTemp.
        const QByteArray misspelt = "[Parametrar]\nT7=240\nTempSett=80\nLarmTmp=85\n";
        // Unknown keys refuse the whole file: exit 1, both suggestions on one line, and nothing
        // reaches the controller.
        QTest::newRow("unknown keys") << sv << misspelt << QStringList{"write"} << 1
                                      << "TempSett \u2013 menade du TempSet? LarmTmp \u2013 menade du LarmTemp?"
                                      << QList<QByteArray>();
        // diff refuses too, and its message names --ignore-unknown as the way past.
        QTest::newRow("unknown keys, diff") << sv << misspelt << QStringList{"diff"} << 1 << "--ignore-unknown"
                                            << QList<QByteArray>();
        // With the flag, the unknown keys are reported as skipped and only T7 is written: a single
        // frame.
        QTest::newRow("unknown keys ignored") << sv << misspelt << QStringList{"write", "--ignore-unknown"} << 0
                                              << "hoppas över: TempSett" << QList<QByteArray>{" WS0E4E\r"};
        // diff goes ahead and finds a difference (exit 4); its reads start with T1's code M.
        QTest::newRow("unknown keys ignored, diff")
            << sv << misspelt << QStringList{"diff", "--ignore-unknown"} << 4 << "hoppas över: TempSett"
            << QList<QByteArray>{" RM\r"};
        // Key names match regardless of case; a key given twice with the same value is written
        // once.
        QTest::newRow("a key twice, same value") << sv << QByteArray("[Parametrar]\nTempSet=72\nTEMPSET=72\n")
                                                 << QStringList{"write"} << 0 << QString()
                                                 << QList<QByteArray>{" WU0048\r"};
        // Two different values for one key are refused even with --ignore-unknown: that flag
        // covers unknown keys only.
        QTest::newRow("a key twice, different values")
            << sv << QByteArray("[Parametrar]\nTempSet=72\nTempSet=73\n") << QStringList{"write", "--ignore-unknown"}
            << 1 << "TempSet = \"72\" och \"73\"" << QList<QByteArray>();
        // Each decimal row runs under both locales: the file's decimal mark must not depend on the
        // machine's language.
        for (const QString &locale : {sv, c}) {
            const char *where = locale == sv ? "Swedish" : "C";
            // Comma and point give the same frame in either locale.
            QTest::addRow("comma, %s", where) << locale << QByteArray("[Parametrar]\nPeriodtid=2,5\n")
                                              << QStringList{"write"} << 0 << QString()
                                              << QList<QByteArray>{" W50026\r"};
            QTest::addRow("point, %s", where) << locale << QByteArray("[Parametrar]\nPeriodtid=2.5\n")
                                              << QStringList{"write"} << 0 << QString()
                                              << QList<QByteArray>{" W50026\r"};
            // A number with both marks is refused rather than guessed at; the message names
            // thousands separators.
            QTest::addRow("grouped digits, %s", where)
                << locale << QByteArray("[Parametrar]\nPeriodtid=1,234.5\n") << QStringList{"write"} << 1
                << "tusentalsavgränsare" << QList<QByteArray>();
        }
    }
    // Runs one row of files_data and checks the exit code, a single-line error if one is expected,
    // and exactly which frames went out.
    void files()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, error);
        QFETCH(QList<QByteArray>, frames);
        SimulatorProcess sim;
        QVERIFY(sim.start());
        const QString path = write(QStringLiteral("fil.Txt"), file);
        // The row's first argument is the command; the port and file follow it, then the row's
        // other options.
        const Run run = cli(QStringList{arguments.at(0), sim.devicePath(), path} + arguments.mid(1), locale);
        QCOMPARE(run.code, code);
        QVERIFY2(error.isEmpty() ? run.err.isEmpty() : run.err.contains(error), qPrintable(run.err));
        // One line of standard error when an error is expected, none otherwise.
        QCOMPARE(run.err.count(u'\n'), error.isEmpty() ? 0 : 1);
        // write reads them all for its copy first, diff reads them: only the
        // writes, or diff's first read, are named here.
        const QList<QByteArray> received = sim.receivedFrames();
        // Write reads every point for its copy first, so only its writes are compared; diff sends
        // only reads, so its leading frames are compared.
        if (arguments.at(0) == QLatin1String("write"))
            QCOMPARE(WritesOf(sim), frames);
        else
            QCOMPARE(received.mid(0, frames.size()), frames);
        // A refused file is refused before the port is used: the simulator receives nothing at
        // all.
        if (frames.isEmpty())
            QVERIFY(received.isEmpty());
    }

    // torvix-cli file: a file shown, changed or made without a controller.
    // "%1" in the arguments is the file, "%2" a second one beside it.
    void fileCommands_data()
    {
        // File contents written before the command; empty where the command needs no file.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("out");     // in standard output
        QTest::addColumn<QString>("error");       // in standard error; empty: nothing there
        QTest::addColumn<QByteArray>("afterwards"); // the file %1 then; empty: as it was
        // Comments and other sections around [Parametrar], a TempSet in another section, and a
        // value with spaces and quotes; set must keep all of these as they are.
        const QByteArray kept = "; Pannan i k\xE4llaren\r\n[Annat]\r\nTempSet=1\r\n[Parametrar]\r\nT1=30\r\n"
                                "TempSet = \"70\"\r\n; slut\r\n[Sist]\r\nx=1\r\n";
        const QStringList show{"file", "show", "%1"};
        // show lists each key with the value the controller would store: 30 s becomes 29,95 s,
        // which is 457 steps of 0,065536 s, the largest multiple not above 30.
        QTest::newRow("show") << kept << show << 0
                              << QStringList{"T1=30: styrsystemet lagrar 30 \u2192 29,95 s (tillåtet 0 \u2013 4294,9 s, steg 0,065536 s)",
                                             "TempSet=70: styrsystemet lagrar 70 (tillåtet 0 \u2013 65535, steg 1)"}
                              << QString() << QByteArray();
        // A refused value makes exit 1, yet the valid key is still shown beside the error.
        QTest::newRow("show, a value refused")
            << QByteArray("[Parametrar]\nT1=-1\nPT=3\n") << show << 1
            << QStringList{"T1 = \"-1\": måste vara ett tal i sekunder mellan 0 och 4294,9", "PT=3"}
            << "Parameterfilen innehåller felaktiga värden" << QByteArray();
        // A display label used as a key gets a suggestion of the real key; this file's label is
        // not encoded as UTF-8.
        QTest::newRow("show, a label as a key")
            << QByteArray("[Parametrar]\n\xD6nskad Temp=72\nT1=10\n") << show << 1 << QStringList{"T1=10"}
            << "Önskad Temp \u2013 menade du TempSet?" << QByteArray();
        // The same label encoded as UTF-8 with no byte-order mark must be read as the same text
        // and get the same suggestion.
        QTest::newRow("show, a label in UTF-8 without a mark")
            << QByteArray("[Parametrar]\n\xC3\x96nskad Temp=72\nT1=10\n") << show << 1 << QStringList{"T1=10"}
            << "Önskad Temp \u2013 menade du TempSet?" << QByteArray();
        // %2 is never written for this row, so the file does not exist.
        QTest::newRow("show, no file") << QByteArray() << QStringList{"file", "show", "%2"} << 1 << QStringList()
                                       << "Parameterfilen finns inte" << QByteArray();
        // tempset=71 replaces the existing [Parametrar] line, written with the key's own spelling
        // and no quotes; MaxTid is added at the end of the keys, before the "; slut" comment.
        // Every other line, including the TempSet in [Annat], stays as it was.
        QTest::newRow("set keeps the rest")
            << kept << QStringList{"file", "set", "%1", "tempset=71", "MaxTid=200"} << 0 << QStringList() << QString()
            << QByteArray("; Pannan i k\xE4llaren\r\n[Annat]\r\nTempSet=1\r\n[Parametrar]\r\nT1=30\r\nTempSet=71\r\n"
                          "MaxTid=200\r\n; slut\r\n[Sist]\r\nx=1\r\n");
        // T1's 2,5 replaces its value, and T2, a new key, is appended with its decimal point as
        // typed.
        QTest::newRow("set, either decimal mark")
            << QByteArray("[Parametrar]\nT1=1\n") << QStringList{"file", "set", "%1", "T2=2.5", "T1=2,5"} << 0
            << QStringList() << QString() << QByteArray("[Parametrar]\r\nT1=2,5\r\nT2=2.5\r\n");
        // One bad pair stops the whole set: the file keeps its old bytes, T1=10 included.
        QTest::newRow("set, a label as a key writes nothing")
            << kept << QStringList{"file", "set", "%1", "T1=10", "Önskad Temp=71"} << 1 << QStringList()
            << "okänd nyckel Önskad Temp \u2013 menade du TempSet?" << QByteArray();
        // PT takes whole numbers 0 to 255, so 256 is refused and the file is not written.
        QTest::newRow("set, a value out of range writes nothing")
            << kept << QStringList{"file", "set", "%1", "PT=256"} << 1 << QStringList()
            << "PT = \"256\": måste vara ett heltal mellan 0 och 255" << QByteArray();
        // An argument without "=" is refused as not a KEY=VALUE pair.
        QTest::newRow("set, no pair") << kept << QStringList{"file", "set", "%1", "T1"} << 1 << QStringList()
                                      << "\"T1\" är inte NYCKEL=VÄRDE" << QByteArray();
        // With -o the change goes to %2 and the original file stays as it was; fileCommands() then
        // checks that the import reads %2.
        QTest::newRow("set to another file")
            << kept << QStringList{"file", "set", "%1", "T1=10", "-o", "%2"} << 0 << QStringList() << QString()
            << QByteArray();
        // Correcting T1 is written even though PT=300 is still out of range: the file changes, but
        // the exit code is 1 and the message says so.
        QTest::newRow("set mends one value of two")
            << QByteArray("[Parametrar]\nT1=-1\nPT=300\n") << QStringList{"file", "set", "%1", "T1=1"} << 1
            << QStringList() << "är skriven, men godtas inte än" << QByteArray("[Parametrar]\r\nT1=1\r\nPT=300\r\n");
        // A copy missing some keys still gives a new file (exit 0), and standard error names what
        // the copy lacked.
        QTest::newRow("new from a copy")
            << QByteArray("; kopia\n[Parametrar]\nT1=10\nTempSet=70\n")
            << QStringList{"file", "new", "-o", "%2", "--from-copy", "%1"} << 0 << QStringList()
            << "kopian saknar T2, T2B" << QByteArray();
        // new needs a source: a port or a copy.
        QTest::newRow("new from nothing") << QByteArray() << QStringList{"file", "new", "-o", "%2"} << 1
                                          << QStringList() << "--from PORT eller --from-copy KOPIA" << QByteArray();
        QTest::newRow("file without what to do") << QByteArray() << QStringList{"file"} << 1 << QStringList()
                                                 << "file show, file set eller file new" << QByteArray();
    }
    // Runs one row of fileCommands_data: writes the file with CRLF ends, fills in the paths, runs,
    // and checks the output, the error and the file's bytes afterwards.
    void fileCommands()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QStringList, out);
        QFETCH(QString, error);
        QFETCH(QByteArray, afterwards);
        // Files without a carriage return get CRLF, so an unchanged file is compared with the
        // bytes actually written, not the row's text.
        QByteArray lines = file;
        if (!file.contains('\r'))
            lines.replace("\n", "\r\n");
        const QString path = write(QStringLiteral("fil.Txt"), lines);
        const QString other = dir.filePath(QStringLiteral("annan.Txt"));
        // Removed first so that its existence afterwards shows this row's command made it.
        QFile::remove(other);
        // Replaces %1 and %2 anywhere within an argument, not only when the whole argument is a
        // placeholder.
        for (QString &argument : arguments)
            argument.replace(QStringLiteral("%1"), path).replace(QStringLiteral("%2"), other);
        const Run run = cli(arguments);
        QCOMPARE(run.code, code);
        const QString printed = QString::fromUtf8(run.out);
        // Each expected line need only appear somewhere in the output; order and other lines are
        // not checked.
        for (const QString &line : out)
            QVERIFY2(printed.contains(line), qPrintable(printed));
        QVERIFY2(error.isEmpty() ? run.err.isEmpty() : run.err.contains(error), qPrintable(run.err));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // An empty afterwards means the file must be byte for byte what was written before the
        // command.
        QCOMPARE(saved.readAll(), afterwards.isEmpty() ? lines : afterwards);
        // What set and new write, the import takes.
        if (code == 0 && QFile::exists(other)) {
            QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
            const TParameterFileResult made = ReadParameterFile(other);
            QLocale::setDefault(QLocale::c());
            QVERIFY(made.Ok());
        }
    }

    // A disk that takes only part of a file (full, or a limit on a file's
    // size): the file stays as it was, nothing half-written is left beside
    // it, and the command says the file could not be written.
    void setOnAFullDisk()
    {
        // Over 300 bytes because of the 600-character comment, so the rewritten file cannot fit
        // under the 300-byte size limit set below.
        const QByteArray before = "[Parametrar]\r\n; " + QByteArray(600, 'x') + "\r\nTempSet=70\r\n";
        const QString path = write(QStringLiteral("lång.Txt"), before);
        CliPlace place;
        place.dataHome = dataHome();
        // sh ignores SIGXFSZ, and the ignored signal carries over exec to prlimit and torvix-cli,
        // so writing past the limit fails with an error instead of killing the process. The last
        // "sh" becomes $0, so "$@" holds the torvix-cli path and its arguments.
        place.under = QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                  QStringLiteral("trap '' XFSZ; exec prlimit --fsize=300 \"$@\""), QStringLiteral("sh")};
        // RunCli rather than cli(), because the wrapper needs its own CliPlace.
        const Run run = RunCli({QStringLiteral("file"), QStringLiteral("set"), path, QStringLiteral("TempSet=71")}, place);
        QCOMPARE(run.code, 1);
        // The message starts with the file's path and "kan inte skrivas"; the system's reason
        // follows and is not compared.
        QVERIFY2(run.err.startsWith(QStringLiteral("torvix-cli: %1 kan inte skrivas: ").arg(path)), qPrintable(run.err));
        // The original bytes survive the failed write.
        QCOMPARE(FileBytes(path), before);
        // Any name that starts with the file's name and has more characters, such as a temporary
        // file beside it, must be gone, hidden files included.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("lång.Txt?*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // file new --from reads the controller and writes what read writes:
    // every key, which file show accepts.
    void fileNewFromTheController()
    {
        // A controller at factory values to read from.
        SimulatorProcess sim;
        QVERIFY(sim.start());
        const QString made = dir.filePath(QStringLiteral("ny.Txt"));
        const Run run = cli({QStringLiteral("file"), QStringLiteral("new"), QStringLiteral("-o"), made,
                             QStringLiteral("--from"), sim.devicePath()});
        QCOMPARE(run.code, 0);
        // The new file is made from one read of every point, with nothing written to the
        // controller.
        QCOMPARE(sim.receivedFrames().size(), PointCount);
        QVERIFY(WritesOf(sim).isEmpty());
        // file show --json on the new file reports whether the import accepted it and one entry
        // per key.
        const Run shown = cli({QStringLiteral("file"), QStringLiteral("show"), made, QStringLiteral("--json")});
        QCOMPARE(shown.code, 0);
        const QJsonObject json = QJsonDocument::fromJson(shown.out).object();
        // Every key the controller gave must pass the same checks a hand-made file does.
        QCOMPARE(json.value(QStringLiteral("accepted")).toBool(), true);
        QCOMPARE(json.value(QStringLiteral("keys")).toArray().size(), KeyCount);
        const QJsonObject first = json.value(QStringLiteral("keys")).toArray().at(0).toObject();
        QCOMPARE(first.value(QStringLiteral("key")).toString(), QStringLiteral("T1"));
        // The step is given as text with its unit and Swedish decimal comma, not as a number.
        QCOMPARE(first.value(QStringLiteral("step")).toString(), QStringLiteral("0,065536 s"));
    }

    // A message with a path keeps it apart from the sentence after it.
    void pathStandsApart()
    {
        const QString missing = dir.filePath(QStringLiteral("saknas.Txt"));
        // Both the port and the file are missing; exit 1 shows the missing file is reported rather
        // than the port, which fails with 3 elsewhere.
        const Run run = cli({QStringLiteral("write"), QStringLiteral("/dev/ttyTorvixMissing0"), missing});
        QCOMPARE(run.code, 1);
        // Native separators, then a spaced en dash before the next sentence, so the path cannot
        // run into the following words.
        QCOMPARE(run.err, QStringLiteral("torvix-cli: Parameterfilen finns inte: %1 \u2013 Ingenting har skickats.\n")
                              .arg(QDir::toNativeSeparators(missing)));
    }

    // --trace writes one line per frame in each direction, with the time, the text and the bytes
    // in hex.
    void traceEveryFrame()
    {
        SimulatorProcess sim;
        QVERIFY(sim.start());
        const QString trace = dir.filePath(QStringLiteral("spår.txt"));
        const Run run = cli({QStringLiteral("read"), sim.devicePath(), QStringLiteral("--trace"), trace});
        QCOMPARE(run.code, 0);
        QFile file(trace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // A header line, then a sent and a received line for each point: 1 + 2 × PointCount.
        QCOMPARE(lines.size(), 1 + 2 * PointCount);
        // The header names the program and the port traced.
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("Torvix ")) && lines.at(0).contains(sim.devicePath()),
                 qPrintable(lines.at(0)));
        // Time to the millisecond, "Skickat", the frame quoted with its carriage return as <CR>,
        // then its bytes in hex; the first request is for T1.
        const QRegularExpression sent(QStringLiteral(R"(^\d\d:\d\d:\d\d\.\d{3}  Skickat   " RM<CR>" +20 52 4D 0D$)"));
        QVERIFY2(sent.match(lines.at(1)).hasMatch(), qPrintable(lines.at(1)));
        // The reply follows its request, quoted and in hex: " M0098" is T1's 152.
        QVERIFY2(lines.at(2).contains(QStringLiteral("  Mottaget  \" M0098<CR>\"    20 4D 30 30 39 38 0D")),
                 qPrintable(lines.at(2)));
    }

    // A frame that got no answer is logged alone: no empty line of nothing received.
    void traceOfSilence()
    {
        SimulatorProcess sim({QStringLiteral("--silent")});
        QVERIFY(sim.start());
        const QString trace = dir.filePath(QStringLiteral("tyst.txt"));
        // A silent controller ends the read with exit 2, the line's failure.
        QCOMPARE(cli({QStringLiteral("read"), sim.devicePath(), QStringLiteral("--trace"), trace}).code, 2);
        QFile file(trace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // Only the header and the single request: the read stops at its first unanswered request,
        // and no received line is written for it.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(1).contains(QStringLiteral("Skickat")), qPrintable(lines.at(1)));
    }

    // Failures end with one line and their own exit code; a refused file
    // sends nothing at all.
    void failures_data()
    {
        // An empty list means no simulator is started; only rows without PORT may use it.
        QTest::addColumn<QStringList>("simulator"); // empty: no simulator
        QTest::addColumn<QStringList>("arguments"); // PORT and FILE stand for the simulator and a file
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        const QByteArray good = "[Parametrar]\nTempSet=71\n";
        // A silent controller is reported as no contact, exit 2.
        QTest::newRow("silent controller") << QStringList{"--silent"} << QStringList{"read", "PORT"} << good << 2
                                           << "Ingen kontakt med styrsystemet";
        // An empty value refuses the file before the port is used; --pace is ignored by the check,
        // since failures() confirms nothing is received.
        QTest::newRow("refused file") << QStringList{"--pace"} << QStringList{"write", "PORT", "FILE"}
                                      << QByteArray("[Parametrar]\nTempSet=\n") << 1 << "värdet saknas";
        // A wrong section name leaves diff with no parameters, exit 1.
        QTest::newRow("refused file, diff") << QStringList{"--pace"} << QStringList{"diff", "PORT", "FILE"}
                                            << QByteArray("[Parameter]\nTempSet=70\n") << 1
                                            << "Inga parametrar hittades";
        // A missing port ends with 3: the port layer's code and English text, then Swedish advice
        // to list the ports.
        QTest::newRow("missing port") << QStringList() << QStringList{"read", "/dev/ttyTorvixMissing0"} << good << 3
                                      << "Serieporten /dev/ttyTorvixMissing0 kan inte öppnas: ie_BadId - "
                                         "Specified comport doesn't exist. Porten finns inte. USB-adaptern kan sitta "
                                         "i ett annat USB-uttag nu och ha fått ett annat namn: se vilka portar som "
                                         "finns med \"torvix-cli ports\".";
        // Each usage error ends with 1 and a one-line message, before any port is opened.
        QTest::newRow("no command") << QStringList() << QStringList() << good << 1 << "ange ett kommando";
        QTest::newRow("no port") << QStringList() << QStringList{"read"} << good << 1
                                 << "användning: torvix-cli read PORT";
        QTest::newRow("unknown command") << QStringList() << QStringList{"läs", "x"} << good << 1
                                         << "okänt kommando";
        // --json exists, but not for diff; the message says which command refused it.
        QTest::newRow("option of another command")
            << QStringList() << QStringList{"diff", "x", "y", "--json"} << good << 1
            << "flaggan --json passar inte till diff";
        QTest::newRow("--ignore-unknown for read")
            << QStringList() << QStringList{"read", "x", "--ignore-unknown"} << good << 1
            << "flaggan --ignore-unknown passar inte till read";
        QTest::newRow("unknown option") << QStringList() << QStringList{"read", "x", "--snabbt"} << good << 1
                                        << "okänd flagga \"--snabbt\"";
        // -o as the last argument has no value to take.
        QTest::newRow("option without its value") << QStringList() << QStringList{"read", "x", "-o"} << good << 1
                                                  << "en flagga saknar sitt värde";
        QTest::newRow("diagnose without a port") << QStringList() << QStringList{"diagnose"} << good << 1
                                                 << "användning: torvix-cli diagnose PORT [--json]";
        // The short -o is reported by its long name, --output.
        QTest::newRow("option of another command, diagnose")
            << QStringList() << QStringList{"diagnose", "x", "-o", "y"} << good << 1
            << "flaggan --output passar inte till diagnose";
    }
    // Runs one row of failures_data and checks the single line or two on standard error, the exit
    // code, and that a refused file sends nothing.
    void failures()
    {
        QFETCH(QStringList, simulator);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, file);
        QFETCH(int, code);
        QFETCH(QString, error);
        // Stays null for rows without a simulator; only PORT substitution reads it.
        std::unique_ptr<SimulatorProcess> sim;
        if (!simulator.isEmpty()) {
            sim = std::make_unique<SimulatorProcess>(simulator);
            QVERIFY(sim->start());
        }
        const QString path = write(QStringLiteral("fil.Txt"), file);
        for (QString &argument : arguments) {
            if (argument == QLatin1String("PORT"))
                argument = sim->devicePath();
            else if (argument == QLatin1String("FILE"))
                argument = path;
        }
        const Run run = cli(arguments);
        QCOMPARE(run.code, code);
        // A failure prints nothing on standard output, only on standard error.
        QVERIFY(run.out.isEmpty());
        // Every error line begins with the program's name.
        QVERIFY2(run.err.startsWith(QStringLiteral("torvix-cli: ")), qPrintable(run.err));
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
        // No contact is the line's: a second line names the check.
        QCOMPARE(run.err.count(u'\n'), code == 2 ? 2 : 1);
        if (code == 2)
            QVERIFY2(run.err.section(u'\n', 1, 1)
                         .startsWith(QStringLiteral("torvix-cli: Felsök förbindelsen med \"torvix-cli diagnose %1\"")
                                         .arg(sim->devicePath())),
                     qPrintable(run.err));
        // Exit 1 means the command was refused; the simulator must have received nothing.
        if (sim && code == 1)
            QVERIFY(sim->receivedFrames().isEmpty());
    }

    // A file the system will not let the user write: the system's words,
    // whatever its language, then a Swedish line on what they mean.
    void systemCauseIsExplained()
    {
        // A folder the command may not write to; the trace file is placed inside it.
        QTemporaryDir closed;
        QVERIFY(closed.isValid());
        CliPlace place;
        place.dataHome = dataHome();
        // Root may write anywhere: the command runs as nobody.
        if (::geteuid() == 0) {
            // Owner full rights, others read and enter only: nobody, who is not the owner, cannot
            // create a file here.
            QVERIFY(QFile::setPermissions(closed.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                             | QFile::ReadOther | QFile::ExeOther));
            // setpriv runs torvix-cli as nobody with no supplementary groups; StartCli appends the
            // program and its arguments.
            place.under = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                                      QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
        } else {
            // Without write permission for its owner, the folder refuses the test's own user.
            QVERIFY(QFile::setPermissions(closed.path(), QFile::ReadOwner | QFile::ExeOwner));
        }
        const QString trace = closed.filePath(QStringLiteral("spår.txt"));
        // The port does not exist, but exit 1 rather than 3 shows the trace file is opened and
        // refused first.
        const CliRun run = RunCli({QStringLiteral("read"), QStringLiteral("/dev/ttyTorvixMissing0"),
                                   QStringLiteral("--trace"), trace},
                                  place);
        // Write permission is given back so QTemporaryDir can remove the folder; this happens
        // before any check that could end the test early.
        QFile::setPermissions(closed.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(run.code, 1);
        // The path, then the system's own words in parentheses, whatever their language.
        QVERIFY2(run.err.startsWith(QStringLiteral("torvix-cli: Spårfilen kan inte skrivas: %1 (").arg(trace)),
                 qPrintable(run.err));
        // Then the Swedish explanation, on the same line.
        QVERIFY2(run.err.contains(QStringLiteral(") Din användare får inte skriva eller läsa här")),
                 qPrintable(run.err));
        // All of it on one line of standard error.
        QCOMPARE(run.err.count(u'\n'), 1);
    }

    // A port another program holds: the port layer's words, then what to do.
    void portHeld()
    {
        SimulatorProcess sim;
        QVERIFY(sim.start());
        // A second open of the same device, kept open until the test ends, holds the port as
        // another program would.
        TComPort holder;
        holder.SetComName(sim.devicePath());
        holder.SetOpen(true);
        QVERIFY(holder.Open());
        const Run run = cli({QStringLiteral("read"), sim.devicePath()});
        // A port that cannot be opened is exit 3, the same as a missing one.
        QCOMPARE(run.code, 3);
        // The port layer's code and English text, then Swedish saying what it means and what to
        // do.
        QCOMPARE(run.err, QStringLiteral("torvix-cli: Serieporten %1 kan inte öppnas: ie_Open - device already open. "
                                         "Ett annat program använder porten. Stäng det programmet, eller ange en "
                                         "annan port.\n")
                              .arg(sim.devicePath()));
        // Nothing reaches the controller through a port that was never opened.
        QVERIFY(sim.receivedFrames().isEmpty());
    }

    // One row per finding, the simulator set up to cause it: the text, the
    // JSON and the exit code say the same, and only read requests go out.
    void diagnose_data()
    {
        QTest::addColumn<QStringList>("simulator");
        // Any other value is passed on unchanged as the port.
        QTest::addColumn<QString>("port"); // PORT: the simulator's; HELD: the simulator's, held by another program
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("finding");
        QTest::addColumn<QString>("summary"); // %1: the port
        // Each finding has its own exit code, from 0 for a controller that answers to 9 for a
        // disturbed line.
        QTest::newRow("answers") << QStringList{} << "PORT" << 0 << "answers"
                                 << "Styrsystemet svarar som det ska på %1.";
        QTest::newRow("nothing comes back") << QStringList{"--silent"} << "PORT" << 2 << "no-reply"
                                            << "Ingenting kommer tillbaka på %1.";
        QTest::newRow("missing port") << QStringList{} << "/dev/ttyTorvixMissing0" << 3 << "port-missing"
                                      << "Serieporten %1 finns inte.";
        QTest::newRow("held port") << QStringList{} << "HELD" << 4 << "port-busy"
                                   << "Serieporten %1 används av ett annat program.";
        // A device that exists but is not a serial port fails when opened.
        QTest::newRow("not a serial port") << QStringList{} << "/dev/null" << 6 << "port-failed"
                                           << "Serieporten %1 kan inte öppnas.";
        // The simulator echoes what it receives and never answers.
        QTest::newRow("echo") << QStringList{"--echo", "--silent"} << "PORT" << 7 << "echo"
                              << "Det som skickas på %1 kommer tillbaka som eko.";
        // The simulator sends the given hex bytes in place of controller answers.
        QTest::newRow("another device") << QStringList{"--foreign", "4552524F520D0A"} << "PORT" << 8 << "foreign-bytes"
                                        << "Det kommer tecken på %1, men aldrig ett svar från styrsystemet.";
        // Every second answer is dropped: replies come, but not reliably.
        QTest::newRow("answers lost") << QStringList{"--drop-every", "2"} << "PORT" << 9 << "marginal-line"
                                      << "Styrsystemet svarar på %1, men förbindelsen är störd.";
    }
    // Runs diagnose twice on the row's port, as text and as JSON, and checks that both report the
    // same finding and that the controller received only read requests, as many as the two runs
    // listed.
    void diagnose()
    {
        QFETCH(QStringList, simulator);
        QFETCH(QString, port);
        QFETCH(int, code);
        QFETCH(QString, finding);
        QFETCH(QString, summary);
        SimulatorProcess sim(simulator);
        QVERIFY(sim.start());
        // Declared for every row so that, for HELD, it keeps the port open until the end of the
        // test.
        TComPort holder;
        if (port == QLatin1String("HELD")) {
            port = sim.devicePath();
            holder.SetComName(port);
            holder.SetOpen(true);
        }
        if (port == QLatin1String("PORT"))
            port = sim.devicePath();

        // Text output first; its listed frames are counted further down.
        const Run text = cli({QStringLiteral("diagnose"), port});
        QCOMPARE(text.code, code);
        // A failed diagnosis is still a report: it goes to standard output, and standard error
        // stays empty.
        QVERIFY2(text.err.isEmpty(), qPrintable(text.err));
        const QString out = QString::fromUtf8(text.out);
        // The summary sentence, a blank line, then the evidence list with its first item.
        QVERIFY2(out.startsWith(summary.arg(port) + QStringLiteral("\n\nDet här såg Torvix:\n- ")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("\nGör så här:\n- ")), qPrintable(out));
        // A search of the other ports is named as torvix-cli's own command,
        // not as the window's; a missing port has the simulator's beside it.
        QVERIFY2(!out.contains(QStringLiteral("låt Torvix")), qPrintable(out));
        // For a missing port the advice names the probe command, so the user can find the adapter
        // on another port.
        if (code == 3)
            QVERIFY2(out.contains(QStringLiteral("\"torvix-cli ports --probe\"")), qPrintable(out));

        const Run json = cli({QStringLiteral("diagnose"), port, QStringLiteral("--json")});
        QCOMPARE(json.code, code);
        QJsonParseError error;
        const QJsonObject result = QJsonDocument::fromJson(json.out, &error).object();
        // The JSON must parse as a whole, even when the finding is a failure.
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(result.value(QStringLiteral("port")).toString(), port);
        QCOMPARE(result.value(QStringLiteral("finding")).toString(), finding);
        QCOMPARE(result.value(QStringLiteral("summary")).toString(), summary.arg(port));
        // Both lists must be present and hold only non-empty strings.
        for (const char *list : {"evidence", "advice"}) {
            const QJsonArray lines = result.value(QLatin1String(list)).toArray();
            QVERIFY2(!lines.isEmpty(), list);
            for (const auto &line : lines)
                QVERIFY2(line.isString() && !line.toString().isEmpty(), list);
        }
        const QJsonArray exchanges = result.value(QStringLiteral("exchanges")).toArray();
        QCOMPARE(result.value(QStringLiteral("requests")).toInt(), exchanges.size());
        // Exchanges are empty exactly when the port could not be opened: missing, held or not a
        // serial port (3, 4, 6). The finding codes in between are never reached here.
        QCOMPARE(exchanges.isEmpty(), code >= 3 && code <= 6);

        // Only read requests, as many as the two runs reported.
        sim.stop();
        const QList<QByteArray> frames = sim.receivedFrames();
        QList<QByteArray> sent;
        for (const auto &exchange : exchanges)
            sent << QByteArray::fromHex(exchange.toObject().value(QStringLiteral("sent")).toString().toLatin1());
        // The text output lists one frame per line after its "På linjen:" heading.
        const qsizetype textFrames = out.section(QStringLiteral("På linjen:\n"), 1).count(u'\n');
        // The text run's frames come first, then the JSON run's; together they are all the
        // controller received.
        QCOMPARE(frames.size(), textFrames + sent.size());
        // The JSON run's hex "sent" fields match, in order, the frames that arrived after the text
        // run's.
        QCOMPARE(frames.mid(textFrames), sent);
        // Every frame is four bytes: space, R, one code, carriage return. Diagnose sends no write,
        // ever.
        for (const QByteArray &frame : frames)
            QVERIFY2(frame.size() == 4 && frame.startsWith(" R") && frame.endsWith('\r'), frame.toHex(' ').constData());
    }

    // Every write is preceded by a read kept as a copy; the journal holds
    // exactly what the controller took; a copy written back sends only what
    // differs; and the record names the day's changes.
    void copiesJournalAndRestore()
    {
        // Starts from an empty data folder so backups and log list only what this test does.
        QDir(dataFolder()).removeRecursively();
        // The controller keeps TempSet, so one of the three changes is not taken.
        SimulatorProcess sim({QStringLiteral("--read-only"), QStringLiteral("U")});
        QVERIFY(sim.start());
        const QString path = write(QStringLiteral("ändra.Txt"), "[Parametrar]\nT1=12\nTempSet=75\nLarmMask=0x0F\n");
        const Run run = cli({QStringLiteral("write"), sim.devicePath(), path, QStringLiteral("--site"),
                             QStringLiteral("Storgatan 1")});
        // Exit 4 because TempSet was not taken; T1 and LarmMask were.
        QCOMPARE(run.code, 4);
        const QList<QByteArray> frames = sim.receivedFrames();
        // The copy's reads, then three writes with no verify reads.
        QCOMPARE(frames.size(), PointCount + 3);
        for (const QByteArray &frame : frames.mid(0, PointCount))
            QVERIFY(frame.startsWith(" R"));

        const Run backups = cli({QStringLiteral("backups")});
        QCOMPARE(backups.code, 0);
        // A single copy, one line of five tab-separated fields; the fifth is the copy's path.
        const QStringList listed = QString::fromUtf8(backups.out).trimmed().split(u'\t');
        QCOMPARE(listed.size(), 5);
        QCOMPARE(listed.at(1), sim.devicePath());
        QCOMPARE(listed.at(2), QStringLiteral("Kalo40-v2.3"));
        QCOMPARE(listed.at(3), QStringLiteral("Storgatan 1"));
        const QString &copy = listed.at(4);
        // The write's first line names the same copy.
        QVERIFY2(run.out.startsWith("Säkerhetskopia: " + copy.toUtf8() + "\n"), run.out.constData());
        QFile saved(copy);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray copyBytes = saved.readAll();
        // The copy holds the values from before the write, in the file's units.
        QVERIFY(copyBytes.contains("\r\nT1=9,97\r\n"));
        QVERIFY(copyBytes.contains("\r\nLarmMask=63\r\n"));

        // The set-point was kept by the controller: no change of it.
        const Run log = cli({QStringLiteral("log")});
        QCOMPARE(log.code, 0);
        const QStringList lines = QString::fromUtf8(log.out).split(u'\n', Qt::SkipEmptyParts);
        // A header and one line each for T1 and LarmMask; TempSet was not taken, so it has no
        // line.
        QCOMPARE(lines.size(), 3);
        // The journal's seven columns first, then the visit, site, installer and the time in UTC.
        QCOMPARE(lines.at(0), QStringLiteral("Tid\tSerieport\tVersion\tNyckel\tFöre\tEfter\tKälla\tBesök\tAnläggning\t"
                                             "Installatör\tTid (UTC)"));
        // The first eight columns: version, key, before, after, the source file's name, and the
        // visit number.
        QVERIFY2(lines.at(1).section(u'\t', 0, 7).endsWith(QStringLiteral("\tKalo40-v2.3\tT1\t9,97\t12\tändra.Txt\t1")),
                 qPrintable(lines.at(1)));
        QVERIFY2(lines.at(2).section(u'\t', 0, 6).endsWith(QStringLiteral("\tLarmMask\t63\t15\tändra.Txt")), qPrintable(lines.at(2)));
        // A far-future start leaves only the header line.
        QCOMPARE(cli({QStringLiteral("log"), QStringLiteral("--since"), QStringLiteral("2999-01-01")}).out.count('\n'), 1);
        // --since refuses a word and asks for a date.
        QCOMPARE(cli({QStringLiteral("log"), QStringLiteral("--since"), QStringLiteral("igår")}).code, 1);

        // The record of the visit names both changes.
        const QString pdf = dir.filePath(QStringLiteral("besök.pdf"));
        // record reads the controller and the journal into a PDF; pdftotext, with spaces
        // simplified, gives text to search.
        QCOMPARE(cli({QStringLiteral("record"), sim.devicePath(), QStringLiteral("-o"), pdf}).code, 0);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString content = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        QVERIFY2(content.contains(QStringLiteral("Ändringar T1: 9,97 → 12 s, kl. ")), qPrintable(content));
        // The LarmMask change 63 → 15 is shown as alarm settings, two of them changing from
        // stopping to not stopping, with the key named in parentheses after them.
        QVERIFY2(content.contains(QStringLiteral("Stanna vid larm: Maxtemperatur stoppar → stoppar inte, "
                                                         "Rökdetektor stoppar → stoppar inte, kl. ")), qPrintable(content));
        QVERIFY2(content.contains(QStringLiteral(" (LarmMask)")), qPrintable(content));

        // The copy back: only the two keys that differ go out.
        const int before = int(sim.receivedFrames().size());
        const Run restore = cli({QStringLiteral("write"), sim.devicePath(), copy, QStringLiteral("--quiet")});
        QCOMPARE(restore.code, 0);
        // The first three writes belong to the first command; the restore sends only T1 and
        // LarmMask, because TempSet on the controller already equals the copy's 70.
        QCOMPARE(WritesOf(sim).mid(3), (QList<QByteArray>{" WM0098\r", " Wg3F\r"}));
        // The restore also takes its own copy first: PointCount reads, then the two writes.
        QCOMPARE(sim.receivedFrames().size(), before + PointCount + 2);
        const Run again = cli({QStringLiteral("diff"), sim.devicePath(), copy});
        QCOMPARE(again.code, 0);
        const QStringList journal = QString::fromUtf8(cli({QStringLiteral("log")}).out).split(u'\n', Qt::SkipEmptyParts);
        // Two more journal lines, one per restored key; the source column names the restore and
        // the copy's file name.
        QCOMPARE(journal.size(), 5);
        QVERIFY2(journal.at(4).section(u'\t', 0, 6).endsWith(QStringLiteral("\tLarmMask\t15\t63\tåterställning (%1)")
                                            .arg(QFileInfo(copy).fileName())),
                 qPrintable(journal.at(4)));
    }

    // No whole copy, no write: a point answered without its value, a
    // controller that falls silent during the copy's reading (the line's
    // cause: diagnose is named), or a copies folder that is a link (nothing
    // is written through it, and the copy is what failed).
    void noCopyNoWrite_data()
    {
        // Options that make the copy's reading fail; empty for the linked-folder row.
        QTest::addColumn<QStringList>("simulator");
        QTest::addColumn<bool>("linkedFolder");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("lineHint");
        // LarmTemp is answered without a value: exit 2, but not the line's fault, so no diagnose
        // hint.
        QTest::newRow("a value missing") << QStringList{"--cr-only", "h"} << false << 2
                                         << "Styrsystemet svarade utan värde för LarmTemp." << false;
        // The simulator stops answering partway through the copy: exit 2, and the line is the
        // cause.
        QTest::newRow("silent during the copy") << QStringList{"--stop-after", "5"} << false << 2
                                                << "Inget svar kom på läsbegäran för" << true;
        // The copies folder is a symbolic link: exit 5, its own code for a copy that could not be
        // kept.
        QTest::newRow("the copies folder a link") << QStringList() << true << 5 << "det är en länk" << false;
    }
    // Runs one row of noCopyNoWrite_data: whatever stops the copy, the write is never sent and
    // nothing lands outside the data folder.
    void noCopyNoWrite()
    {
        QFETCH(QStringList, simulator);
        QFETCH(bool, linkedFolder);
        QFETCH(int, code);
        QFETCH(QString, why);
        QFETCH(bool, lineHint);
        SimulatorProcess sim(simulator);
        QVERIFY(sim.start());
        // A data folder of its own: the link must not reach the other tests.
        CliPlace place;
        // A data home apart from the one other tests share, so the link made here cannot reach
        // them.
        place.dataHome = dir.filePath(QStringLiteral("utan-kopia"));
        const QString folder = place.dataHome + QStringLiteral("/Torvix");
        // Clears any earlier row's folder and link before this row makes its own.
        QDir(folder).removeRecursively();
        const QString elsewhere = dir.filePath(QStringLiteral("annanstans"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QDir().mkpath(folder));
        // The copies folder becomes a link to a folder outside the data folder.
        if (linkedFolder)
            QVERIFY(QFile::link(elsewhere, folder + QStringLiteral("/säkerhetskopior")));
        const QString path = write(QStringLiteral("en.Txt"), "[Parametrar]\nTempSet=75\n");
        // RunCli with this row's own place rather than the shared data home.
        const Run run = RunCli({QStringLiteral("write"), sim.devicePath(), path}, place);
        // The link is removed before any check, since a failed check returns at once and would
        // leave it behind.
        QFile::remove(folder + QStringLiteral("/säkerhetskopior"));
        QCOMPARE(run.code, code);
        // Every cause begins with the same sentence: no copy, so nothing was sent.
        QVERIFY2(run.err.startsWith(QStringLiteral("torvix-cli: Ingen säkerhetskopia kunde göras, så ingenting har "
                                                   "skickats. ")),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(why), qPrintable(run.err));
        QCOMPARE(run.err.contains(QStringLiteral("torvix-cli diagnose")), lineHint);
        // No write frames, whether the copy failed on the line or on the disk.
        QVERIFY(WritesOf(sim).isEmpty());
        // Nothing was created through the link, hidden entries included.
        QVERIFY(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    // A read killed in the middle of its pass leaves the answer to its
    // request to come after it is gone; the next read takes every value as
    // its own, the left answer being thrown away or passed over as stray.
    void readAfterAKilledRead()
    {
        // Every reply comes 500 ms late and T1's (code M) later still, so the first request is
        // still unanswered when the process is killed.
        SimulatorProcess sim({QStringLiteral("--reply-delay"), QStringLiteral("500"), QStringLiteral("--slow"),
                              QStringLiteral("M")});
        QVERIFY(sim.start());
        CliPlace place;
        place.dataHome = dataHome();
        QProcess killed;
        // Started without waiting, so the test can act while the read is running.
        StartCli(killed, {QStringLiteral("read"), sim.devicePath()}, place);
        // The first request, for T1, has arrived; the kill now comes before its reply.
        QVERIFY(sim.waitForReceived(1));
        // SIGKILL: the process cannot clean up or take the pending answer.
        killed.kill();
        QVERIFY(killed.waitForFinished());
        // A killed process ends as a crash, which shows the kill, not the read, ended it.
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);

        const QString output = dir.filePath(QStringLiteral("efter.Txt"));
        // A second read on the same line, while the first read's answer is still to come.
        const Run run = cli({QStringLiteral("read"), sim.devicePath(), QStringLiteral("-o"), output});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
        const TParameterFileResult file = ReadParameterFile(output);
        QLocale::setDefault(QLocale::c());
        QVERIFY(file.Ok());
        // Every key is present and the file parses: the stale answer did not shift any value onto
        // the wrong key.
        QCOMPARE(file.Values.size(), KeyCount);
        QFile saved(output);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        // Factory values, each on its own key, including T1, whose answer was the one left behind.
        for (const char *line : {"\r\nT1=9,97\r\n", "\r\nT2=30,02\r\n", "\r\nTempSet=70\r\n", "\r\nMaxTid=240\r\n"})
            QVERIFY2(bytes.contains(line), line);
    }

    // Ctrl+C or SIGTERM while a write waits for its answer: the answer is
    // taken, nothing more goes out, the journal keeps the change, and the
    // command ends as stopped, saying what was done. T1 is slow to answer,
    // so the signal comes while its write is on the line.
    void stopSignals_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("cause");
        // Ctrl+C sends SIGINT; the cause in the message names the key rather than the signal.
        QTest::newRow("SIGINT") << int(SIGINT) << QStringLiteral("Ctrl+C");
        QTest::newRow("SIGTERM") << int(SIGTERM) << QStringLiteral("SIGTERM");
    }
    void stopSignals()
    {
        QFETCH(int, signalNumber);
        QFETCH(QString, cause);
        // Clears the journal so that only this test's change is counted.
        QDir(dataFolder()).removeRecursively();
        // T1 answers slowly, so T1's write is still on the line when the signal arrives.
        SimulatorProcess sim({QStringLiteral("--reply-delay"), QStringLiteral("500"), QStringLiteral("--slow"),
                              QStringLiteral("M")});
        QVERIFY(sim.start());
        const QString path = write(QStringLiteral("tre.Txt"), "[Parametrar]\nT1=12\nTempSet=72\nLarmMask=0x3F\n");
        CliPlace place;
        place.dataHome = dataHome();
        QProcess process;
        StartCli(process, {QStringLiteral("write"), sim.devicePath(), path}, place);
        // The copy's reads, then the first write.
        QVERIFY(sim.waitForReceived(PointCount + 1));
        // The write's frame: T1=12 goes out as raw hex B7, which is 183.
        QCOMPARE(sim.receivedFrames().at(PointCount), QByteArray(" WM00B7\r"));
        // Never 0, which would signal the test's own process group.
        QVERIFY(process.processId() > 0);
        // The signal is sent only to the torvix-cli process.
        QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
        // FinishCli waits for the process to end and collects its output.
        const Run run = FinishCli(process);
        // 130 is the exit code for a stopped command, the same for both signals.
        QCOMPARE(run.code, 130);
        // T1's answer was taken; the other two keys were never sent.
        QCOMPARE(QString::fromUtf8(run.out).section(u'\n', 1),
                 QStringLiteral("T1: 9,97 → 12 (taget)\nTempSet: 70 → 72 (inte skickat)\nLarmMask: 63 → 63 (inte skickat)\n"));
        // One line: the cause, how many changes were sent, and how many the controller took.
        QCOMPARE(run.err, QStringLiteral("torvix-cli: avbruten (%1): 1 av 3 ändringar skickade, styrsystemet tog 1 av "
                                         "dem; det styrsystemet tog står i ändringsloggen.\n")
                              .arg(cause));

        // A request of the test's own after it: every frame before it has
        // been dealt with, and the write was the last of torvix-cli's.
        TComPort port;
        port.SetComName(sim.devicePath());
        port.SetOpen(true);
        port.PutString(" RV\r");
        port.ProcessCommunications();
        // Handled up to PointCount + 2 means the test's request has been dealt with, and so has
        // every frame before it.
        QVERIFY(sim.waitForHandled(PointCount + 2));
        const QList<QByteArray> frames = sim.receivedFrames();
        // Only the test's request follows the T1 write: torvix-cli sent nothing after the signal.
        QCOMPARE(frames.size(), PointCount + 2);
        QCOMPARE(frames.at(PointCount + 1), QByteArray(" RV\r"));
        // Replies count one per read, so the reply at PointCount answers T1's write; the
        // controller did answer it.
        QCOMPARE(sim.sentReplies().at(PointCount), QByteArray(" M00B7\r"));

        const QStringList journal = QString::fromUtf8(cli({QStringLiteral("log")}).out).split(u'\n', Qt::SkipEmptyParts);
        // Header plus T1: the change that was taken is journalled even though the command was
        // stopped.
        QCOMPARE(journal.size(), 2);
        QVERIFY2(journal.at(1).section(u'\t', 0, 6).endsWith(QStringLiteral("\tT1\t9,97\t12\ttre.Txt")), qPrintable(journal.at(1)));
    }

    void helpAndVersion()
    {
        // --help prints to standard output and ends with 0.
        const Run help = cli({QStringLiteral("--help")});
        QCOMPARE(help.code, 0);
        // Usage lines, options, exit codes and descriptions must all appear verbatim.
        for (const char *piece : {"read PORT [-o FIL] [--json]", "write PORT FIL [--verify]", "diff PORT FIL",
                                  "--ignore-unknown", "decimalkomma eller decimalpunkt",
                                  "ports [--probe [PORT ...]]", "record PORT -o FIL.pdf", "--trace", "Avslutningskoder",
                                  "write PORT FIL [--verify] [--quiet]", "4 write: styrsystemet tog inte alla värden",
                                  "Användning: torvix-cli", "Flaggor:", "-h, --help", "Visar den här hjälpen",
                                  "--trace FIL", "read, write, diff, record: skriv varje ram"})
            QVERIFY2(help.out.contains(piece), piece);
        // Every description whole and unmangled, folded or not: the table's
        // text is UTF-8, and å, ä and ö read as Latin-1 would come out as "Ã¥".
        const QString flowing = QString::fromUtf8(help.out).simplified();
        // The collapsed whitespace joins a description however it was folded.
        QVERIFY2(flowing.contains(QStringLiteral("Felsöker förbindelsen när styrsystemet inte svarar: skickar bara "
                                                 "några läsbegäranden och säger vad som kom tillbaka")),
                 qPrintable(flowing));
        // Each command's Help text from the command table appears whole once whitespace is
        // simplified.
        for (const TCliCommand &command : CliCommands())
            QVERIFY2(flowing.contains(QString::fromUtf8(command.Help).simplified()), command.Name);
        // No "Ã" anywhere: UTF-8 read as Latin-1 would produce it.
        QVERIFY(!flowing.contains(QStringLiteral("Ã")));
        // Swedish throughout: none of Qt's own English.
        for (const char *english : {"Usage:", "Options:", "Arguments:", "Displays", "commandline", "Displays version"})
            QVERIFY2(!help.out.contains(english), english);
        // Help writes nothing to standard error.
        QVERIFY(help.err.isEmpty());
        const Run version = cli({QStringLiteral("--version")});
        QCOMPARE(version.code, 0);
        // The version line begins with the program's name.
        QVERIFY(version.out.startsWith("torvix-cli "));
    }

    // Each command's usage line names every option the command takes, and
    // no other: the help, the usage check and the option check agree.
    void usageLinesFollowTheTable()
    {
        // Checks the usage text against each command's option list in the command table, both
        // ways.
        for (const TCliCommand &command : CliCommands()) {
            // Usage is Latin-1-only text: a plain ASCII line.
            const QString usage = QString::fromLatin1(command.Usage);
            // A command of two words ("file show") is named by both.
            QVERIFY2(usage.startsWith(QLatin1String(command.Name) + u' ') || usage == QLatin1String(command.Name),
                     command.Usage);
            for (const TCliOption &option : CliOptions()) {
                // General options, such as --help, are accepted by every command and so are not
                // named in usage lines.
                if (IsGeneralOption(option))
                    continue;
                bool taken = false;
                // Taken means the option's name is in the command's own list.
                for (const char *name : command.Options)
                    taken = taken || qstrcmp(name, option.Name) == 0;
                // Named means "--name" appears, or "-x " with a space after it, so a short letter
                // inside a longer word does not count.
                const bool named = usage.contains(QStringLiteral("--") + QLatin1String(option.Name))
                                   || (option.Short && usage.contains(QStringLiteral("-%1 ").arg(QLatin1Char(option.Short))));
                // Named and taken must agree: a usage line must not advertise an option the
                // command refuses, nor leave out one it takes.
                QVERIFY2(named == taken, qPrintable(usage + QStringLiteral(": ") + QLatin1String(option.Name)));
            }
        }
    }

    void usageCheck_data()
    {
        // Command name as FindCliCommand takes it, possibly two words.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("arguments");
        // Options by long name, without dashes.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("problem"); // empty: accepted
        const QString portsUsage = QStringLiteral("användning: torvix-cli ports [--probe [PORT ...]]");
        QTest::newRow("ports") << "ports" << QStringList() << QStringList() << QString();
        // Port names are accepted only with --probe.
        QTest::newRow("ports named without --probe") << "ports" << QStringList{"/dev/ttyUSB0"} << QStringList()
                                                     << portsUsage;
        QTest::newRow("ports named with --probe") << "ports" << QStringList{"a", "b", "c"} << QStringList{"probe"}
                                                  << QString();
        QTest::newRow("read without port") << "read" << QStringList() << QStringList()
                                           << "användning: torvix-cli read PORT [-o FIL] [--json] [--trace FIL]";
        // read takes one positional argument; two are refused.
        QTest::newRow("read, one too many") << "read" << QStringList{"p", "f"} << QStringList()
                                            << "användning: torvix-cli read PORT [-o FIL] [--json] [--trace FIL]";
        QTest::newRow("read with its options") << "read" << QStringList{"p"} << QStringList{"output", "json", "trace"}
                                               << QString();
        QTest::newRow("write, file missing") << "write" << QStringList{"p"} << QStringList() << "användning: torvix-cli write PORT FIL";
        QTest::newRow("write with a site") << "write" << QStringList{"p", "f"} << QStringList{"site"} << QString();
        QTest::newRow("diff takes no JSON") << "diff" << QStringList{"p", "f"} << QStringList{"json"}
                                            << "flaggan --json passar inte till diff (se --help).";
        // record refuses to run without -o, whatever other options are given.
        QTest::newRow("record needs -o") << "record" << QStringList{"p"} << QStringList{"installer"}
                                         << "record behöver flaggan -o, --output FIL";
        QTest::newRow("record with -o") << "record" << QStringList{"p"} << QStringList{"output"} << QString();
        QTest::newRow("trace not for log") << "log" << QStringList() << QStringList{"trace"}
                                           << "flaggan --trace passar inte till log";
        QTest::newRow("backups takes nothing") << "backups" << QStringList{"x"} << QStringList()
                                               << "användning: torvix-cli backups";
        // --help is accepted by any command.
        QTest::newRow("help anywhere") << "log" << QStringList() << QStringList{"help"} << QString();
        QTest::newRow("file show with JSON") << "file show" << QStringList{"f"} << QStringList{"json"} << QString();
        QTest::newRow("file set needs a pair") << "file set" << QStringList{"f"} << QStringList()
                                               << "användning: torvix-cli file set FIL";
        QTest::newRow("file new needs -o") << "file new" << QStringList() << QStringList{"from"}
                                           << "file new behöver flaggan -o, --output FIL";
    }
    // CheckCliUsage is called directly, not through the program: it returns an empty string on
    // success, otherwise a message starting with the row's text.
    void usageCheck()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, options);
        QFETCH(QString, problem);
        // Two-word commands are looked up by both words.
        const TCliCommand *found = FindCliCommand(command);
        QVERIFY(found);
        const QString said = CheckCliUsage(*found, arguments, options);
        if (problem.isEmpty())
            QCOMPARE(said, QString());
        else
            QVERIFY2(said.startsWith(problem), qPrintable(said));
    }

    // Two ports named, a silent one first: only the version is asked for,
    // and the one that answered is named.
    void probePorts()
    {
        // The silent simulator is listed first, so the probe must move past it to the one that
        // answers.
        SimulatorProcess silent({QStringLiteral("--silent")});
        SimulatorProcess answering;
        QVERIFY(silent.start());
        QVERIFY(answering.start());
        // Probes only the named ports, in the order given.
        const Run run = cli({QStringLiteral("ports"), QStringLiteral("--probe"), silent.devicePath(),
                             answering.devicePath()});
        QCOMPARE(run.code, 0);
        const QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
        // One line per port, then a closing line naming the port that answered.
        QCOMPARE(lines.size(), 3);
        // Port, kind, and result; a silent port is reported after one second.
        QCOMPARE(lines.at(0), silent.devicePath() + QStringLiteral("\tVirtuell serieport\tfrågad, inget svar inom en sekund"));
        QCOMPARE(lines.at(1),
                 answering.devicePath() + QStringLiteral("\tVirtuell serieport\tstyrsystemet svarar: Kalo40-v2.3"));
        // The closing line names the answering port.
        QCOMPARE(lines.at(2), QStringLiteral("Styrsystemet svarar på ") + answering.devicePath());
        // Only the version request is sent to each port; nothing more.
        QCOMPARE(silent.receivedFrames(), QList<QByteArray>{" RV\r"});
        QCOMPARE(answering.receivedFrames(), QList<QByteArray>{" RV\r"});

        // With no port answering, exit 2 and a message on standard error.
        const Run none = cli({QStringLiteral("ports"), QStringLiteral("--probe"), silent.devicePath()});
        QCOMPARE(none.code, 2);
        QVERIFY(none.err.contains(QStringLiteral("Inget styrsystem svarade")));
    }

    // The record from a script says what the window's does; a never-read
    // value cannot occur here, since a failed read ends the command.
    void record()
    {
        SimulatorProcess sim;
        QVERIFY(sim.start());
        const QString path = dir.filePath(QStringLiteral("protokoll.pdf"));
        // Installer and site are passed as options and must appear in the record.
        const Run run = cli({QStringLiteral("record"), sim.devicePath(), QStringLiteral("-o"), path,
                             QStringLiteral("--installer"), QStringLiteral("Anna Andersson"), QStringLiteral("--site"),
                             QStringLiteral("Storgatan 1")});
        QCOMPARE(run.code, 0);
        // Nothing on standard error that is not the program's own.
        QCOMPARE(run.err, QString());
        // The record comes from one read of every point; nothing is written.
        QCOMPARE(sim.receivedFrames().size(), PointCount);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString content = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        // Title, the installer and site, a value with its unit, an alarm setting as text, and the
        // statement that every value was read.
        for (const QString &piece : {QStringLiteral("Serviceprotokoll"), QStringLiteral("Installatör: Anna Andersson"),
                                     QStringLiteral("Anläggning: Storgatan 1"), QStringLiteral("T1 9,97 s"),
                                     QStringLiteral("Förregling stoppar"),
                                     QStringLiteral("Alla värden är lästa från styrsystemet")})
            QVERIFY2(content.contains(piece), qPrintable(piece));

        SimulatorProcess silent({QStringLiteral("--silent")});
        QVERIFY(silent.start());
        const QString none = dir.filePath(QStringLiteral("inget.pdf"));
        // A silent controller ends the record with 2, the line's failure.
        QCOMPARE(cli({QStringLiteral("record"), silent.devicePath(), QStringLiteral("-o"), none}).code, 2);
        // No partial PDF is left behind.
        QVERIFY(!QFile::exists(none));
        // No -o: refused as a usage error, exit 1.
        QCOMPARE(cli({QStringLiteral("record"), sim.devicePath()}).code, 1);
    }

    void listPorts()
    {
        // The simulator's device must be among the ports listed without a probe.
        SimulatorProcess sim;
        QVERIFY(sim.start());
        const Run run = cli({QStringLiteral("ports")});
        QCOMPARE(run.code, 0);
        // One line per port: device path, a tab, then the kind, "Virtuell serieport" for the
        // simulator.
        QVERIFY2(run.out.contains(sim.devicePath().toLatin1() + "\tVirtuell serieport\n"), run.out.constData());
    }
};

// The tests run under QCoreApplication; TComPort is used without a GUI application.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
