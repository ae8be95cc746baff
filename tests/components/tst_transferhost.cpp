#include "ComPort.h"
#include "Connection.h"
#include "DeadlineWake.h"
#include "RecordingHost.h"
#include "SimulatorProcess.h"
#include "PointTable.h"
#include "SmIOList.h"
#include "Transfer.h"

#include <QAbstractEventDispatcher>
#include <QtTest>

#include <climits>
#include <thread>

namespace {

// One pass's world: the points, the port, the host and the pass itself.
struct Rig
{
    Rig() { host.Watch(controller.Visit()); }
    bool start(const QStringList &options)
    {
        sim = std::make_unique<SimulatorProcess>(options);
        if (!sim->start())
            return false;
        port.SetComName(sim->devicePath());
        // The pass alone: the visit's story is not what these tests look at.
        transfer.BeforeWrite = nullptr;
        transfer.OnAnswer = nullptr;
        return true;
    }
    void flag(const QByteArray &codes)
    {
        for (TSmIO *point : points())
            point->UpdateRequest = codes.contains(point->MsgCode);
    }
    QList<TSmIO *> points() const { return controller.Points(); }

    RecordingVisitHost host;
    TConnection controller{QString(), &host};
    TComPort &port = controller.Port();
    TTransfer &transfer = controller.Session().Transfer();
    std::unique_ptr<SimulatorProcess> sim;
};

// Every point's code, in the table's order.
const QByteArray ReadCodes = [] {
    QByteArray codes;
    for (const TPointRow &row : PointRows)
        codes += row.MsgCode;
    return codes;
}();

using Traffic = QList<QPair<TTrafficDirection, QByteArray>>;

} // namespace

// The pass in a program with a QCoreApplication and no window: how its wait
// for a reply ends.
class TestTransferHost : public QObject
{
    Q_OBJECT

private slots:
    // Only the hang-up can end these waits: the deadline is out of reach, so
    // a wait that the hang-up does not end runs into the test's time limit.
    void hangUpEndsTheWait_data()
    {
        QTest::addColumn<int>("answered");
        QTest::addColumn<int>("delayMs"); // into the wait, before the line goes
        QTest::newRow("first request") << 0 << 0;
        QTest::newRow("tenth request, while waiting") << 9 << 50;
    }
    void hangUpEndsTheWait()
    {
        QFETCH(int, answered);
        QFETCH(int, delayMs);
        Rig rig;
        QVERIFY(rig.start({QStringLiteral("--hang-up-after"), QString::number(answered), QStringLiteral("--reply-delay"),
                           QString::number(delayMs)}));
        rig.transfer.ReplyTimeoutMs = INT_MAX;
        rig.flag(ReadCodes);
        QCOMPARE(rig.transfer.TransferPoints(), TPassResult::NoContact);
        QCOMPARE(rig.transfer.Report().End, TPassEnd::NoContact);
        QVERIFY2(rig.transfer.Report().Detail.startsWith(QStringLiteral("Förbindelsen bröts")),
                 qPrintable(rig.transfer.Report().Detail));
        QCOMPARE(rig.host.frames.size(), answered + 1);
        const QList<TSmIO *> points = rig.points();
        for (int i = 0; i < points.size(); ++i)
            QCOMPARE(points.at(i)->UpdateRequest, i >= answered);
        QVERIFY(!rig.host.connected);
        QVERIFY(!rig.port.Open());
    }

    // The host's events run while the pass waits, and one that stops the
    // pass stops it at once. The stop comes once the controller has let the
    // request go unanswered: sooner, the pass's closing flush could take the
    // request off the line before the controller saw it.
    void hostEventsDuringTheWait()
    {
        Rig rig;
        QVERIFY(rig.start({QStringLiteral("--silent")}));
        rig.transfer.ReplyTimeoutMs = INT_MAX;
        rig.flag("MN");
        bool waiting = false;
        QTimer::singleShot(0, [&] { waiting = rig.host.connected && rig.host.frames.size() == 1; });
        QTimer unanswered;
        QObject::connect(&unanswered, &QTimer::timeout, [&] { rig.host.aborted = rig.sim->handledFrames() >= 1; });
        unanswered.start(10);
        QCOMPARE(rig.transfer.TransferPoints(), TPassResult::Aborted);
        QVERIFY(waiting);
        QVERIFY(rig.transfer.Report().End != TPassEnd::NoContact);
        QCOMPARE(rig.sim->receivedFrames(), QList<QByteArray>{" RM\r"});
        QVERIFY(!rig.port.Open());
    }

    // The second runs from the request: a reply has to be complete by then.
    // Each reply ends far from the second, so that a slow machine cannot
    // carry it across.
    void deadline_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("answered");
        QTest::newRow("0.3 s, byte by byte") << QStringList{"--byte-delay", "50"} << true;
        QTest::newRow("cut short by the second") << QStringList{"--byte-delay", "500"} << false;
    }
    void deadline()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, answered);
        Rig rig;
        QVERIFY(rig.start(options));
        rig.flag("M");
        QByteArray received;
        rig.transfer.OnTraffic = [&](TTrafficDirection direction, const QByteArray &bytes) {
            if (direction == TTrafficDirection::Received)
                received += bytes;
        };
        QCOMPARE(rig.transfer.TransferPoints(), answered ? TPassResult::Completed : TPassResult::NoContact);
        QCOMPARE(rig.points().first()->UpdateRequest, !answered);
        QCOMPARE(rig.points().first()->Value(), answered ? 0x98 : 0);
        if (answered)
            QCOMPARE(received, QByteArray(" M0098\r"));
        else
            QVERIFY(!received.endsWith('\r'));
    }

    // The wait's deadline wakes the event loop by itself: in a thread whose
    // event loop has nothing else that could wake it (no timer, no port), a
    // wait for more events still returns once the deadline has passed.
    void deadlineWakesTheEventLoop()
    {
        bool expired = false;
        const std::unique_ptr<QThread> thread(QThread::create([&expired] {
            const QDeadlineTimer deadline(50);
            const TDeadlineWake wake(deadline);
            while (!deadline.hasExpired())
                QAbstractEventDispatcher::instance()->processEvents(QEventLoop::WaitForMoreEvents);
            expired = true;
        }));
        thread->start();
        QVERIFY(thread->wait());
        QVERIFY(expired);
    }

    // A reply with another point's code is no answer to the frame in hand:
    // a command stopped in the middle of its pass left it on the line. Its
    // value is not taken, the traffic calls it stray, and the pass waits
    // for the right reply.
    void strayReply_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("before a read's answer") << false;
        QTest::newRow("before a write's answer") << true;
    }
    void strayReply()
    {
        QFETCH(bool, write);
        Rig rig;
        QVERIFY(rig.start({QStringLiteral("--stray"), QStringLiteral("i")}));
        TSmIO *tempSet = rig.controller.Point(QStringLiteral("EETempSet"));
        TSmIO *maxTid = rig.controller.Point(QStringLiteral("EEMaxtid"));
        if (write) {
            rig.flag("");
            tempSet->SetValue(72);
            QueueWrite(*tempSet);
        } else {
            rig.flag(ReadCodes);
        }
        Traffic traffic;
        rig.transfer.OnTraffic = [&](TTrafficDirection direction, const QByteArray &bytes) {
            traffic.append({direction, bytes});
        };
        QCOMPARE(rig.transfer.TransferPoints(), TPassResult::Completed);
        QVERIFY(rig.transfer.Report().End != TPassEnd::NoContact);
        const TPassReport &report = rig.transfer.Report();
        const QString question = write ? QStringLiteral("skrivningen av TempSet") : QStringLiteral("läsbegäran för T1");
        const Traffic first{{TTrafficDirection::Sent, write ? " WU0048\r" : " RM\r"},
                            {TTrafficDirection::Received, " i00F0\r"},
                            {TTrafficDirection::Note,
                             QStringLiteral("Vilset svar för MaxTid: det hör inte till frågan, %1, och tas inte.")
                                 .arg(question)
                                 .toUtf8()},
                            {TTrafficDirection::Received, write ? " U0048\r" : " M0098\r"}};
        QCOMPARE(traffic.mid(0, 4), first);
        if (write) {
            QCOMPARE(report.Writes.size(), 1);
            QCOMPARE(report.Writes.at(0).State, TWriteState::Taken);
            // Nothing read MaxTid: the stray reply's value went nowhere.
            QVERIFY(!maxTid->ControllerKnown());
            QCOMPARE(maxTid->Value(), 0);
        } else {
            // Every point has its own value, none its neighbour's.
            QCOMPARE(report.Read, rig.points());
            QCOMPARE(rig.points().first()->Value(), 152);
            QCOMPARE(tempSet->Value(), 70);
            QCOMPARE(maxTid->Value(), 240);
            QCOMPARE(rig.controller.Point(QStringLiteral("Version"))->TextValue, QStringLiteral("Kalo40-v2.3"));
            QCOMPARE(traffic.size(), 2 * ReadCodes.size() + 2);
        }
    }

    // A reply left waiting on the line before the pass is thrown away when
    // the pass opens the port: the first request's answer is its own.
    void staleBytesBeforeThePass()
    {
        Rig rig;
        QVERIFY(rig.start({QStringLiteral("--stale"), QStringLiteral("i")}));
        rig.flag("M");
        Traffic traffic;
        rig.transfer.OnTraffic = [&](TTrafficDirection direction, const QByteArray &bytes) {
            traffic.append({direction, bytes});
        };
        QCOMPARE(rig.transfer.TransferPoints(), TPassResult::Completed);
        QCOMPARE(traffic, (Traffic{{TTrafficDirection::Sent, " RM\r"}, {TTrafficDirection::Received, " M0098\r"}}));
        QCOMPARE(rig.points().first()->Value(), 152);
    }

    // A stop asked for while a reply is on its way ends the pass once that
    // reply is in: its value is taken and no frame follows. Asked for before
    // the pass, nothing goes out.
    void stopAfterTheExchange_data()
    {
        QTest::addColumn<bool>("before");
        QTest::newRow("during the first exchange") << false;
        QTest::newRow("before the pass") << true;
    }
    void stopAfterTheExchange()
    {
        QFETCH(bool, before);
        Rig rig;
        QVERIFY(rig.start({QStringLiteral("--reply-delay"), QStringLiteral("20")}));
        rig.flag("MN");
        rig.host.stopping = before;
        rig.transfer.OnTraffic = [&](TTrafficDirection direction, const QByteArray &) {
            if (direction == TTrafficDirection::Sent)
                rig.host.stopping = true;
        };
        QCOMPARE(rig.transfer.TransferPoints(), TPassResult::Aborted);
        QCOMPARE(rig.transfer.Report().End, TPassEnd::Aborted);
        QVERIFY(rig.transfer.Report().End != TPassEnd::NoContact);
        QVERIFY(!rig.port.Open());
        const QList<TSmIO *> points = rig.points();
        QCOMPARE(points.at(0)->UpdateRequest, before);
        QCOMPARE(points.at(0)->Value(), before ? 0 : 152);
        QVERIFY(points.at(1)->UpdateRequest);
        QCOMPARE(rig.host.frames, before ? QList<QByteArray>() : QList<QByteArray>{" RM\r"});
    }

    // A thread with no event loop at all waits on the port alone.
    void withoutAnEventLoop_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("result");
        QTest::newRow("full read") << QStringList{"--byte-delay", "1"} << int(TPassResult::Completed);
        QTest::newRow("hang-up") << QStringList{"--hang-up-after", "2", "--reply-delay", "50"}
                                 << int(TPassResult::NoContact);
    }
    void withoutAnEventLoop()
    {
        QFETCH(QStringList, options);
        QFETCH(int, result);
        SimulatorProcess sim(options);
        QVERIFY(sim.start());
        int got = -1;
        bool noContact = false;
        int frames = 0;
        // Qt's serial port says that its notifier cannot work here; the pass
        // gives the port its turns instead.
        QTest::ignoreMessage(QtWarningMsg, "QSocketNotifier: Can only be used with threads started with QThread");
        std::thread plain([&] {
            Rig rig;
            rig.port.SetComName(sim.devicePath());
            rig.transfer.ReplyTimeoutMs = INT_MAX;
            rig.flag(ReadCodes);
            got = int(rig.transfer.TransferPoints());
            noContact = rig.transfer.Report().End == TPassEnd::NoContact;
            frames = rig.host.frames.size();
        });
        plain.join();
        QCOMPARE(got, result);
        QCOMPARE(noContact, result == int(TPassResult::NoContact));
        QCOMPARE(frames, result == int(TPassResult::NoContact) ? 3 : ReadCodes.size());
    }
};

QTEST_GUILESS_MAIN(TestTransferHost)
#include "tst_transferhost.moc"
