// The Windows port layer against the controller simulator. The simulators
// run on Linux; Wine maps COM ports to their pseudo-terminals. The ports and
// the simulators' logs come from scripts/windows-test:
//   TORVIX_ANSWERING_PORT, TORVIX_ANSWERING_LOG  a simulator that answers
//   TORVIX_SILENT_PORT, TORVIX_SILENT_LOG        one that never answers
//   TORVIX_HANGUP_PORT                           one that hangs up after a frame
//   TORVIX_HANGUP_PASS_PORT                      another, for a whole pass
//   TORVIX_MISSING_PORT                          a COM port that does not exist
//   TORVIX_<CAUSE>_PORT, TORVIX_<CAUSE>_LOG      one set up for a line check's
//                                                finding: ECHO, FOREIGN, DROP
// The pass against the silent one and the one that hangs up is what
// scripts/windows-test runs again and again: each must end on its own.

#include "ComPort.h"
#include "Exceptions.h"
#include "LineCheck.h"
#include "PointSet.h"
#include "PortExchange.h"
#include "RecordingHost.h"
#include "SerialPorts.h"
#include "SmIOList.h"
#include "Transfer.h"
#include "Win1252.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <thread>

#include <qt_windows.h>

using PortOperation = std::function<void(TComPort &)>;
Q_DECLARE_METATYPE(PortOperation)

using namespace PortExchange;

namespace {

QString Setting(const char *name)
{
    return qEnvironmentVariable(name);
}

// The frames a simulator has received so far, from its log.
QList<QByteArray> ReceivedFrames(const QString &log)
{
    QFile file(log);
    QList<QByteArray> frames;
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("RX "))
            frames.append(QByteArray::fromHex(line.mid(3).trimmed()));
    }
    return frames;
}

// Waits until the simulator has logged count frames in all.
bool WaitForFrames(const QString &log, int count)
{
    const QDeadlineTimer deadline(ReplyDeadlineMs);
    while (ReceivedFrames(log).size() < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// A pass over past its reply's second by more than this is traced.
constexpr qint64 PassMarginMs = 500;

// Wine hands its pseudo-terminals to any number of holders; Windows's own
// serial driver gives a port to one.
bool UnderWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// When the event loop woke and fell asleep during a wait, and the timer
// messages it had, for a pass that took longer than it should; printed,
// never asserted on.
class WakeTrace : public QAbstractNativeEventFilter
{
public:
    WakeTrace()
    {
        clock_.start();
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        connections_ << QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { note("awake"); });
        connections_ << QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { note("blocks"); });
        dispatcher->installNativeEventFilter(this);
    }
    ~WakeTrace() override
    {
        QAbstractEventDispatcher::instance()->removeNativeEventFilter(this);
        for (const QMetaObject::Connection &connection : connections_)
            QObject::disconnect(connection);
    }
    WakeTrace(const WakeTrace &) = delete;
    WakeTrace &operator=(const WakeTrace &) = delete;

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        if (static_cast<const MSG *>(message)->message == WM_TIMER) {
            ++timers_;
            note("WM_TIMER");
        }
        return false;
    }

    void Report(const char *what, qint64 boundMs) const
    {
        const qint64 elapsed = clock_.elapsed();
        qInfo("%s: %lld ms, %d wakes of the event loop, %d timer messages", what, elapsed, wakes_, timers_);
        if (elapsed > boundMs)
            qInfo("%s took longer than %lld ms; the event loop: %s", what, boundMs, qPrintable(events_.join(u' ')));
    }

private:
    void note(const char *what)
    {
        if (qstrcmp(what, "awake") == 0)
            ++wakes_;
        events_ << QStringLiteral("%1 %2").arg(clock_.elapsed()).arg(QLatin1String(what));
    }

    QElapsedTimer clock_;
    QStringList events_;
    int wakes_ = 0;
    int timers_ = 0;
    QList<QMetaObject::Connection> connections_;
};

// A read of all the points over one port, as the window's command makes it.
struct ReadAll
{
    explicit ReadAll(const QString &device)
    {
        points = CreatePoints(&owner, list).Points;
        port.SetComName(device);
        port.PromptForPort = false;
    }
    TPassResult Run() { return transfer.TransferPoints(); }
    QList<QByteArray> Requests() const
    {
        QList<QByteArray> frames;
        for (const TSmIO *point : points)
            frames << QByteArray(" R") + point->MsgCode + '\r';
        return frames;
    }

    QObject owner;
    TSmIOList list{&owner};
    QList<TSmIO *> points;
    TComPort port;
    RecordingHost host;
    TTransfer transfer{list, port, host};
};

} // namespace

class TestWinPort : public QObject
{
    Q_OBJECT

private:
    QString answering = Setting("TORVIX_ANSWERING_PORT");
    QString answeringLog = Setting("TORVIX_ANSWERING_LOG");
    QString silent = Setting("TORVIX_SILENT_PORT");
    QString silentLog = Setting("TORVIX_SILENT_LOG");
    QString hangUp = Setting("TORVIX_HANGUP_PORT");
    QString hangUpPass = Setting("TORVIX_HANGUP_PASS_PORT");
    QString missing = Setting("TORVIX_MISSING_PORT");

private slots:
    void initTestCase()
    {
        // Run by scripts/windows-test, which starts the simulators first.
        QVERIFY2(!answering.isEmpty() && !silent.isEmpty() && !hangUp.isEmpty() && !missing.isEmpty()
                     && QFile::exists(answeringLog) && QFile::exists(silentLog),
                 "the simulators' ports and logs are not set (scripts/windows-test sets them)");
    }

    // The chooser's list: the mapped ports are present, the missing one is not.
    void portList()
    {
        QStringList devices;
        for (const auto &port : AvailableSerialPorts()) {
            QVERIFY2(!port.second.isEmpty(), qPrintable(port.first));
            devices << port.first;
        }
        qInfo("ports: %s", qPrintable(devices.join(u' ')));
        QVERIFY(devices.contains(answering));
        QVERIFY(devices.contains(silent));
        QVERIFY(!devices.contains(missing));
    }

    // The program's own Windows-1252 table against the system's code page,
    // every byte.
    void win1252AsTheSystem()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all += char(b);
        wchar_t system[256] = {};
        QCOMPARE(MultiByteToWideChar(1252, 0, all.constData(), 256, system, 256), 256);
        QCOMPARE(FromWin1252(all), QString::fromWCharArray(system, 256));
        QCOMPARE(ToWin1252(FromWin1252(all)), all);
    }

    void exchangeWithoutEventLoop()
    {
        TComPort port;
        port.SetComName(answering);
        QCOMPARE(port.Handle(), -1);
        port.SetOpen(true);
        QVERIFY(port.Open());
        QVERIFY(port.Handle() != -1);
        const int before = ReceivedFrames(answeringLog).size();
        QCOMPARE(Exchange(port, " RM\r"), QByteArray(" M0098\r"));
        QCOMPARE(Exchange(port, " RV\r"), QByteArray(" VKalo40-v2.3\r"));
        QVERIFY(!port.CharReady());
        QCOMPARE(port.OutBuffUsed(), 0);
        QCOMPARE(ReceivedFrames(answeringLog).mid(before), (QList<QByteArray>{" RM\r", " RV\r"}));
        port.SetOpen(false);
        QVERIFY(!port.Open());
        QCOMPARE(port.Handle(), -1);
    }

    // With the event loop running, arriving bytes reach it on their own.
    void eventLoopSeesBytes()
    {
        TComPort port;
        port.SetComName(answering);
        port.SetOpen(true);
        QSignalSpy arrived(&port, &TComPort::ReadyRead);
        port.PutString(" RN\r");
        port.ProcessCommunications();
        QTRY_VERIFY_WITH_TIMEOUT(port.CharBuffered(), ReplyDeadlineMs);
        QVERIFY(!arrived.isEmpty());
        QCOMPARE(ReadReply(port), QByteArray(" N01CA\r"));
    }

    // The window's command: all the points in one pass, in list order.
    void readAll_data()
    {
        QTest::addColumn<bool>("eventLoop");
        QTest::newRow("event loop") << true;
        QTest::newRow("no event loop") << false;
    }
    void readAll()
    {
        QFETCH(bool, eventLoop);
        const int before = ReceivedFrames(answeringLog).size();
        TPassResult result = TPassResult::NoContact;
        QList<QByteArray> requests;
        QStringList pending;
        const auto pass = [&] {
            ReadAll read(answering);
            requests = read.Requests();
            try {
                result = read.Run();
            } catch (const Exception &error) {
                pending << error.Message();
            }
            for (const TSmIO *point : read.points)
                if (point->UpdateRequest)
                    pending << point->Title;
            QVERIFY(!read.port.Open());
        };
        if (eventLoop) {
            pass();
        } else {
            // A thread of its own has no event loop: the pass sleeps on the port.
            std::thread worker(pass);
            worker.join();
        }
        QVERIFY2(pending.isEmpty(), qPrintable(pending.join(u' ')));
        QCOMPARE(result, TPassResult::Completed);
        QCOMPARE(requests.size(), PointCount);
        QCOMPARE(ReceivedFrames(answeringLog).mid(before), requests);
    }

    void silentControllerMeansNoContact()
    {
        const int before = ReceivedFrames(silentLog).size();
        ReadAll read(silent);
        QElapsedTimer clock;
        clock.start();
        const WakeTrace trace;
        QCOMPARE(read.Run(), TPassResult::NoContact);
        const qint64 elapsed = clock.elapsed();
        trace.Report("no contact", read.transfer.ReplyTimeoutMs + PassMarginMs);
        // The first unanswered frame ends the pass, after its full second.
        QVERIFY(elapsed >= read.transfer.ReplyTimeoutMs);
        QCOMPARE(read.transfer.Report().End, TPassEnd::NoContact);
        QCOMPARE(read.transfer.Report().Detail, QStringLiteral("Inget svar kom på läsbegäran för T1 inom en sekund."));
        QVERIFY(WaitForFrames(silentLog, before + 1));
        QCOMPARE(ReceivedFrames(silentLog).mid(before), QList<QByteArray>{" RM\r"});
        QVERIFY(!read.port.Open());
    }

    // The controller hangs up under the pass: the pass ends there, once.
    void hangUpEndsThePass()
    {
        if (hangUpPass.isEmpty())
            QSKIP("no second simulator that hangs up (TORVIX_HANGUP_PASS_PORT)");
        ReadAll read(hangUpPass);
        const WakeTrace trace;
        QCOMPARE(read.Run(), TPassResult::NoContact);
        trace.Report("hang-up", read.transfer.ReplyTimeoutMs + PassMarginMs);
        QCOMPARE(read.transfer.Report().End, TPassEnd::NoContact);
        QVERIFY2(read.transfer.Report().Detail.contains(QStringLiteral("Förbindelsen bröts")),
                 qPrintable(read.transfer.Report().Detail));
        QCOMPARE(read.host.frames.size(), 2);
        QVERIFY(!read.port.Open());
    }

    // The line check on the COM ports that Wine can show: each finding from
    // a simulator set up for it, and only read requests on its line.
    void lineCheck_data()
    {
        QTest::addColumn<QString>("cause"); // the simulator's name in the settings; empty: the missing port
        QTest::addColumn<int>("finding");
        QTest::newRow("answers") << "ANSWERING" << int(TLineFinding::Answers);
        QTest::newRow("nothing comes back") << "SILENT" << int(TLineFinding::NoReply);
        QTest::newRow("echo") << "ECHO" << int(TLineFinding::Echo);
        QTest::newRow("another device") << "FOREIGN" << int(TLineFinding::ForeignBytes);
        QTest::newRow("answers lost") << "DROP" << int(TLineFinding::MarginalLine);
        QTest::newRow("missing port") << QString() << int(TLineFinding::PortMissing);
    }
    void lineCheck()
    {
        QFETCH(QString, cause);
        QFETCH(int, finding);
        const QString port = cause.isEmpty() ? missing : qEnvironmentVariable(qPrintable(QStringLiteral("TORVIX_%1_PORT").arg(cause)));
        const QString log = cause.isEmpty() ? QString() : qEnvironmentVariable(qPrintable(QStringLiteral("TORVIX_%1_LOG").arg(cause)));
        if (port.isEmpty())
            QSKIP("no simulator for this finding in the settings");
        const int before = log.isEmpty() ? 0 : ReceivedFrames(log).size();
        const TLineCheck check = CheckLine(port);
        const QString text = LineCheckText(check).join(u'\n');
        qInfo("%s: %s, %lld ms, modem lines %s", qPrintable(port), qPrintable(LineFindingKey(check.Finding)),
              check.ElapsedMs, check.ModemLinesKnown ? "reported" : "not reported");
        QVERIFY2(int(check.Finding) == finding, qPrintable(text));
        if (log.isEmpty())
            return;
        QVERIFY2(text.contains(check.ModemLinesKnown ? QStringLiteral("Modemlinjerna: DSR")
                                                     : QStringLiteral("adaptern rapporterar dem inte")),
                 qPrintable(text));
        QVERIFY(WaitForFrames(log, before + int(check.Exchanges.size())));
        const QList<QByteArray> frames = ReceivedFrames(log).mid(before);
        QCOMPARE(frames.size(), check.Exchanges.size());
        for (int i = 0; i < frames.size(); ++i) {
            QCOMPARE(frames.at(i), check.Exchanges.at(i).Sent);
            QVERIFY(frames.at(i).size() == 4 && frames.at(i).startsWith(" R"));
        }
    }

    void waitForCharGivesUpOnSilence()
    {
        TComPort port;
        port.SetComName(silent);
        port.SetOpen(true);
        port.PutString(" RM\r");
        QVERIFY(!port.WaitForChar(50));
        QVERIFY(!port.WaitForChar(0));
        QVERIFY(!port.CharReady());
        QCOMPARE(port.InBuffUsed(), 0);
    }

    void missingPort()
    {
        TComPort port;
        port.SetComName(missing);
        ExpectFailure<EBadId>([&] { port.SetOpen(true); }, -2001,
                              QStringLiteral("ie_BadId - Specified comport doesn't exist"));
        QVERIFY(!port.Open());
        QCOMPARE(port.Handle(), -1);
        QCOMPARE(port.ComName(), missing);
    }

    // Windows gives a COM port to one holder at a time.
    void busyPort()
    {
        if (UnderWine())
            QSKIP("Wine lets a second holder open a COM port");
        TComPort holder;
        holder.SetComName(answering);
        holder.SetOpen(true);
        TComPort port;
        port.SetComName(answering);
        ExpectFailure<EAlreadyOpen>([&] { port.SetOpen(true); }, -2008,
                                    QStringLiteral("ie_Open - device already open"));
        QVERIFY(!port.Open());
        QCOMPARE(Exchange(holder, " RU\r"), QByteArray(" U0046\r"));
        holder.SetOpen(false);
        port.SetOpen(true);
        QCOMPARE(Exchange(port, " RU\r"), QByteArray(" U0046\r"));
    }

    // A device that is no serial port fails with the system's own words.
    void notASerialPort()
    {
        TComPort port;
        port.SetComName(QStringLiteral("NUL"));
        try {
            port.SetOpen(true);
            QFAIL("no exception");
        } catch (const ESerialError &error) {
            qInfo("NUL: %d %s", error.ErrorCode(), qPrintable(error.Message()));
            QVERIFY(error.ErrorCode() <= TComPort::ErrOpenFailed);
            QVERIFY(!error.Message().isEmpty());
        }
        QVERIFY(!port.Open());
    }

    void closedPort_data()
    {
        QTest::addColumn<PortOperation>("operation");
        QTest::newRow("PutString") << PortOperation([](TComPort &port) { port.PutString(" RM\r"); });
        QTest::newRow("CharReady") << PortOperation([](TComPort &port) { port.CharReady(); });
        QTest::newRow("GetChar") << PortOperation([](TComPort &port) { port.GetChar(); });
        QTest::newRow("WaitForChar") << PortOperation([](TComPort &port) { port.WaitForChar(10); });
        QTest::newRow("FlushInBuffer") << PortOperation([](TComPort &port) { port.FlushInBuffer(); });
        QTest::newRow("FlushOutBuffer") << PortOperation([](TComPort &port) { port.FlushOutBuffer(); });
    }
    void closedPort()
    {
        QFETCH(PortOperation, operation);
        TComPort port;
        port.SetComName(answering);
        port.SetOpen(true);
        port.PutString(" RM\r");
        port.ProcessCommunications();
        QCOMPARE(ReadReply(port), QByteArray(" M0098\r"));
        port.SetOpen(false);
        port.ProcessCommunications();
        ExpectFailure<ECommNotOpen>([&] { operation(port); }, -2007, QStringLiteral("ie_NOpen - device not open"));
    }

    void flushInBufferDropsReceivedBytes()
    {
        TComPort port;
        port.SetComName(answering);
        port.SetOpen(true);
        port.PutString(" RM\r");
        port.ProcessCommunications();
        // The whole reply waits before the flush, as on Linux; the event
        // loop between the looks lets Wine finish its reads.
        QTRY_COMPARE_WITH_TIMEOUT(port.InBuffUsed(), qint64(7), ReplyDeadlineMs);
        port.FlushInBuffer();
        QCOMPARE(port.InBuffUsed(), qint64(0));
        QVERIFY(!port.CharReady());
        QCOMPARE(Exchange(port, " RN\r"), QByteArray(" N01CA\r"));
    }

    // The simulator going away ends a wait and is reported once; what came
    // before stays readable.
    void hangUpEndsTheWait()
    {
        TComPort port;
        port.SetComName(hangUp);
        port.SetOpen(true);
        QSignalSpy lost(&port, &TComPort::LineLost);
        QCOMPARE(Exchange(port, " RM\r"), QByteArray(" M0098\r"));
        port.PutString(" RN\r");
        port.ProcessCommunications();
        QVERIFY(!port.WaitForChar(-1));
        QVERIFY(port.LineDown());
        QCOMPARE(lost.size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(lost.size(), 1);
        port.SetOpen(false);
        QVERIFY(!port.LineDown());
    }
};

QTEST_GUILESS_MAIN(TestWinPort)
#include "tst_winport.moc"
