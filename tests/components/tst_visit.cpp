// The visit's use cases with no window, against the simulator over a
// pseudo-terminal: what is journaled and when, whose copy is made, which
// visit a change belongs to, and what the controller's latest word makes of
// a write.

#include "Adapter.h"
#include "Backups.h"
#include "Connection.h"
#include "Store.h"
#include "ParameterPoints.h"
#include "Settings.h"
#include "RecordingHost.h"
#include "SimulatorProcess.h"
#include "TestFiles.h"
#include "Visit.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The autumn hour of a Swedish installer's computer.
const bool SwedishTime = [] { return qputenv("TZ", "Europe/Stockholm"); }();

// A change as the tests name it: "TempSet: 70 → 72 (fil.Txt)".
QStringList named(const QList<TChange> &changes)
{
    QStringList names;
    for (const TChange &change : changes)
        names << QStringLiteral("%1: %2 → %3 (%4)").arg(change.Key, change.Before, change.After, change.Source);
    return names;
}

QList<TParameterValue> values(const QStringList &pairs)
{
    QList<TParameterValue> list;
    for (const QString &pair : pairs) {
        const QString key = pair.section(u'=', 0, 0);
        for (const TParameterKey &known : ParameterKeys())
            if (known.Key == key)
                list.append({key, known.PointTitle.toString(), pair.section(u'=', 1).toInt()});
    }
    return list;
}

} // namespace

class TestVisit : public QObject
{
    Q_OBJECT

private slots:
    // Values as a Swedish installer's computer shows them.
    void initTestCase()
    {
        QVERIFY(SwedishTime);
        QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
    }
    void init() { QDir(TSettings::DataFolder()).removeRecursively(); }

    // Each change is in the journal before the next frame goes out: a stop
    // at any moment after the controller took it loses nothing.
    void journaledBeforeTheNextFrame()
    {
        SimulatorProcess sim;
        QVERIFY(sim.start());
        TConnection controller(sim.devicePath());
        controller.Visit().ReadAll();
        QList<int> linesAtEachWrite;
        controller.Session().Transfer().OnTraffic = [&](TTrafficDirection direction, const QByteArray &frame) {
            if (direction == TTrafficDirection::Sent && frame.startsWith(" W"))
                linesAtEachWrite << int(ReadChanges().Changes.size());
        };
        const TCommandReport report =
            controller.Visit().SendValues(values({"T1=183", "TempSet=72", "PT=5"}), QStringLiteral("fil.Txt"), false);
        QVERIFY(report.AllTaken());
        QCOMPARE(linesAtEachWrite, (QList<int>{0, 1, 2}));
        QCOMPARE(named(ReadChanges().Changes), (QStringList{"T1: 9,97 → 12 (fil.Txt)", "TempSet: 70 → 72 (fil.Txt)",
                                                            "PT: 3 → 5 (fil.Txt)"}));
        QCOMPARE(report.Journaled, ReadChanges().Changes);
    }

    // What a write comes to is the controller's latest word on it: the
    // answer to the write, or a reading after it. The journal and the
    // visit's changes say the same.
    void latestWordDecides_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("journal");
        QTest::addColumn<QStringList>("visit");
        const QStringList changed{"TempSet: 70 → 72 (fil.Txt)"};
        QTest::newRow("taken") << QStringList() << int(TWriteState::Taken) << changed << changed;
        QTest::newRow("answered with the value, then read back without it")
            << QStringList{"--echo-only", "U"} << int(TWriteState::NotTaken)
            << QStringList{"TempSet: 70 → 72 (fil.Txt)", "TempSet: 72 → 70 (avläsning)"}
            << QStringList{"TempSet: 70 → 70 (avläsning)"};
        QTest::newRow("answered by a line end, then read back with it")
            << QStringList{"--cr-only-write", "U"} << int(TWriteState::Taken) << changed << changed;
        QTest::newRow("answered by a line end, then read back without it")
            << QStringList{"--cr-only-write", "U", "--read-only", "U"} << int(TWriteState::NotTaken) << QStringList()
            << QStringList();
    }
    void latestWordDecides()
    {
        QFETCH(QStringList, options);
        QFETCH(int, state);
        QFETCH(QStringList, journal);
        QFETCH(QStringList, visit);
        SimulatorProcess sim(options);
        QVERIFY(sim.start());
        TConnection controller(sim.devicePath());
        controller.Visit().ReadAll();
        const TCommandReport report =
            controller.Visit().SendValues(values({"TempSet=72"}), QStringLiteral("fil.Txt"), true);
        QCOMPARE(WritesOf(sim), (QList<QByteArray>{" WU0048\r"}));
        QCOMPARE(report.Writes.size(), 1);
        QCOMPARE(int(report.Writes.at(0).State), state);
        QCOMPARE(report.AllTaken(), state == int(TWriteState::Taken));
        QCOMPARE(named(ReadChanges().Changes), journal);
        QCOMPARE(named(controller.Visit().Changes().Changes), visit);
    }

    // A write answered only with another point's code and value got no
    // answer of its own: it may have reached the controller.
    void answerWithAnotherCode()
    {
        SimulatorProcess sim({QStringLiteral("--wrong-code")});
        QVERIFY(sim.start());
        TConnection controller(sim.devicePath());
        TSmIO *tempSet = controller.Point(QStringLiteral("EETempSet"));
        tempSet->SetValue(72);
        QueueWrite(*tempSet);
        // The pass alone, without the visit's story.
        controller.Session().Transfer().BeforeWrite = nullptr;
        controller.Session().Transfer().TransferPoints();
        const TPassReport &report = controller.Session().Transfer().Report();
        QCOMPARE(report.Writes.size(), 1);
        QCOMPARE(report.Writes.at(0).State, TWriteState::Unanswered);
        QVERIFY(!tempSet->ControllerKnown());
    }

    // A reading that finds no value for a point holding a change drops the
    // change: the box shows the controller's value again.
    void readWithoutValueDropsAChange()
    {
        SimulatorProcess sim({QStringLiteral("--cr-only"), QStringLiteral("U")});
        QVERIFY(sim.start());
        TConnection controller(sim.devicePath());
        TSmIO *tempSet = controller.Point(QStringLiteral("EETempSet"));
        tempSet->UpdateWithNoEvent(70);
        tempSet->SetValue(72);
        QueueWrite(*tempSet);
        tempSet->UpdateRequest = true;
        QStringList shown;
        QObject::connect(tempSet, &TSmIO::Displayed, [&shown](const QString &text) { shown << text; });
        controller.Session().Transfer().TransferPoints();
        QCOMPARE(sim.receivedFrames(), (QList<QByteArray>{" RU\r"}));
        QVERIFY(!tempSet->WriteRequest);
        QCOMPARE(tempSet->Value(), 70);
        QCOMPARE(shown, QStringList{QStringLiteral("70")});
    }

    // After a write the controller did not confirm, its value is not known:
    // a restore sends even the value it held before.
    void unconfirmedIsUnknown()
    {
        SimulatorProcess sim({QStringLiteral("--cr-only-write"), QStringLiteral("U")});
        QVERIFY(sim.start());
        TConnection controller(sim.devicePath());
        controller.Visit().SendValues(values({"TempSet=72"}), QStringLiteral("fil.Txt"), false);
        const QList<TParameterValue> restore = DifferingValues(controller.List(), values({"TempSet=70", "T1=152"}));
        QCOMPARE(restore.size(), 1);
        QCOMPARE(restore.at(0).Key, QStringLiteral("TempSet"));
        QCOMPARE(restore.at(0).Value, 70);
    }

    // Sending some changes and reading them back leaves the other points'
    // reading flags as they were, and the sent ones read.
    void sendAndReadBackKeepsOtherFlags()
    {
        Adapter adapter;
        QVERIFY(adapter.Plug({QStringLiteral("--stop-after"), QStringLiteral("5")}));
        QObject owner;
        TSmIOList list(&owner);
        const TPointSet points = CreatePoints(&owner, list);
        TComPort port;
        port.SetComName(adapter.Path());
        RecordingHost host;
        TSession session(list, port, host);
        QCOMPARE(session.Read(), TPassResult::NoContact);
        TSmIO *vTill = list.Find(QStringLiteral("VTill"));
        QVERIFY(vTill->UpdateRequest);

        QVERIFY(adapter.Plug());
        vTill->SetValue(1900);
        QueueWrite(*vTill);
        QCOMPARE(session.SendAndReadBack({vTill}), TPassResult::Completed);
        QCOMPARE(adapter.Sim().receivedFrames(), (QList<QByteArray>{" W9076C\r", " R9\r"}));
        QVERIFY(!vTill->UpdateRequest);
        int unread = 0;
        for (const TSmIO *point : points.Points)
            unread += point->UpdateRequest ? 1 : 0;
        QCOMPARE(unread, PointCount - 5 - 1);
    }

    // A change whose value nobody knew before is journaled as such.
    void beforeNobodyKnew()
    {
        SimulatorProcess sim({QStringLiteral("--cr-only-write"), QStringLiteral("U")});
        QVERIFY(sim.start());
        TConnection controller(sim.devicePath());
        controller.Visit().ReadAll();
        TSmIO *tempSet = controller.Point(QStringLiteral("EETempSet"));
        // Neither write is confirmed; the second, in the same command (no
        // reading between), starts from a value nobody knows.
        {
            const TVisit::TCommand command(controller.Visit());
            controller.Visit().SendValues(values({"TempSet=72"}), QStringLiteral("a.Txt"), false);
            controller.Visit().SendValues(values({"TempSet=75"}), QStringLiteral("b.Txt"), false);
        }
        QVERIFY(!tempSet->ControllerKnown());
        QVERIFY(ReadChanges().Changes.isEmpty());
        controller.Visit().Read({tempSet});
        QCOMPARE(named(ReadChanges().Changes), QStringList{"TempSet: okänt → 75 (b.Txt)"});
        QCOMPARE(ReadChanges().Changes.at(0).Note, ConfirmedByReadingNote());
    }

    // A write answered with its value when nobody knew the value before it
    // (the write before went unconfirmed) changed it from an unknown value,
    // even where the answer is the value last known.
    void answeredWhenNobodyKnew_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("journal");
        QTest::newRow("another value") << "TempSet=75" << QStringList{"TempSet: okänt → 75 (b.Txt)"};
        QTest::newRow("the value last known") << "TempSet=70" << QStringList{"TempSet: okänt → 70 (b.Txt)"};
    }
    void answeredWhenNobodyKnew()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, journal);
        Adapter adapter;
        QVERIFY(adapter.Plug({QStringLiteral("--cr-only-write"), QStringLiteral("U")}));
        TConnection controller(adapter.Path());
        // One command: no reading between the two writes.
        const TVisit::TCommand command(controller.Visit());
        controller.Visit().SendValues(values({"TempSet=72"}), QStringLiteral("a.Txt"), false);
        QVERIFY(!controller.Point(QStringLiteral("EETempSet"))->ControllerKnown());
        // The same burner, answering its writes whole again.
        QVERIFY(adapter.Plug());
        controller.Visit().SendValues(values({value}), QStringLiteral("b.Txt"), false);
        QCOMPARE(WritesOf(adapter.Sim()).size(), 1);
        QCOMPARE(named(ReadChanges().Changes), journal);
    }

    // A write whose answer could not be read may have reached the
    // controller. Sent again and taken, it is one change, not two, once a
    // reading has had its say.
    void sentAgainAfterAnUnreadableAnswer()
    {
        Adapter adapter;
        QVERIFY(adapter.Plug());
        TConnection controller(adapter.Path());
        // The same burner each time, holding what it took.
        const QStringList sameBurner{QStringLiteral("--value"), QStringLiteral("M=00B7")};
        {
            // One command, so that the second write goes without a reading
            // of its own (which the unreadable answers would stop).
            const TVisit::TCommand command(controller.Visit());
            controller.Visit().SendValues(values({"T1=183"}), QStringLiteral("fil.Txt"), false);
            QVERIFY(adapter.Plug(sameBurner + QStringList{QStringLiteral("--bad-hex"), QStringLiteral("U")}));
            QVERIFY_THROWS_EXCEPTION(Exception, controller.Visit().SendValues(values({"TempSet=75"}), QStringLiteral("fil.Txt"), false));
            QCOMPARE(WritesOf(adapter.Sim()), QList<QByteArray>{" WU004B\r"});
        }
        QVERIFY(adapter.Plug(sameBurner));
        controller.Visit().SendValues(values({"TempSet=75"}), QStringLiteral("fil.Txt"), false);
        controller.Visit().ReadAll();
        QCOMPARE(named(ReadChanges().Changes), (QStringList{"T1: 9,97 → 12 (fil.Txt)", "TempSet: 70 → 75 (fil.Txt)"}));
    }

    // Which visit a change belongs to: one controller, as long as it
    // answers, across midnight; not another controller on the same adapter,
    // nor the same one after a long pause or at another site.
    void visits_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("two customers on one adapter")
            << QStringList{"plug", "write TempSet=75", "plug --version-text Kalo40-v9.9", "read", "write T1=183"}
            << QStringList{"T1: 9,97 → 12 (fil.Txt)"};
        QTest::newRow("across midnight")
            << QStringList{"clock 23:59", "plug", "write TempSet=75", "clock 00:02", "write T1=183"}
            << QStringList{"TempSet: 70 → 75 (fil.Txt)", "T1: 9,97 → 12 (fil.Txt)"};
        QTest::newRow("the program started again")
            << QStringList{"plug", "write TempSet=75", "restart", "write T1=183"}
            << QStringList{"TempSet: 70 → 75 (fil.Txt)", "T1: 9,97 → 12 (fil.Txt)"};
        QTest::newRow("a long pause in one run")
            << QStringList{"clock 07:00", "plug", "write TempSet=75", "clock 15:30", "write T1=183"}
            << QStringList{"T1: 9,97 → 12 (fil.Txt)"};
        QTest::newRow("a long visit without a long pause")
            << QStringList{"clock 07:00", "plug", "write TempSet=75", "clock 12:00", "write T1=183", "clock 16:00",
                           "write PT=5", "copies 1"}
            << QStringList{"TempSet: 70 → 75 (fil.Txt)", "T1: 9,97 → 12 (fil.Txt)", "PT: 3 → 5 (fil.Txt)"};
        QTest::newRow("a long pause")
            << QStringList{"clock 07:00", "plug", "write TempSet=75", "restart", "clock 15:30", "write T1=183"}
            << QStringList{"T1: 9,97 → 12 (fil.Txt)"};
        QTest::newRow("another site")
            << QStringList{"site Storgatan 1", "plug", "write TempSet=75", "restart", "site Lillgatan 2", "write T1=183"}
            << QStringList{"T1: 9,97 → 12 (fil.Txt)"};
        QTest::newRow("back and forth is said so")
            << QStringList{"plug", "write TempSet=75", "write TempSet=70", "write T1=183"}
            << QStringList{"TempSet: 70 → 70 (fil.Txt)", "T1: 9,97 → 12 (fil.Txt)"};
        QTest::newRow("a change the controller did not keep")
            << QStringList{"plug --echo-only U", "write TempSet=75", "restart", "write T1=183"}
            << QStringList{"TempSet: 70 → 70 (avläsning)", "T1: 9,97 → 12 (fil.Txt)"};
        QTest::newRow("the autumn hour")
            << QStringList{"utc 2026-10-25T00:50:00Z", "plug", "write TempSet=75", "utc 2026-10-25T01:05:00Z", "restart",
                           "write T1=183"}
            << QStringList{"TempSet: 70 → 75 (fil.Txt)", "T1: 9,97 → 12 (fil.Txt)"};
        QTest::newRow("a clock set back")
            << QStringList{"plug", "write TempSet=75", "clock 09:00", "restart", "write T1=183"}
            << QStringList{"TempSet: 70 → 75 (fil.Txt)", "T1: 9,97 → 12 (fil.Txt)"};
        QTest::newRow("two burners in turn, the site deciding between twins")
            << QStringList{"site Storgatan 1", "plug", "write TempSet=75", "restart", "site Lillgatan 2", "plug",
                           "write T1=183", "restart", "site Storgatan 1", "plug U=004B", "write PT=5"}
            << QStringList{"TempSet: 70 → 75 (fil.Txt)", "PT: 3 → 5 (fil.Txt)"};
    }
    void visits()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, changes);
        Adapter adapter;
        auto controller = std::make_unique<TConnection>(adapter.Path());
        QDateTime now(QDate(2026, 12, 15), QTime(10, 0));
        QString site;
        const auto start = [&] {
            controller->Visit().Clock = [&now] { return now; };
            controller->Visit().SetSite(site);
        };
        start();
        for (const QString &step : steps) {
            const QString what = step.section(u' ', 0, 0);
            const QString rest = step.section(u' ', 1);
            if (what == u"plug") {
                QStringList options;
                for (const QString &word : rest.split(u' ', Qt::SkipEmptyParts))
                    options << (word.contains(u'=') ? QStringList{"--value", word} : QStringList{word});
                QVERIFY(adapter.Plug(options));
            } else if (what == u"write") {
                const TCommandReport report =
                    controller->Visit().SendValues(values({rest}), QStringLiteral("fil.Txt"), true);
                QVERIFY2(report.CopyFailure.isEmpty() && report.JournalFailure.isEmpty(),
                         qPrintable(report.CopyFailure + report.JournalFailure));
                now = now.addSecs(60);
            } else if (what == u"read") {
                controller->Visit().ReadAll();
            } else if (what == u"clock") {
                const QTime time = QTime::fromString(rest, QStringLiteral("HH:mm"));
                // Forward past midnight, or back within the day as a clock set wrong.
                now = QDateTime(time < now.time() && time.hour() < 1 ? now.date().addDays(1) : now.date(), time);
            } else if (what == u"utc") {
                now = QDateTime::fromString(rest, Qt::ISODate).toLocalTime();
            } else if (what == u"restart") {
                controller = std::make_unique<TConnection>(adapter.Path());
                start();
            } else if (what == u"site") {
                site = rest;
                controller->Visit().SetSite(site);
            } else if (what == u"copies") {
                // One copy a visit: a command within the hours after the last reads no second one.
                QCOMPARE(ListBackups().size(), rest.toInt());
            } else {
                QFAIL(qPrintable(step));
            }
        }
        // The record's reading decides, as a record's does.
        controller->Visit().ReadAll();
        const TVisitChanges visit = controller->Visit().Changes();
        QVERIFY(visit.Ok());
        QCOMPARE(named(visit.Changes), changes);
    }

    // Two burners alike in every value, each at a site of its own on a port
    // of its own: a later run that names no site goes on with the visit last
    // used on its port, not the newest.
    void twinsToldApartByTheirPort()
    {
        SimulatorProcess first;
        SimulatorProcess second;
        QVERIFY(first.start());
        QVERIFY(second.start());
        const auto write = [](const QString &port, const QString &site, const QString &value) {
            TConnection controller(port);
            controller.Visit().SetSite(site);
            controller.Visit().SendValues(values({value}), QStringLiteral("fil.Txt"), false);
        };
        write(first.devicePath(), QStringLiteral("Storgatan 1"), QStringLiteral("TempSet=75"));
        write(second.devicePath(), QStringLiteral("Lillgatan 2"), QStringLiteral("TempSet=75"));
        TConnection again(first.devicePath());
        again.Visit().SendValues(values({"PT=5"}), QStringLiteral("fil.Txt"), false);
        QCOMPARE(again.Visit().Site(), QStringLiteral("Storgatan 1"));
        QCOMPARE(named(again.Visit().Changes().Changes),
                 (QStringList{"TempSet: 70 → 75 (fil.Txt)", "PT: 3 → 5 (fil.Txt)"}));
    }

    // A copy of each controller before its first write: on the same adapter
    // another burner gets one of its own; the same one no second.
    void copyPerController()
    {
        Adapter adapter;
        QVERIFY(adapter.Plug());
        TConnection controller(adapter.Path());
        QVERIFY(!controller.Visit().SendValues(values({"TempSet=75"}), QStringLiteral("a.Txt"), false).Copy.Path.isEmpty());
        QVERIFY(controller.Visit().SendValues(values({"TempSet=76"}), QStringLiteral("a.Txt"), false).Copy.Path.isEmpty());
        // The second write reads first: still the same controller, no second copy.
        QCOMPARE(adapter.Sim().receivedFrames().size(), 2 * (PointCount + 1));

        QVERIFY(adapter.Plug({QStringLiteral("--version-text"), QStringLiteral("Kalo40-v9.9")}));
        // A reading shows another controller: its first write gets a copy first.
        controller.Visit().ReadAll();
        const TCommandReport second = controller.Visit().SendValues(values({"TempSet=66"}), QStringLiteral("b.Txt"), false);
        QVERIFY(!second.Copy.Path.isEmpty());
        QCOMPARE(adapter.Sim().receivedFrames().size(), 2 * PointCount + 1);
        const QList<TBackup> copies = ListBackups();
        QCOMPARE(copies.size(), 2);
        QCOMPARE(copies.at(0).Version, QStringLiteral("Kalo40-v9.9"));
        QCOMPARE(copies.at(1).Version, QStringLiteral("Kalo40-v2.3"));
    }

    // Changes left waiting when the line was lost, or when the cable was
    // moved to another burner without a lost line, go to the controller that
    // answers next only when it is the same one, or the user says so; a
    // write command reads first, and another burner gets a copy of its own.
    void anotherControllerAnswers_data()
    {
        QTest::addColumn<bool>("lost"); // the line lost, else the cable moved
        QTest::addColumn<QStringList>("next");
        QTest::addColumn<int>("answer"); // -1: nobody is asked
        QTest::addColumn<QList<QByteArray>>("writes");
        for (const bool lost : {true, false}) {
            const char *how = lost ? "line lost" : "cable moved";
            QTest::addRow("%s, the same controller again", how) << lost << QStringList() << -1 << QList<QByteArray>{" WU004B\r"};
            QTest::addRow("%s, another one, not sent", how)
                << lost << QStringList{"--version-text", "Kalo40-v9.9"} << 0 << QList<QByteArray>();
            QTest::addRow("%s, another one, sent as the user says", how)
                << lost << QStringList{"--version-text", "Kalo40-v9.9"} << 1 << QList<QByteArray>{" WU004B\r"};
        }
    }
    void anotherControllerAnswers()
    {
        QFETCH(bool, lost);
        QFETCH(QStringList, next);
        QFETCH(int, answer);
        QFETCH(QList<QByteArray>, writes);
        Adapter adapter;
        // Lost: hangs up at the second write, after the copy's reading and the first.
        QVERIFY(adapter.Plug(lost ? QStringList{QStringLiteral("--hang-up-after"), QString::number(PointCount + 1)}
                                  : QStringList()));
        TConnection controller(adapter.Path());
        int asked = 0;
        controller.Answers().OtherController = [&](const QList<TSmIO *> &waiting) {
            ++asked;
            return waiting.size() == 1 && answer == 1;
        };
        if (lost) {
            const TCommandReport cut =
                controller.Visit().SendValues(values({"T1=183", "TempSet=75"}), QStringLiteral("fil.Txt"), false);
            QCOMPARE(cut.End, TPassEnd::NoContact);
            QCOMPARE(named(ReadChanges().Changes), QStringList{"T1: 9,97 → 12 (fil.Txt)"});
        } else {
            QVERIFY(controller.Visit().SendValues(values({"T1=12"}), QStringLiteral("fil.Txt"), true).AllTaken());
            TSmIO *tempSet = controller.Point(QStringLiteral("EETempSet"));
            tempSet->SetValueFrom(75, QStringLiteral("inskrivet"));
            QueueWrite(*tempSet);
        }

        QVERIFY(adapter.Plug(next));
        const TCommandReport sent = controller.Visit().SendPending();
        QCOMPARE(asked, answer < 0 ? 0 : 1);
        // Whatever is sent, a fresh reading comes first.
        const QList<QByteArray> frames = adapter.Sim().receivedFrames();
        QVERIFY(frames.size() >= PointCount);
        for (const QByteArray &frame : frames.mid(0, PointCount))
            QVERIFY(frame.startsWith(" R"));
        QCOMPARE(WritesOf(adapter.Sim()), writes);
        QCOMPARE(sent.OtherController, answer == 0);
        // A copy of the one that answers now before anything is sent to it;
        // the same burner after a moved cable keeps its one copy.
        const qsizetype copies = answer == 0 || (!lost && answer < 0) ? 1 : 2;
        QCOMPARE(ListBackups().size(), copies);
    }

    // A store that cannot be kept stops the command before anything is
    // sent, names the place and why; nothing is written through a link, and
    // a damaged one is not written over.
    void storeCannotBeKept_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("a folder") << "folder" << "det är en mapp";
        QTest::newRow("a link to a file") << "link" << "det är en länk";
        QTest::newRow("a link to nothing") << "dangling" << "det är en länk";
        QTest::newRow("damaged") << "damaged" << "Historiken är skadad";
    }
    void storeCannotBeKept()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("annan.tsv"));
        QVERIFY(QDir().mkpath(TSettings::DataFolder()));
        if (kind == u"folder") {
            QVERIFY(QDir().mkpath(TStore::Path()));
        } else if (kind == u"damaged") {
            WriteTestFile(TStore::Path(), QByteArray("SQLite format 3") + QByteArray(5000, 'x'));
        } else {
            if (kind == u"link") {
                QFile other(target);
                QVERIFY(other.open(QIODevice::WriteOnly));
                other.write("orörd\n");
            }
            QVERIFY(QFile::link(target, TStore::Path()));
        }
        SimulatorProcess sim;
        QVERIFY(sim.start());
        TConnection controller(sim.devicePath());
        // Only a damaged store is offered to be started anew; the user says no here.
        bool asked = false;
        controller.Answers().NewStore = [&asked](const QString &) {
            asked = true;
            return false;
        };
        const TCommandReport report = controller.Visit().SendValues(values({"TempSet=75"}), QStringLiteral("fil.Txt"), false);
        QVERIFY(sim.receivedFrames().isEmpty());
        QCOMPARE(asked, kind == u"damaged");
        QVERIFY2(report.JournalFailure.contains(QDir::toNativeSeparators(TStore::Path())), qPrintable(report.JournalFailure));
        QVERIFY2(report.JournalFailure.contains(why), qPrintable(report.JournalFailure));
        QVERIFY(!report.AllTaken());
        QVERIFY(ListBackups().isEmpty());
        if (kind == u"link") {
            QFile other(target);
            QVERIFY(other.open(QIODevice::ReadOnly));
            QCOMPARE(other.readAll(), QByteArray("orörd\n"));
        } else if (kind == u"dangling") {
            QVERIFY(!QFileInfo::exists(target));
        }
    }

    // A store that cannot be read is no visit without changes: the record
    // gets the error, never an empty list.
    void unreadableStoreIsNotEmpty()
    {
        {
            SimulatorProcess sim;
            QVERIFY(sim.start());
            TConnection controller(sim.devicePath());
            controller.Visit().SendValues(values({"TempSet=75"}), QStringLiteral("fil.Txt"), false);
            QCOMPARE(controller.Visit().Changes().Changes.size(), 1);
        }
        for (const char *part : {"", "-wal", "-shm"})
            QFile::remove(TStore::Path() + QLatin1String(part));
        WriteTestFile(TStore::Path(), QByteArray("SQLite format 3") + QByteArray(5000, 'x'));
        SimulatorProcess sim;
        QVERIFY(sim.start());
        TConnection controller(sim.devicePath());
        const TCommandReport read = controller.Visit().ReadAll();
        QVERIFY2(read.JournalFailure.contains(QStringLiteral("skadad")), qPrintable(read.JournalFailure));
        const TVisitChanges changes = controller.Visit().Changes();
        QVERIFY(!changes.Ok());
        QVERIFY2(changes.Error.startsWith(QDir::toNativeSeparators(TStore::Path())), qPrintable(changes.Error));
        QVERIFY(changes.Changes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestVisit)
#include "tst_visit.moc"
