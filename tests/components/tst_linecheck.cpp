// The line check against the simulator set up for each cause it tells
// apart, and against ports that will not open. Whatever it finds, only read
// requests leave for the line.

#include "ComPort.h"
#include "LineCheck.h"
#include "SimulatorProcess.h"
#include "Unpermitted.h"

#include <QJsonDocument>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

Q_DECLARE_METATYPE(TLineFinding)

namespace {

using Outcome = TLineExchange::TOutcome;

// What a row expects beyond the finding; -1 where it does not matter.
struct Facts
{
    int requests = -1;
    int whole = -1;
    int echoed = -1;
    bool someLate = false;
    bool someCut = false;
    bool stray = false;
    bool lineLost = false;
    QString advice = QString(); // a piece of the advice; empty: not looked at
};

// How many bytes wait on the line to be read, without reading them.
int waitingBytes(const QString &device)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int count = 0;
    if (::ioctl(fd, FIONREAD, &count) != 0)
        count = -1;
    ::close(fd);
    return count;
}

} // namespace

Q_DECLARE_METATYPE(Facts)

class TestLineCheck : public QObject
{
    Q_OBJECT

private slots:
    void findings_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<TLineFinding>("finding");
        QTest::addColumn<Facts>("facts");
        using F = TLineFinding;
        QTest::newRow("answers") << QStringList{} << F::Answers << Facts{10, 10, 0};
        QTest::newRow("switched off") << QStringList{"--silent"} << F::NoReply << Facts{2, 0, 0};
        QTest::newRow("loop-back plug") << QStringList{"--echo", "--silent"} << F::Echo
                                        << Facts{2, 0, 2, false, false, false, false, "Ta bort loopback-kontakten"};
        QTest::newRow("half-duplex adapter") << QStringList{"--echo"} << F::Echo
                                             << Facts{10, 10, 10, false, false, false, false, "Torvix läser ekot som ett svar"};
        QTest::newRow("modem on the port") << QStringList{"--foreign", "4552524F520D0A"} << F::ForeignBytes
                                           << Facts{2, 0, 0, false, false, true};
        // A reply left on the line before the check, then nothing: bytes came, no answer.
        QTest::newRow("talks only before it is asked") << QStringList{"--stale", "M", "--silent"} << F::ForeignBytes
                                                       << Facts{2, 0, 0, false, false, true};
        QTest::newRow("wrong speed") << QStringList{"--foreign", "F880001EE0FE"} << F::ForeignBytes
                                     << Facts{2, 0, 0, false, false, true};
        QTest::newRow("answers lost") << QStringList{"--drop-every", "3"} << F::MarginalLine << Facts{-1, -1, 0};
        QTest::newRow("answers cut") << QStringList{"--cut-every", "3"} << F::MarginalLine
                                     << Facts{-1, -1, 0, false, true};
        QTest::newRow("answers late") << QStringList{"--late-every", "4"} << F::MarginalLine
                                      << Facts{-1, -1, 0, true};
        QTest::newRow("slow answers") << QStringList{"--reply-delay", "600"} << F::MarginalLine << Facts{-1, -1, 0};
        QTest::newRow("noise") << QStringList{"--noise"} << F::MarginalLine << Facts{10, 10, 0, false, false, true};
        QTest::newRow("noise after") << QStringList{"--noise-after"} << F::MarginalLine
                                     << Facts{10, 10, 0, false, false, true};
        QTest::newRow("stops answering") << QStringList{"--stop-after", "3"} << F::MarginalLine << Facts{5, 3, 0};
        QTest::newRow("hangs up") << QStringList{"--hang-up-after", "2"} << F::MarginalLine
                                  << Facts{3, 2, 0, false, false, false, true};
    }
    void findings()
    {
        QFETCH(QStringList, options);
        QFETCH(TLineFinding, finding);
        QFETCH(Facts, facts);
        SimulatorProcess sim(options);
        QVERIFY(sim.start());
        const TLineCheck check = CheckLine(sim.devicePath());
        const QString seen = LineCheckText(check).join(u'\n');
        QVERIFY2(check.Finding == finding, qPrintable(seen));
        QCOMPARE(check.Port, sim.devicePath());
        QVERIFY(!check.Summary.isEmpty());
        QVERIFY(!check.Evidence.isEmpty());
        QVERIFY(!check.Advice.isEmpty());

        const qsizetype requests = check.Exchanges.size();
        if (facts.requests >= 0)
            QCOMPARE(requests, qsizetype(facts.requests));
        if (facts.whole >= 0)
            QCOMPARE(check.AnsweredWhole, facts.whole);
        if (facts.echoed >= 0)
            QCOMPARE(check.Echoed, facts.echoed);
        QCOMPARE(check.Late > 0, facts.someLate);
        QCOMPARE(check.Cut > 0, facts.someCut);
        QCOMPARE(check.StrayBytes > 0, facts.stray);
        QCOMPARE(check.LineLost, facts.lineLost);
        if (!facts.advice.isEmpty())
            QVERIFY2(check.Advice.join(u'\n').contains(facts.advice), qPrintable(seen));
        if (finding == TLineFinding::MarginalLine) {
            // Each of these leaves something short of a whole answer in its second.
            QVERIFY2(check.AnsweredWhole < requests || check.StrayBytes > 0 || check.Slow > 0, qPrintable(seen));
            QVERIFY2(seen.contains(QStringLiteral("%1 av %2").arg(check.AnsweredWhole).arg(requests)), qPrintable(seen));
        }
        if (facts.someLate)
            QVERIFY(check.SlowestMs > 1000);
        // An answer that comes whole is slow only past half its second (after
        // a late one the next can be too: the controller was busy).
        if (!facts.someLate)
            QCOMPARE(check.Slow > 0, options.contains(QStringLiteral("--reply-delay")));
        if (check.AnsweredWhole + check.Late > 0)
            QCOMPARE(check.Version, QStringLiteral("Kalo40-v2.3"));
        // A pseudo-terminal has no modem lines, and the check says so.
        QVERIFY(!check.ModemLinesKnown);
        QVERIFY2(seen.contains(QStringLiteral("adaptern rapporterar dem inte")), qPrintable(seen));

        // Nothing but read requests, and each one the check reports.
        sim.stop();
        const QList<QByteArray> frames = sim.receivedFrames();
        QList<QByteArray> sent;
        for (const TLineExchange &exchange : check.Exchanges)
            sent << exchange.Sent;
        QCOMPARE(frames, sent);
        for (const QByteArray &frame : frames)
            QVERIFY2(frame.size() == 4 && frame.startsWith(" R") && frame.endsWith('\r'), frame.toHex(' ').constData());
    }

    // Which request got what: the echo apart, a late answer credited to its
    // own request, the answer times counted from each request.
    void exchangesOneByOne()
    {
        SimulatorProcess sim({QStringLiteral("--late-every"), QStringLiteral("2"), QStringLiteral("--echo")});
        QVERIFY(sim.start());
        TLineCheckSettings settings;
        // The third request goes out once the second's second is over, and
        // no fourth after it.
        settings.BudgetMs = 1200;
        const TLineCheck check = CheckLine(sim.devicePath(), settings);
        QCOMPARE(check.Exchanges.size(), 3);
        const TLineExchange &first = check.Exchanges.at(0);
        const TLineExchange &second = check.Exchanges.at(1);
        const TLineExchange &third = check.Exchanges.at(2);
        QCOMPARE(first.Sent, QByteArray(" RV\r"));
        QCOMPARE(first.Received, QByteArray(" RV\r VKalo40-v2.3\r"));
        QCOMPARE(first.Outcome, Outcome::Whole);
        QVERIFY(first.Echoed);
        QVERIFY(first.FirstByteMs <= first.AnswerMs);
        QCOMPARE(second.Received, QByteArray(" RM\r"));
        QCOMPARE(second.Outcome, Outcome::Late);
        QVERIFY(second.AnswerMs > 1000);
        // The controller was still busy with the late answer when the third came.
        QCOMPARE(third.Received, QByteArray(" M0098\r RN\r N01CA\r"));
        QCOMPARE(third.Outcome, Outcome::Whole);
        QVERIFY(third.Echoed);
        QCOMPARE(check.Late, 1);
        QCOMPARE(check.AnsweredWhole, 2);
        QCOMPARE(check.Finding, TLineFinding::Echo);
    }

    // Bytes that come before anything is sent: a device that talks by itself.
    void unpromptedBytes()
    {
        // The answer comes a second after the request, when the port that
        // asked is closed again: it stays on the line for the check to find.
        // (An answer that came while that port was open would be its own.)
        SimulatorProcess sim({QStringLiteral("--foreign"), QStringLiteral("2447504747410D0A"), QStringLiteral("--reply-delay"),
                              QStringLiteral("1000")});
        QVERIFY(sim.start());
        {
            TComPort port;
            port.SetComName(sim.devicePath());
            port.SetOpen(true);
            port.PutString(QByteArray("\r"));
            port.ProcessCommunications();
            QVERIFY(sim.waitForReceived(1));
            port.SetOpen(false);
        }
        QTRY_VERIFY(waitingBytes(sim.devicePath()) >= 8);
        const TLineCheck check = CheckLine(sim.devicePath());
        QCOMPARE(check.Unprompted, QByteArray("$GPGGA\r\n"));
        QCOMPARE(check.Finding, TLineFinding::ForeignBytes);
        QVERIFY2(check.Evidence.join(u'\n').contains(QStringLiteral("innan något hade skickats")),
                 qPrintable(check.Evidence.join(u'\n')));
    }

    void portFindings_data()
    {
        QTest::addColumn<QString>("device"); // "held": the simulator's, held by another port
        QTest::addColumn<TLineFinding>("finding");
        QTest::addColumn<QString>("summary");
        QTest::newRow("missing") << "/dev/ttyTorvixMissing" << TLineFinding::PortMissing
                                 << "Serieporten %1 finns inte.";
        QTest::newRow("held by another program") << "held" << TLineFinding::PortBusy
                                                 << "Serieporten %1 används av ett annat program.";
        QTest::newRow("not a serial port") << "/dev/null" << TLineFinding::PortFailed
                                           << "Serieporten %1 kan inte öppnas.";
    }
    void portFindings()
    {
        QFETCH(QString, device);
        QFETCH(TLineFinding, finding);
        QFETCH(QString, summary);
        // Another port is there in every row, and a missing one names it.
        SimulatorProcess sim;
        QVERIFY(sim.start());
        TComPort holder;
        if (device == QLatin1String("held")) {
            device = sim.devicePath();
            holder.SetComName(device);
            holder.SetOpen(true);
        }
        const TLineCheck check = CheckLine(device);
        QCOMPARE(check.Finding, finding);
        QCOMPARE(check.Summary, summary.arg(device));
        QVERIFY(check.Exchanges.isEmpty());
        QVERIFY(!check.Advice.isEmpty());
        if (finding == TLineFinding::PortMissing) {
            QVERIFY(check.OtherPorts.contains(sim.devicePath()));
            QVERIFY2(check.Evidence.join(u'\n').contains(sim.devicePath()), qPrintable(check.Evidence.join(u'\n')));
        }
        if (finding == TLineFinding::PortFailed)
            QVERIFY(!check.SystemText.isEmpty());
        QVERIFY(sim.receivedFrames().isEmpty());
    }

    // A device the user may not open names the group to join.
    void permissionRefused()
    {
        SimulatorProcess sim;
        QVERIFY(sim.start());
        const QString device = Unpermitted::Device(sim.devicePath());
        if (device.isEmpty())
            QSKIP("no device here that this user may not open");
        QByteArray output;
        QVERIFY(Unpermitted::RunChild({QStringLiteral("--check-as-child"), device}, output));
        const QJsonObject result = QJsonDocument::fromJson(output).object();
        QCOMPARE(result.value(QStringLiteral("finding")).toString(), QStringLiteral("port-denied"));
        const QString advice = result.value(QStringLiteral("advice")).toVariant().toStringList().join(u'\n');
        QVERIFY2(advice.contains(QStringLiteral("gruppen \"%1\"").arg(Unpermitted::Group(device))), qPrintable(advice));
        QVERIFY(sim.receivedFrames().isEmpty());
    }
};

// With "--check-as-child DEVICE": checks the device and prints the result as
// JSON, for a test that runs this program as another user.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--check-as-child") == 0) {
        const TLineCheck check = CheckLine(QString::fromLocal8Bit(argv[2]));
        std::fputs(QJsonDocument(LineCheckJson(check)).toJson().constData(), stdout);
        return 0;
    }
    TestLineCheck test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linecheck.moc"
