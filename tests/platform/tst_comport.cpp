/*
 * Drives TComPort against a simulator process that serves a pty and answers controller frames,
 * checking exchanges, line settings, opening rules with the device chooser, errors on closed or
 * busy ports, buffer flushes, hang-ups and the simulator's own fault options. Most tests build a
 * Line, which starts the simulator and names the port to its device; Exchange and ReadReply do the
 * write-then-read, and ExpectFailure checks the thrown class, code and message. The port can only
 * be named after the simulator has started, because the device path is known only then. The same
 * executable, run with --open-as-child, opens one device and prints the outcome, so a test can
 * repeat an opening as another user.
 */
#include "ComPort.h"
#include "PortExchange.h"
#include "Exceptions.h"
#include "SimulatorProcess.h"
#include "Unpermitted.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <sys/ioctl.h>
#include <termios.h>

using PortOperation = std::function<void(TComPort &)>;
// Registers the operation type so a test data column can carry it; closedPort_data stores one
// lambda per row and closedPort takes it back with QFETCH.
Q_DECLARE_METATYPE(PortOperation)

using namespace PortExchange;

namespace {

// The messages the exception classes must carry; each is compared whole, so any change of wording
// in the port's code fails these tests.
const QString NoPortMessage = QStringLiteral("The ComNumber property of the TApdComPort has not been set");
const QString BadIdMessage = QStringLiteral("ie_BadId - Specified comport doesn't exist");
const QString BusyMessage = QStringLiteral("ie_Open - device already open");
const QString NotOpenMessage = QStringLiteral("ie_NOpen - device not open");

// A simulator run with the given options and a port named to its device.
struct Line
{
    // The options go to the simulator unchanged; the port is not touched until start(), open() or
    // startUnchosen() is called.
    explicit Line(const QStringList &options = {}) : sim(options) {}

    bool start()
    {
        // If the simulator did not start, the port is left unnamed and the caller gets false.
        if (!sim.start())
            return false;
        // devicePath is only valid once the simulator runs, which is why the name is set after
        // sim.start() and not in the constructor.
        port.SetComName(sim.devicePath());
        return true;
    }
    // Starts the simulator and opens the port on it.
    bool open()
    {
        if (!start())
            return false;
        // SetOpen(true) throws on failure; Open() then reports whether the port really is open,
        // which is what the tests verify.
        port.SetOpen(true);
        return port.Open();
    }
    // Starts the simulator and leaves the device to the port's chooser,
    // which answers with the simulator's and counts the times it was asked.
    bool startUnchosen()
    {
        // The chooser is installed before the simulator starts but only runs when the port is
        // opened, and by then devicePath is set. Returning true stands for the user pressing OK.
        port.PortPrompt = [this](QString &device) {
            ++prompts;
            device = sim.devicePath();
            return true;
        };
        // Unlike start(), ComName stays unset, so the first opening has to go through the chooser.
        return sim.start();
    }

    SimulatorProcess sim;
    TComPort port;
    // How many times the chooser was called; tests compare it to show that a choice is asked for
    // once and then kept.
    int prompts = 0;
};

} // namespace

class TestComPort : public QObject
{
    Q_OBJECT

private slots:
    void exchangeWithController()
    {
        // Read, write a new value, read again: the second read must return the written value, not
        // the first one.
        Line line;
        QVERIFY(line.open());
        QCOMPARE(Exchange(line.port, " RM\r"), QByteArray(" M0098\r"));
        QCOMPARE(Exchange(line.port, " WM001E\r"), QByteArray(" M001E\r"));
        QCOMPARE(Exchange(line.port, " RM\r"), QByteArray(" M001E\r"));
        // Each reply was read up to its carriage return, so no byte should be left waiting.
        QVERIFY(!line.port.CharReady());
        // The simulator's log shows the frames arrived whole, unmerged and in the order sent.
        QCOMPARE(line.sim.receivedFrames(), (QList<QByteArray>{" RM\r", " WM001E\r", " RM\r"}));
    }

    // The transfer pass's way: poll and take one byte per turn, never block.
    void pollingWithoutWaiting()
    {
        // A 5 ms gap between reply bytes makes the reply trickle in, so many passes of the loop
        // find no byte and must sleep and poll again.
        Line line({QStringLiteral("--byte-delay"), QStringLiteral("5")});
        QVERIFY(line.open());
        TComPort &port = line.port;
        port.PutString(" RV\r");
        QByteArray reply;
        const QDeadlineTimer deadline(ReplyDeadlineMs);
        while (!reply.endsWith('\r') && !deadline.hasExpired()) {
            // Each pass gives the port its turn before checking for a byte, as no event loop runs
            // in this test.
            port.ProcessCommunications();
            // When nothing is ready the loop sleeps 1 ms instead of spinning while the simulator's
            // gaps pass.
            if (port.CharReady())
                reply.append(port.GetChar());
            else
                QThread::msleep(1);
        }
        // The whole reply must come through with no byte lost or doubled by the polling.
        QCOMPARE(reply, QByteArray(" VKalo40-v2.3\r"));
    }

    void lineSettings()
    {
        Line line;
        // start() rather than open(): the handle is checked both before and after the opening.
        QVERIFY(line.start());
        TComPort &port = line.port;
        // -1 stands for no descriptor while the port is closed.
        QCOMPARE(port.Handle(), -1);
        port.SetOpen(true);
        const int fd = port.Handle();
        QVERIFY(fd >= 0);

        // Reads the settings straight from the descriptor to check what opening set: 19200 baud
        // both ways, 8 data bits, no parity, one stop bit, and neither hardware nor software flow
        // control.
        termios settings = {};
        QCOMPARE(tcgetattr(fd, &settings), 0);
        QCOMPARE(cfgetospeed(&settings), speed_t(B19200));
        QCOMPARE(cfgetispeed(&settings), speed_t(B19200));
        QCOMPARE(settings.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
        QCOMPARE(settings.c_iflag & (IXON | IXOFF | IXANY), tcflag_t(0));
        // Raw: a carriage return must reach the reader untranslated.
        QCOMPARE(settings.c_iflag & (ICRNL | IGNCR | INLCR), tcflag_t(0));
        // Neither canonical mode nor echo: bytes reach the reader as they come rather than line by
        // line, and nothing is sent back to the simulator.
        QCOMPARE(settings.c_lflag & (ICANON | ECHO), tcflag_t(0));

        // TIOCGEXCL reports exclusive mode; while it is set the kernel refuses further non-root
        // openings of the device.
        int exclusive = 0;
        QCOMPARE(ioctl(fd, TIOCGEXCL, &exclusive), 0);
        QCOMPARE(exclusive, 1);

        // Closing must give the descriptor back, so Handle() returns to -1.
        port.SetOpen(false);
        QVERIFY(!port.Open());
        QCOMPARE(port.Handle(), -1);
    }

    void openingAnOpenPortDoesNothing()
    {
        Line line;
        // The device is left to the chooser so the prompt count shows whether the second
        // SetOpen(true) went through the opening again.
        QVERIFY(line.startUnchosen());
        TComPort &port = line.port;
        port.SetOpen(true);
        const int fd = port.Handle();
        // A second SetOpen(true) on an open port must keep the same descriptor and not ask again;
        // the exchange after it shows the line still works.
        port.SetOpen(true);
        QCOMPARE(port.Handle(), fd);
        QCOMPARE(line.prompts, 1);
        QCOMPARE(Exchange(port, " RN\r"), QByteArray(" N01CA\r"));
    }

    // Four ways of ending up with no device: Cancel with or without typed text, or OK on nothing
    // or only blanks; each must count as no choice.
    void noPortChosen_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("typed");
        QTest::newRow("cancel") << false << QString();
        QTest::newRow("cancel after typing a device") << false << QStringLiteral("/dev/ttyS0");
        QTest::newRow("ok on an empty choice") << true << QString();
        QTest::newRow("ok on blanks") << true << QStringLiteral("   ");
    }
    void noPortChosen()
    {
        QFETCH(bool, answer);
        QFETCH(QString, typed);
        int prompts = 0;
        TComPort port;
        // The chooser writes the typed text back through its argument and returns the button; with
        // Cancel the typed text must be ignored.
        port.PortPrompt = [&](QString &device) {
            ++prompts;
            device = typed;
            return answer;
        };
        // Every row fails with ENoPortSelected, code -2011, leaving the port closed and no name
        // stored, even when text was typed.
        ExpectFailure<ENoPortSelected>([&] { port.SetOpen(true); }, -2011, NoPortMessage);
        QVERIFY(!port.Open());
        QVERIFY(port.ComName().isEmpty());
        // Still unchosen: the next opening asks again.
        ExpectFailure<ENoPortSelected>([&] { port.SetOpen(true); }, -2011, NoPortMessage);
        // Two openings, two prompts: an empty choice is not remembered as a choice.
        QCOMPARE(prompts, 2);
    }

    void noPromptWhenPromptingIsOff()
    {
        int prompts = 0;
        TComPort port;
        // With PromptForPort off the chooser must not be called even though one is set; the
        // opening fails as if nothing were chosen.
        port.PromptForPort = false;
        port.PortPrompt = [&](QString &) {
            ++prompts;
            return true;
        };
        ExpectFailure<ENoPortSelected>([&] { port.SetOpen(true); }, -2011, NoPortMessage);
        QCOMPARE(prompts, 0);
    }

    void choiceKeptForTheRun()
    {
        Line line;
        QVERIFY(line.startUnchosen());
        TComPort &port = line.port;
        // Three open, exchange, close passes on one port.
        for (int pass = 0; pass < 3; ++pass) {
            port.SetOpen(true);
            QCOMPARE(Exchange(port, " RK\r"), QByteArray(" K03\r"));
            port.SetOpen(false);
        }
        // One prompt for all three passes: the device chosen the first time is stored as ComName
        // and reused.
        QCOMPARE(line.prompts, 1);
        QCOMPARE(port.ComName(), line.sim.devicePath());
    }

    // A device that failed to open is offered again at the next opening,
    // preselected; Cancel then leaves it chosen but unopened.
    void failedChoiceAskedAgain()
    {
        QTemporaryDir dir;
        // A path inside a fresh temporary directory, so no such device exists.
        const QString missing = dir.filePath(QStringLiteral("ttyGone"));
        QStringList preselected;
        bool answer = true;
        TComPort port;
        // The suggested name is what the chooser is offered first, before any device has been
        // chosen.
        port.SetSuggestedName(QStringLiteral("/dev/ttyLastTime"));
        // Records what each call is offered, then answers with the missing device and the current
        // answer.
        port.PortPrompt = [&](QString &device) {
            preselected << device;
            device = missing;
            return answer;
        };
        ExpectFailure<EBadId>([&] { port.SetOpen(true); }, -2001, BadIdMessage);
        ExpectFailure<EBadId>([&] { port.SetOpen(true); }, -2001, BadIdMessage);
        answer = false;
        ExpectFailure<ENoPortSelected>([&] { port.SetOpen(true); }, -2011, NoPortMessage);
        // Trace: the first call is offered the suggested name, the next two the missing device
        // that failed before; the Cancel keeps that device as ComName without opening it.
        QCOMPARE(preselected, (QStringList{QStringLiteral("/dev/ttyLastTime"), missing, missing}));
        QCOMPARE(port.ComName(), missing);
        QVERIFY(!port.Open());

        // Without a way to ask, the same device is simply tried again.
        port.PortPrompt = nullptr;
        // A name is set, so this fails with EBadId rather than ENoPortSelected.
        ExpectFailure<EBadId>([&] { port.SetOpen(true); }, -2001, BadIdMessage);
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("code"); // 0: a failure without a class of its own
        QTest::addColumn<QString>("message");
        // A missing device, given as a full path, a bare name or an absent pty number, always maps
        // to EBadId with code -2001.
        QTest::newRow("missing path") << QStringLiteral("/dev/ttyTorvixMissing") << -2001 << BadIdMessage;
        QTest::newRow("missing bare name") << QStringLiteral("ttyTorvixMissing") << -2001 << BadIdMessage;
        QTest::newRow("missing pty") << QStringLiteral("/dev/pts/99999") << -2001 << BadIdMessage;
        // /dev/null exists but is not a terminal and /dev is a directory; these fail with some
        // other ESerialError, checked only loosely.
        QTest::newRow("not a terminal") << QStringLiteral("/dev/null") << 0 << QString();
        QTest::newRow("directory") << QStringLiteral("/dev") << 0 << QString();
    }
    void openFailures()
    {
        QFETCH(QString, device);
        QFETCH(int, code);
        QFETCH(QString, message);
        TComPort port;
        port.SetComName(device);
        try {
            port.SetOpen(true);
            QFAIL("no exception");
        } catch (const ESerialError &error) {
            if (code != 0) {
                QCOMPARE(error.ErrorCode(), code);
                QCOMPARE(error.Message(), message);
            } else {
                // For those rows the code must be ErrOpenFailed or lower and the message
                // non-empty; the message is printed if the check fails.
                QVERIFY2(error.ErrorCode() <= TComPort::ErrOpenFailed, qPrintable(error.Message()));
                QVERIFY(!error.Message().isEmpty());
            }
        }
        // Whatever the failure, the port stays closed with no handle and keeps the name it was
        // given.
        QVERIFY(!port.Open());
        QCOMPARE(port.Handle(), -1);
        QCOMPARE(port.ComName(), device);
    }

    void busyPort_data()
    {
        QTest::addColumn<bool>("holderIsComPort");
        QTest::newRow("held by another TComPort") << true;
        QTest::newRow("held by a QSerialPort") << false;
    }
    void busyPort()
    {
        QFETCH(bool, holderIsComPort);
        Line line;
        QVERIFY(line.start());
        TComPort &port = line.port;
        // Both holders are built, but only the one the row names opens the device.
        TComPort holder;
        QSerialPort plainHolder(line.sim.devicePath());
        if (holderIsComPort) {
            holder.SetComName(line.sim.devicePath());
            holder.SetOpen(true);
        } else {
            QVERIFY(plainHolder.open(QIODevice::ReadWrite));
        }

        // The second opening is refused with EAlreadyOpen, code -2008, whichever kind of holder
        // has the device.
        ExpectFailure<EAlreadyOpen>([&] { port.SetOpen(true); }, -2008, BusyMessage);
        QVERIFY(!port.Open());

        if (holderIsComPort) {
            // The refused opening left the holder's line alone.
            QCOMPARE(Exchange(holder, " RU\r"), QByteArray(" U0046\r"));
            holder.SetOpen(false);
        } else {
            plainHolder.close();
        }
        // Once the holder lets go, the same port opens and exchanges normally, so the refused
        // opening left no state behind.
        port.SetOpen(true);
        QCOMPARE(Exchange(port, " RU\r"), QByteArray(" U0046\r"));
    }

    // Each operation that needs an open line is run in two cases: on a port never opened, and on
    // one closed after a frame was sent and handled.
    void closedPort_data()
    {
        QTest::addColumn<bool>("usedBefore");
        QTest::addColumn<PortOperation>("operation");
        const QList<QPair<const char *, PortOperation>> operations = {
            {"PutString", [](TComPort &port) { port.PutString(" RM\r"); }},
            {"CharReady", [](TComPort &port) { port.CharReady(); }},
            {"GetChar", [](TComPort &port) { port.GetChar(); }},
            {"WaitForChar", [](TComPort &port) { port.WaitForChar(10); }},
            {"FlushInBuffer", [](TComPort &port) { port.FlushInBuffer(); }},
            {"FlushOutBuffer", [](TComPort &port) { port.FlushOutBuffer(); }},
            {"InBuffUsed", [](TComPort &port) { port.InBuffUsed(); }},
            {"OutBuffUsed", [](TComPort &port) { port.OutBuffUsed(); }},
        };
        for (const auto &[name, operation] : operations) {
            QTest::addRow("%s, never opened", name) << false << operation;
            QTest::addRow("%s, closed during an exchange", name) << true << operation;
        }
    }
    void closedPort()
    {
        QFETCH(bool, usedBefore);
        QFETCH(PortOperation, operation);
        Line line;
        TComPort &port = line.port;
        if (usedBefore) {
            QVERIFY(line.open());
            port.PutString(" RM\r");
            port.ProcessCommunications();
            // Waits until the simulator has handled the frame, so the close happens with the
            // exchange under way and a reply possibly pending.
            QVERIFY(line.sim.waitForHandled(1));
            port.SetOpen(false);
        }
        // Only the caller's next use of the port reports it closed.
        port.ProcessCommunications();
        // Each operation then throws ECommNotOpen with code -2007 rather than quietly returning a
        // value.
        ExpectFailure<ECommNotOpen>([&] { operation(port); }, -2007, NotOpenMessage);
    }

    void getCharOnEmptyBuffer()
    {
        Line line;
        QVERIFY(line.open());
        TComPort &port = line.port;
        QVERIFY(!port.CharReady());
        // GetChar with nothing received throws, with code ErrBufferEmpty, instead of returning
        // some byte.
        try {
            port.GetChar();
            QFAIL("no exception");
        } catch (const ESerialError &error) {
            QCOMPARE(error.ErrorCode(), TComPort::ErrBufferEmpty);
        }
    }

    void flushInBufferDropsReceivedBytes()
    {
        Line line;
        QVERIFY(line.open());
        TComPort &port = line.port;
        port.PutString(" RM\r");
        port.ProcessCommunications();
        const QDeadlineTimer deadline(ReplyDeadlineMs);
        // Waits until all 7 bytes of the reply are buffered, so the flush has a full reply to
        // drop.
        while (port.InBuffUsed() < 7 && !deadline.hasExpired())
            port.WaitForChar(int(deadline.remainingTime()));
        QCOMPARE(port.InBuffUsed(), qint64(7));
        port.FlushInBuffer();
        QCOMPARE(port.InBuffUsed(), qint64(0));
        QVERIFY(!port.CharReady());
        // The next exchange reads only its own reply, with nothing left from the first.
        QCOMPARE(Exchange(port, " RN\r"), QByteArray(" N01CA\r"));
    }

    void flushOutBufferDropsUnsentBytes()
    {
        Line line;
        QVERIFY(line.open());
        TComPort &port = line.port;
        // Nothing moves until the port is given a turn.
        port.PutString(" RM\r");
        // The four bytes of the frame are still queued, since the port has had no turn.
        QCOMPARE(port.OutBuffUsed(), qint64(4));
        port.FlushOutBuffer();
        QCOMPARE(port.OutBuffUsed(), qint64(0));
        QCOMPARE(Exchange(port, " RN\r"), QByteArray(" N01CA\r"));
        // Only the second frame reached the simulator: the flushed one was never sent.
        QCOMPARE(line.sim.receivedFrames(), QList<QByteArray>{" RN\r"});
    }

    void putStringKeepsOrder()
    {
        Line line;
        QVERIFY(line.open());
        TComPort &port = line.port;
        // One frame split over three calls and two frames sharing one call must go out as a single
        // stream in call order.
        port.PutString(" R");
        port.PutString("M\r RN");
        port.PutString("\r");
        port.ProcessCommunications();
        // Two replies in order show the simulator saw two whole frames.
        QCOMPARE(ReadReply(port), QByteArray(" M0098\r"));
        QCOMPARE(ReadReply(port), QByteArray(" N01CA\r"));
        QCOMPARE(line.sim.receivedFrames(), (QList<QByteArray>{" RM\r", " RN\r"}));
    }

    void waitForCharGivesUpOnSilence()
    {
        Line line({QStringLiteral("--silent")});
        QVERIFY(line.open());
        TComPort &port = line.port;
        port.PutString(" RM\r");
        // A 50 ms wait returns false when no byte comes.
        QVERIFY(!port.WaitForChar(50));
        QVERIFY(line.sim.waitForHandled(1));
        // After the simulator has handled the frame, a zero wait still returns false: it checks
        // once and does not block.
        QVERIFY(!port.WaitForChar(0));
        QVERIFY(!port.CharReady());
    }

    // The simulator going away must end a wait, not leave it spinning or hanging.
    void hangUpEndsTheWait()
    {
        Line line({QStringLiteral("--silent")});
        QVERIFY(line.open());
        TComPort &port = line.port;
        line.sim.stop();
        // WaitForChar(-1) has no time limit, so only noticing the hang-up can end it; LineDown
        // then reports the loss.
        QVERIFY(!port.WaitForChar(-1));
        QVERIFY(port.LineDown());
        // A turn after the loss brings no bytes.
        port.ProcessCommunications();
        QVERIFY(!port.CharReady());
        // Closing a port whose line is down must succeed as well.
        port.SetOpen(false);
    }

    // With the event loop running, bytes arrive and a lost line is noticed
    // without the port being given a turn; what came before stays readable.
    void eventLoopSeesBytesAndHangUp()
    {
        Line line({QStringLiteral("--hang-up-after"), QStringLiteral("1")});
        QVERIFY(line.open());
        TComPort &port = line.port;
        // The spies count the signals; QTRY_VERIFY and QTRY_COMPARE process events while retrying,
        // which is where the event loop runs.
        QSignalSpy arrived(&port, &TComPort::ReadyRead);
        QSignalSpy lost(&port, &TComPort::LineLost);
        port.PutString(" RM\r");
        port.ProcessCommunications();
        // Only event processing inside QTRY_VERIFY can have brought the byte in, and a ReadyRead
        // must have come with it.
        QTRY_VERIFY(port.CharBuffered());
        QVERIFY(!arrived.isEmpty());
        QVERIFY(!port.LineDown());

        // Answered, then gone: the reply may still be on its way at the hang-up.
        port.PutString(" RN\r");
        port.ProcessCommunications();
        QTRY_COMPARE(lost.size(), 1);
        QVERIFY(port.LineDown());
        QByteArray reply;
        // Drains what was buffered before the loss; only the first reply is expected.
        while (port.CharReady())
            reply += port.GetChar();
        QCOMPARE(reply, QByteArray(" M0098\r"));
        // Nothing more will come: a wait ends at once, and the signal came once.
        QVERIFY(!port.WaitForChar(-1));
        // Further event processing must not raise LineLost a second time.
        QCoreApplication::processEvents();
        QCOMPARE(lost.size(), 1);

        port.SetOpen(false);
        // Closing clears the line-down state for a later opening.
        QVERIFY(!port.LineDown());
    }

    void simulatorFaults_data()
    {
        // Each row starts the simulator with its options, sends the frames one at a time and gives
        // the reply expected for each, or an empty entry where none may come.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<QList<QByteArray>>("replies"); // empty: no answer

        using Frames = QList<QByteArray>;
        QTest::newRow("factory values") << QStringList{} << Frames{" RM\r", " RK\r", " Rg\r", " Ri\r"}
                                        << Frames{" M0098\r", " K03\r", " g3F\r", " i00F0\r"};
        QTest::newRow("write then read") << QStringList{} << Frames{" WK12C\r", " RK\r", " Wg05\r"}
                                         << Frames{" K12C\r", " K12C\r", " g05\r"};
        QTest::newRow("preset value") << QStringList{"--value", "U=01A2", "--value", "b=7"}
                                      << Frames{" RU\r", " Rb\r"} << Frames{" U01A2\r", " b07\r"};
        QTest::newRow("version text") << QStringList{"--version-text", "K40"} << Frames{" RV\r"}
                                      << Frames{" VK40\r"};
        QTest::newRow("noise") << QStringList{"--noise"} << Frames{" RM\r"}
                               << Frames{QByteArray("AB\xC4\x07 M0098\r", 11)};
        QTest::newRow("byte delay") << QStringList{"--byte-delay", "20"} << Frames{" RM\r"}
                                    << Frames{" M0098\r"};
        QTest::newRow("reply delay") << QStringList{"--reply-delay", "30"} << Frames{" RM\r"}
                                     << Frames{" M0098\r"};
        QTest::newRow("paced") << QStringList{"--pace"} << Frames{" RV\r"} << Frames{" VKalo40-v2.3\r"};
        QTest::newRow("bad hex word") << QStringList{"--bad-hex", "M"} << Frames{" RM\r", " RN\r"}
                                      << Frames{" M00G1\r", " N01CA\r"};
        QTest::newRow("bad hex byte") << QStringList{"--bad-hex", "K"} << Frames{" RK\r"} << Frames{" K0G\r"};
        QTest::newRow("wrong code") << QStringList{"--wrong-code"} << Frames{" RM\r", " Ri\r"}
                                    << Frames{" N01CA\r", " M0098\r"};
        QTest::newRow("cr only") << QStringList{"--cr-only", "M"} << Frames{" RM\r", " RN\r"}
                                 << Frames{"\r", " N01CA\r"};
        QTest::newRow("empty reply") << QStringList{"--empty", "M"} << Frames{" RM\r"} << Frames{" \r"};
        // With a stop after 2, the third frame gets no reply.
        QTest::newRow("stop after 2") << QStringList{"--stop-after", "2"} << Frames{" RM\r", " RN\r", " RQ\r"}
                                      << Frames{" M0098\r", " N01CA\r", {}};
        QTest::newRow("silent") << QStringList{"--silent"} << Frames{" RM\r", " WM0001\r"} << Frames{{}, {}};
        QTest::newRow("ignored code") << QStringList{"--ignore", "N"} << Frames{" RM\r", " RN\r", " RQ\r"}
                                      << Frames{" M0098\r", {}, " Q00E5\r"};
        QTest::newRow("unknown code") << QStringList{} << Frames{" RZ\r", " RM\r"} << Frames{{}, " M0098\r"};
        // Frames without the leading blank, with an unknown command letter or with a bad value are
        // each ignored without a reply.
        QTest::newRow("malformed frames") << QStringList{} << Frames{"RM\r", " XM\r", " WV12\r", " WMG\r"}
                                          << Frames{{}, {}, {}, {}};
        // Bytes before the blank that starts a frame are skipped and the request is still
        // answered.
        QTest::newRow("noise before a request") << QStringList{} << Frames{"AB RM\r"} << Frames{" M0098\r"};
    }
    void simulatorFaults()
    {
        QFETCH(QStringList, options);
        QFETCH(QList<QByteArray>, frames);
        QFETCH(QList<QByteArray>, replies);
        Line line(options);
        QVERIFY(line.open());
        TComPort &port = line.port;
        for (int i = 0; i < frames.size(); ++i) {
            port.PutString(frames.at(i));
            port.ProcessCommunications();
            // Waits until the simulator has handled frame i+1, so an empty entry means no reply
            // was sent, not one still under way.
            QVERIFY(line.sim.waitForHandled(i + 1));
            if (replies.at(i).isEmpty())
                QVERIFY2(!port.CharReady(), frames.at(i).constData());
            else
                QCOMPARE(ReadReply(port), replies.at(i));
        }
        // The simulator's logs must match too: every frame received and only the non-empty replies
        // sent, in order.
        QCOMPARE(line.sim.receivedFrames(), frames);
        QList<QByteArray> sent;
        for (const QByteArray &reply : replies) {
            if (!reply.isEmpty())
                sent.append(reply);
        }
        QCOMPARE(line.sim.sentReplies(), sent);
    }

    void simulatorEndsCleanly_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void simulatorEndsCleanly()
    {
        QFETCH(int, signalNumber);
        Line line;
        QVERIFY(line.open());
        QCOMPARE(Exchange(line.port, " RM\r"), QByteArray(" M0098\r"));
        line.port.SetOpen(false);
        // The pty device exists while the simulator runs.
        QVERIFY(QFile::exists(line.sim.devicePath()));
        // Stopping with the row's signal must still give a normal exit with code 0.
        line.sim.stop(signalNumber);
        QCOMPARE(line.sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(line.sim.exitCode(), 0);
        // The pty is gone with it.
        QVERIFY(!QFile::exists(line.sim.devicePath()));
    }

    // A device the user may not open is not "already open": the message says
    // so and names the group that owns it. Root may open anything, so the
    // opening is tried by this program again, as the user nobody.
    void permissionRefused()
    {
        SimulatorProcess sim;
        QVERIFY(sim.start());
        // Device is given the simulator's path and returns an empty string when no device this
        // user may not open is found, which skips the test.
        const QString device = Unpermitted::Device(sim.devicePath());
        if (device.isEmpty())
            QSKIP("no device here that this user may not open");
        QByteArray output;
        // Runs this program again with --open-as-child, handled in main, and collects what it
        // prints.
        QVERIFY(Unpermitted::RunChild({QStringLiteral("--open-as-child"), device}, output));
        const QString message = QString::fromUtf8(output).trimmed();
        // The printed line must start with EPortPermission's code followed by the message naming
        // the device, and must mention the device's group.
        QVERIFY2(message.startsWith(QStringLiteral("%1 Du har inte behörighet att öppna serieporten %2.")
                                        .arg(EPortPermission::Code)
                                        .arg(device)),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("gruppen \"%1\"").arg(Unpermitted::Group(device))), qPrintable(message));
    }

    void simulatorRefusesBadOptions_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("unknown code") << QStringList{"--bad-hex", "Z"};
        QTest::newRow("bad preset") << QStringList{"--value", "M=XYZ"};
        QTest::newRow("preset of the text point") << QStringList{"--value", "V=1"};
        QTest::newRow("negative count") << QStringList{"--stop-after", "-1"};
    }
    void simulatorRefusesBadOptions()
    {
        QFETCH(QStringList, options);
        SimulatorProcess sim(options);
        // Each bad option must make start() return false instead of running a simulator.
        QVERIFY(!sim.start());
    }
};

// With "--open-as-child DEVICE": opens the device and prints the error code
// and message of the failure, for a test that runs this program as another user.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The child opens the device and prints either "opened" or the error code and message, always
    // exiting 0 so the parent reads the outcome from the output, not the exit code.
    if (argc == 3 && qstrcmp(argv[1], "--open-as-child") == 0) {
        TComPort port;
        port.SetComName(QString::fromLocal8Bit(argv[2]));
        try {
            port.SetOpen(true);
            std::printf("opened\n");
        } catch (const ESerialError &error) {
            std::printf("%d %s\n", error.ErrorCode(), error.Message().toUtf8().constData());
        }
        return 0;
    }
    // Otherwise runs the test class with the usual test arguments.
    TestComPort test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_comport.moc"
