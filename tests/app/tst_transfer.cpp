#include "FormRig.h"
#include "PaintCounter.h"

#include "Backups.h"
#include "Led.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <climits>
#include <thread>

namespace {

const QString NoContact = QStringLiteral("Ingen kontakt med styrsystemet!.\n\rKontrollera kabeln och att rätt serieport används.");

// What the exception display adds after a missing port's English message.
const QString MissingAdvice = QStringLiteral("Porten finns inte. USB-adaptern kan sitta i ett annat USB-uttag nu och "
                                             "ha fått ett annat namn: välj porten igen med Fil → Byt serieport…");

const QByteArray ReadCodes = "MNQOP5STR9KU123478bcdVghi";

} // namespace

// Passes of the real window over a pseudo-terminal against the simulator.
class TestTransfer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FormRig> rig;

    static QByteArray readFrames(int from, int to)
    {
        QByteArray codes = ReadCodes.mid(from, to - from);
        QByteArray frames;
        for (char code : codes)
            frames += QByteArray(" R") + code + '\r';
        return frames;
    }

private slots:
    void init() { rig = std::make_unique<FormRig>(); }
    void cleanup() { rig.reset(); }

    void fullRead()
    {
        QVERIFY(rig->startSimulator());
        rig->form->activateWindow();
        rig->form->ui->ButtonUpdateAll->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), rig->form->ui->ButtonUpdateAll);
        bool litDuringPass = false;
        bool commandsDisabled = false;
        QTimer::singleShot(0, this, [&] {
            litDuringPass = rig->form->ui->LedConnected->GetOn();
            commandsDisabled = !rig->form->ui->ButtonUpdateAll->isEnabled() && !rig->form->ui->Button1->isEnabled()
                               && !rig->form->ui->LaddaParametrar1->isEnabled();
        });
        QTest::mouseClick(rig->form->ui->ButtonUpdateAll, Qt::LeftButton);

        QVERIFY(rig->shown.isEmpty());
        QCOMPARE(rig->sim->receivedFrames().join(), readFrames(0, PointCount));
        // The simulator has every point of the table, and no other answered.
        const QList<QByteArray> replies = rig->sim->sentReplies();
        QCOMPARE(replies.size(), PointCount);
        for (int i = 0; i < PointCount; ++i)
            QCOMPARE(replies.at(i).mid(0, 2), QByteArray(" ") + PointRows[i].MsgCode);
        // The focus did not slip into a value box while the buttons were off.
        QCOMPARE(QApplication::focusWidget(), rig->form->ui->ButtonUpdateAll);
        for (TSmIO *point : rig->points())
            QVERIFY2(!point->UpdateRequest, qPrintable(point->Title));
        QVERIFY(litDuringPass);
        QVERIFY(commandsDisabled);
        QVERIFY(rig->form->ui->ButtonUpdateAll->isEnabled());
        QVERIFY(rig->form->ui->LaddaParametrar1->isEnabled());
        QVERIFY(!rig->form->ui->LedConnected->GetOn());
        QVERIFY(!rig->form->ComPort1->Open());
        QCOMPARE(rig->form->ui->Label98->text(), QStringLiteral(" Ri\r"));
        QCOMPARE(rig->preselected.size(), 1);

        // Times in seconds with the locale's separator, the rest raw.
        QCOMPARE(rig->form->ui->Edit7->text(), QStringLiteral("9,97")); // 152 units
        QCOMPARE(rig->form->ui->EditTempSetpoint->text(), QStringLiteral("70"));
        QCOMPARE(rig->form->ui->EditVersion->text(), QStringLiteral("Kalo40-v2.3"));
        QCOMPARE(rig->form->Point(QStringLiteral("LarmMask"))->Value(), 0x3F);
        QVERIFY(rig->form->ui->Led35->GetOn());
        QVERIFY(!rig->form->ui->Led36->GetOn());
        // Values read from the controller are never sent back.
        for (TSmIO *point : rig->points())
            QVERIFY(!point->WriteRequest);

        // The chosen port holds for the run.
        rig->readAll();
        QCOMPARE(rig->preselected.size(), 1);
        QCOMPARE(rig->sim->receivedFrames().size(), 2 * PointCount);
    }

    void rawThirtyShowsSeconds()
    {
        QVERIFY(rig->startSimulator({QStringLiteral("--value"), QStringLiteral("M=001E")}));
        rig->readAll();
        QCOMPARE(rig->form->ui->Edit7->text(), QStringLiteral("1,97"));
    }

    // A silent controller costs one frame, one message and no flag.
    void silentController()
    {
        QVERIFY(rig->startSimulator({QStringLiteral("--silent")}));
        rig->readAll();
        QCOMPARE(rig->sim->receivedFrames(), QList<QByteArray>{" RM\r"});
        QCOMPARE(rig->shown.size(), 1);
        QCOMPARE(rig->shown.at(0).text, NoContact + QStringLiteral("\n\nInget svar kom på läsbegäran för T1 inom en sekund."));
        QCOMPARE(rig->shown.at(0).kind, TMessageKind::Error);
        for (TSmIO *point : rig->points())
            QVERIFY(point->UpdateRequest);
        QVERIFY(!rig->form->ui->LedConnected->GetOn());
        QVERIFY(!rig->form->ComPort1->Open());
        QVERIFY(rig->form->ui->ButtonUpdateAll->isEnabled());
    }

    void controllerStopsAtTenthPoint()
    {
        QVERIFY(rig->startSimulator({QStringLiteral("--stop-after"), QStringLiteral("9")}));
        rig->readAll();
        QCOMPARE(rig->sim->receivedFrames().join(), readFrames(0, 10));
        const QList<TSmIO *> all = rig->points();
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(all.at(i)->UpdateRequest, i >= 9);
        QCOMPARE(rig->form->ui->Edit16->text(), QStringLiteral("300,03")); // VMax, the ninth
        QCOMPARE(rig->form->ui->Edit17->text(), QStringLiteral("***"));
        QCOMPARE(rig->shown.size(), 1);
        QCOMPARE(rig->shown.at(0).text, NoContact + QStringLiteral("\n\nInget svar kom på läsbegäran för VTill inom en sekund."));
    }

    void carriageReturnAloneIsAnAnswer()
    {
        QVERIFY(rig->startSimulator({QStringLiteral("--cr-only"), QStringLiteral("M")}));
        rig->readAll();
        QVERIFY(rig->shown.isEmpty());
        TSmIO *t1 = rig->form->Point(QStringLiteral("T1"));
        QVERIFY(!t1->UpdateRequest);
        QCOMPARE(t1->Value(), 0);
        QCOMPARE(rig->form->ui->Edit7->text(), QStringLiteral("***"));
        QCOMPARE(rig->sim->receivedFrames().size(), PointCount);
    }

    // A reply that cannot be converted ends the pass cleanly, then shows the error.
    void conversionError()
    {
        QVERIFY(rig->startSimulator({QStringLiteral("--bad-hex"), QStringLiteral("Q")}));
        QTest::mouseClick(rig->form->ui->ButtonUpdateAll, Qt::LeftButton);
        QCOMPARE(rig->shown.size(), 1);
        QCOMPARE(rig->shown.at(0).kind, TMessageKind::Error);
        // The conversion error and what it means, then the point and what came.
        const QString text = rig->shown.at(0).text;
        QVERIFY2(text.startsWith(QStringLiteral("'0x00G1' is not a valid integer value.\nSvaret från styrsystemet gick "
                                                "inte att läsa")),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("Felsök förbindelsen… visar vilket, och vad som bör göras.\n\n"
                                              "Svaret på läsbegäran för T2B var \" Q00G1<CR>\".")),
                 qPrintable(text));
        QVERIFY(!rig->form->ui->LedConnected->GetOn());
        QVERIFY(!rig->form->ComPort1->Open());
        QVERIFY(rig->form->ui->ButtonUpdateAll->isEnabled());
        const QList<TSmIO *> all = rig->points();
        QVERIFY(!all.at(1)->UpdateRequest);
        QVERIFY(all.at(2)->UpdateRequest); // T2B, being served
        QVERIFY(all.constLast()->UpdateRequest);
        // The list is free again: another thread can lock it.
        bool locked = false;
        std::thread other([&] {
            locked = rig->form->IOList->Items.LockList().size() == PointCount;
            rig->form->IOList->Items.UnlockList();
        });
        other.join();
        QVERIFY(locked);
        // And the next pass starts from scratch.
        rig->sim.reset();
        QVERIFY(rig->startSimulator());
        rig->form->ComPort1->SetComName(rig->sim->devicePath());
        rig->readAll();
        QCOMPARE(rig->shown.size(), 1);
        QCOMPARE(rig->sim->receivedFrames().size(), PointCount);
    }

    // A read that answers the mask drops a click's pending write: the LEDs
    // show the controller's mask again, and nothing else may go out later.
    void clickThenRead()
    {
        QVERIFY(rig->startSimulator());
        rig->readAll();
        QTest::mouseClick(rig->form->ui->Led37, Qt::LeftButton);
        TSmIO *mask = rig->form->Point(QStringLiteral("LarmMask"));
        QCOMPARE(mask->WriteMsg, QByteArray(" WgBF\r"));
        rig->answer = QStringLiteral("Släng ändringen");
        rig->readAll();
        QCOMPARE(rig->asked.size(), 1);
        QVERIFY(rig->writes().isEmpty());
        QVERIFY(!mask->WriteRequest);
        QCOMPARE(mask->Value(), 0x3F);
        QVERIFY(!rig->form->ui->Led37->GetOn());
        QVERIFY(rig->form->ui->Led30->GetOn());
        rig->form->TransferPoints(rig->form.get());
        QVERIFY(rig->writes().isEmpty());
    }

    // Only the latest value of a point goes out, in a pass that does not read it.
    void latestChangeWins()
    {
        QVERIFY(rig->startSimulator());
        rig->readAll();
        QTest::mouseClick(rig->form->ui->Led37, Qt::LeftButton);
        QTest::mouseClick(rig->form->ui->Led30, Qt::RightButton);
        rig->form->TransferPoints(rig->form.get());
        QCOMPARE(rig->writes(), QList<QByteArray>{" WgBE\r"});
        QVERIFY(!rig->form->Point(QStringLiteral("LarmMask"))->WriteRequest);
        QVERIFY(rig->shown.isEmpty());
    }

    // Replies that arrive slowly or after line noise are still taken.
    void awkwardReplies_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("byte by byte") << QStringList{QStringLiteral("--byte-delay"), QStringLiteral("40")};
        QTest::newRow("noise first") << QStringList{QStringLiteral("--noise")};
        // What follows a reply's end in the same burst belongs to no reply.
        QTest::newRow("noise after the end") << QStringList{QStringLiteral("--noise-after")};
    }
    void awkwardReplies()
    {
        QFETCH(QStringList, options);
        QVERIFY(rig->startSimulator(options));
        int repaints = 0;
        TLed *led = rig->form->ui->LedConnected;
        PaintCounter paints(led);
        // The window keeps painting while the pass waits.
        QTimer::singleShot(0, this, [&] {
            led->update();
            repaints = -1;
        });
        const QByteArray codes("MK");
        for (TSmIO *point : rig->points())
            point->UpdateRequest = codes.contains(point->MsgCode);
        rig->form->TransferPoints(rig->form.get());
        QVERIFY(rig->shown.isEmpty());
        QCOMPARE(rig->form->ui->Edit7->text(), QStringLiteral("9,97"));
        QCOMPARE(rig->form->ui->EditFelInnanLarm->text(), QStringLiteral("3"));
        QCOMPARE(repaints, -1);
        QVERIFY(paints.Count() > 0);
    }

    // The wait for a reply lasts a second: a silent controller ends it no
    // sooner than that, a reply at half a second is taken and one at two
    // seconds is not. The simulator's own delay is the yardstick for the
    // upper bound, and each reply stays half a second or more from the
    // deadline, so that a busy machine cannot fail the test by being slow.
    void replyTimeout_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("taken");
        QTest::newRow("silent") << QStringList{QStringLiteral("--silent")} << false;
        QTest::newRow("reply at 0.5 s") << QStringList{QStringLiteral("--reply-delay"), QStringLiteral("500")} << true;
        QTest::newRow("reply at 2 s") << QStringList{QStringLiteral("--reply-delay"), QStringLiteral("2000")} << false;
    }
    void replyTimeout()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, taken);
        QVERIFY(rig->startSimulator(options));
        for (TSmIO *point : rig->points())
            point->UpdateRequest = point->MsgCode == 'M';
        QElapsedTimer clock;
        clock.start();
        rig->form->TransferPoints(rig->form.get());
        const qint64 elapsed = clock.elapsed();
        TSmIO *t1 = rig->form->Point(QStringLiteral("T1"));
        QCOMPARE(!t1->UpdateRequest, taken);
        QCOMPARE(rig->form->ui->Edit7->text(), taken ? QStringLiteral("9,97") : QStringLiteral("***"));
        QCOMPARE(rig->shown.size(), taken ? 0 : 1);
        if (!taken)
            QVERIFY2(elapsed >= 950, qPrintable(QString::number(elapsed)));
    }

    // Boxes that a pass did not get to are greyed until they are read again.
    void staleValuesMarked()
    {
        QVERIFY(rig->startSimulator({QStringLiteral("--stop-after"), QString::number(PointCount + 9)}));
        rig->readAll();
        for (TSmIO *point : rig->points())
            if (rig->form->Box(point))
                QVERIFY(!rig->form->Box(point)->property("stale").toBool());
        rig->readAll(); // answers nine, then nothing
        const QList<TSmIO *> all = rig->points();
        for (int i = 0; i < all.size(); ++i) {
            QLineEdit *edit = rig->form->Box(all.at(i));
            if (!edit)
                continue;
            const bool stale = i >= 9;
            QCOMPARE(edit->property("stale").toBool(), stale);
            QCOMPARE(edit->palette().color(QPalette::Text) != QApplication::palette(edit).color(QPalette::Text), stale);
            QCOMPARE(edit->toolTip().isEmpty(), !stale);
        }
        // A working controller makes them fresh again.
        rig->sim.reset();
        QVERIFY(rig->startSimulator());
        rig->form->ComPort1->SetComName(rig->sim->devicePath());
        rig->readAll();
        for (TSmIO *point : rig->points())
            if (rig->form->Box(point))
                QVERIFY(!rig->form->Box(point)->property("stale").toBool());
    }

    // A port that failed to open is offered again, preselected; one that only
    // went unanswered is kept. "Byt serieport…" asks without sending.
    void portChoiceAfterFailures()
    {
        QVERIFY(rig->startSimulator({QStringLiteral("--silent")}));
        QStringList preselected;
        QString answer = QStringLiteral("/dev/ttyTorvixMissing0");
        rig->form->ComPort1->PortPrompt = [&](QString &device) {
            preselected << device;
            device = answer;
            return true;
        };
        QTest::mouseClick(rig->form->ui->ButtonUpdateAll, Qt::LeftButton);
        QCOMPARE(rig->shown.size(), 1);
        QCOMPARE(rig->shown.at(0).text, QStringLiteral("ie_BadId - Specified comport doesn't exist.\n") + MissingAdvice);
        answer = rig->sim->devicePath();
        rig->readAll(); // offered again; the silent controller then goes unanswered
        QCOMPARE(preselected, (QStringList{QString(), QStringLiteral("/dev/ttyTorvixMissing0")}));
        QCOMPARE(rig->shown.size(), 2);
        QVERIFY(rig->shown.at(1).text.startsWith(NoContact));
        rig->readAll(); // no contact keeps the port: no question
        QCOMPARE(preselected.size(), 2);

        answer = QStringLiteral("/dev/ttyTorvixOther");
        rig->form->ui->BytSerieport1->trigger();
        QCOMPARE(preselected.last(), rig->sim->devicePath());
        QCOMPARE(rig->form->ComPort1->ComName(), answer);
        QCOMPARE(rig->sim->receivedFrames().size(), 2);
    }

    void cancelInChooser()
    {
        rig->form->ComPort1->PortPrompt = [this](QString &device) {
            rig->preselected << device;
            return false;
        };
        QTest::mouseClick(rig->form->ui->ButtonUpdateAll, Qt::LeftButton);
        QCOMPARE(rig->shown.size(), 1);
        QCOMPARE(rig->shown.at(0).kind, TMessageKind::Error);
        QCOMPARE(rig->shown.at(0).text,
                 QStringLiteral("The ComNumber property of the TApdComPort has not been set.\nIngenting har lästs eller "
                                "skickats. Välj serieporten för att fortsätta: Torvix frågar efter den vid nästa "
                                "kommando, eller välj den med Fil → Byt serieport…"));
        QVERIFY(!rig->form->ui->LedConnected->GetOn());
        QVERIFY(rig->form->ui->ButtonUpdateAll->isEnabled());
        QCOMPARE(rig->form->ui->Label98->text(), QStringLiteral("NoFrame"));
        QTest::mouseClick(rig->form->ui->ButtonUpdateAll, Qt::LeftButton);
        QCOMPARE(rig->preselected.size(), 2);
    }

    void portFailures_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("message");
        // The port layer's own words, then a Swedish line on what to do.
        QTest::newRow("busy") << true
                              << "ie_Open - device already open.\nEtt annat program använder porten. Stäng det "
                                 "programmet, eller välj en annan port med Fil → Byt serieport…";
        QTest::newRow("missing") << false << QStringLiteral("ie_BadId - Specified comport doesn't exist.\n") + MissingAdvice;
    }
    void portFailures()
    {
        QFETCH(bool, busy);
        QFETCH(QString, message);
        QVERIFY(rig->startSimulator());
        TComPort holder;
        if (busy) {
            holder.SetComName(rig->sim->devicePath());
            holder.SetOpen(true);
            QVERIFY(holder.Open());
            rig->form->ComPort1->SetComName(rig->sim->devicePath());
        } else {
            rig->form->ComPort1->SetComName(QStringLiteral("/dev/ttyTorvixMissing0"));
        }
        QTest::mouseClick(rig->form->ui->ButtonUpdateAll, Qt::LeftButton);
        QCOMPARE(rig->shown.size(), 1);
        QCOMPARE(rig->shown.at(0).text, message);
        QVERIFY(!rig->form->ui->LedConnected->GetOn());
        QVERIFY(!rig->form->ComPort1->Open());
        QVERIFY(rig->sim->receivedFrames().isEmpty());
        for (TSmIO *point : rig->points())
            QVERIFY(point->UpdateRequest);
    }

    // Closing the window while a pass waits ends the pass quietly. Only the
    // close can end this wait; it comes once the controller has let the
    // request go unanswered, as the pass's closing flush could otherwise
    // take the request off the line before the controller saw it.
    void closeDuringPass()
    {
        QVERIFY(rig->startSimulator({QStringLiteral("--silent")}));
        rig->form->Visit().SetReplyTimeout(INT_MAX);
        QTimer unanswered;
        connect(&unanswered, &QTimer::timeout, rig->form.get(), [&] {
            if (rig->sim->handledFrames() >= 1) {
                unanswered.stop();
                rig->form->close();
            }
        });
        unanswered.start(10);
        rig->readAll();
        QVERIFY(!rig->form->isVisible());
        QVERIFY(!rig->form->ComPort1->Open());
        QVERIFY(rig->shown.isEmpty());
        QCOMPARE(rig->sim->receivedFrames().size(), 1);
    }

    // The controller going away while the pass waits ends the pass as no contact.
    void hangUpDuringPass()
    {
        QVERIFY(rig->startSimulator({QStringLiteral("--hang-up-after"), QStringLiteral("9"),
                                     QStringLiteral("--reply-delay"), QStringLiteral("50")}));
        QTest::mouseClick(rig->form->ui->ButtonUpdateAll, Qt::LeftButton);
        QCOMPARE(rig->sim->receivedFrames().join(), readFrames(0, 10));
        QCOMPARE(rig->shown.size(), 1);
        QCOMPARE(rig->shown.at(0).text, NoContact + QStringLiteral("\n\nFörbindelsen bröts medan svaret på läsbegäran "
                                                                   "för VTill väntades."));
        const QList<TSmIO *> all = rig->points();
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(all.at(i)->UpdateRequest, i >= 9);
        QVERIFY(!rig->form->ui->LedConnected->GetOn());
        QVERIFY(!rig->form->ComPort1->Open());
        QVERIFY(rig->form->ui->ButtonUpdateAll->isEnabled());
    }

    // ---- Sending a parameter file

    void importFullFile()
    {
        QVERIFY(rig->startSimulator());
        const QString path = rig->writeFile("[Parametrar]\r\nT1=10\r\nT2=2,5\r\nT2B=100\r\nT3=1\r\nT4=5\r\nPeriodtid=2,5\r\n"
                                       "T7=3\r\nT8=4\r\nVMax=73,728\r\nVTill=0\r\nReduceringstid=4294,9\r\n"
                                       "Reduceringsprocent=50\r\nN_FelInnanLarm=3\r\nPulsKvotMax=255\r\n"
                                       "PulsKvotMin=$0A\r\nDriftTid=0\r\nDriftGrans=65535\r\nTempSet=70\r\nPT=3\r\n"
                                       "PN=4\r\nIntegrator=0x78\r\nLarmMask=0x3F\r\nLarmTemp=95\r\nMaxTid=180\r\n");
        QString filterDuringChoice;
        rig->form->OpenDialog1->ExecuteHook = [&](TFileDialog &dialog) {
            filterDuringChoice = dialog.Filter;
            dialog.FileName = path;
            return true;
        };
        // The changes wait while they go out, but "Skicka ändringar" must not
        // start a second pass inside this one.
        bool sendOfferedDuringPass = false;
        connect(&rig->form->Visit(), &TVisit::FrameSent, rig->form.get(), [&](const QByteArray &frame) {
            if (frame.startsWith(" W"))
                sendOfferedDuringPass = sendOfferedDuringPass || rig->form->ui->SkickaAndringar1->isEnabled();
        });
        rig->form->ui->Button1->click();
        QVERIFY2(rig->shown.isEmpty(), rig->shown.isEmpty() ? "" : qPrintable(rig->shown.at(0).text));
        QVERIFY(!sendOfferedDuringPass);
        QCOMPARE(filterDuringChoice, QStringLiteral("Parameterfil(*.Txt)|*.Txt"));
        QCOMPARE(rig->form->OpenDialog1->Filter, QStringLiteral("Hexfiles (*.Hex)|*.Hex"));

        // Every point but the version, in list order, with the file's values.
        const QList<QByteArray> expected{
            " WM0098\r", " WN0026\r", " WQ05F5\r", " WO000F\r", " WP004C\r", " W50026\r", " WS002D\r", " WT003D\r",
            " WR0464\r", " W90000\r", " WK03\r",   " WU0046\r", " W1FF\r",   " W20A\r",   " W3FFFE\r", " W432\r",
            " W70000\r", " W8FFFF\r", " Wb04\r",   " Wc03\r",   " Wd0078\r", " Wg3F\r",   " Wh005F\r", " Wi00B4\r"};
        QCOMPARE(rig->writes(), expected);
        QCOMPARE(rig->form->ui->Edit7->text(), QStringLiteral("9,97"));
        QCOMPARE(rig->form->ui->EditMaxTid->text(), QStringLiteral("180"));
        for (int n = 0; n < 8; ++n)
            QCOMPARE(rig->form->LarmLeds.at(n)->GetOn(), n < 6);
        for (TSmIO *point : rig->points())
            QVERIFY2(!point->WriteRequest, qPrintable(point->Title));
    }

    // Only what the file names is written, after every point was read for
    // the copy that the first write of a run makes; a second import needs
    // none, only the reading that tells it is the same controller.
    void importWritesOnlyNamedKeys_data()
    {
        QTest::addColumn<bool>("readFirst");
        QTest::newRow("never read") << false;
        QTest::newRow("after a read") << true;
    }
    void importWritesOnlyNamedKeys()
    {
        QFETCH(bool, readFirst);
        QVERIFY(rig->startSimulator());
        if (readFirst)
            rig->readAll();
        const int before = rig->sim->receivedFrames().size();
        rig->chooseFile(rig->writeFile("[parametrar]\nt1 = \"10\"\n"));
        rig->form->LaddaParametrar1Click(rig->form->ui->LaddaParametrar1);
        QVERIFY(rig->shown.isEmpty());
        QCOMPARE(rig->writes(), QList<QByteArray>{" WM0098\r"});
        const QList<QByteArray> pass = rig->sim->receivedFrames().mid(before);
        QCOMPARE(pass.size(), PointCount + 1);
        QCOMPARE(pass.mid(0, PointCount).join(), readFrames(0, PointCount));
        for (TSmIO *point : rig->points())
            QVERIFY(!point->UpdateRequest && !point->WriteRequest);

        // The second reads the controller again, to know it is still the one
        // copied, but makes no second copy.
        const qsizetype copies = ListBackups().size();
        rig->chooseFile(rig->writeFile("[Parametrar]\nT1=11\n"));
        rig->form->LaddaParametrar1Click(rig->form->ui->LaddaParametrar1);
        const QList<QByteArray> second = rig->sim->receivedFrames().mid(before + PointCount + 1);
        QCOMPARE(second.size(), PointCount + 1);
        QCOMPARE(second.mid(0, PointCount).join(), readFrames(0, PointCount));
        QCOMPARE(second.at(PointCount), QByteArray(" WM00A7\r"));
        QCOMPARE(ListBackups().size(), copies);
    }

    // A file that cannot be meant as written changes nothing and sends nothing.
    void importRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QStringList>("mentions");
        QTest::newRow("missing file") << QByteArray() << true << QStringList{QStringLiteral("parametrar.Txt")};
        QTest::newRow("two decimal marks") << QByteArray("[Parametrar]\nT1=10\nT2=2.5,0\n") << false
                                           << QStringList{QStringLiteral("T2"), QStringLiteral("2.5,0")};
        QTest::newRow("several bad keys") << QByteArray("[Parametrar]\nT1=5000\nPT=3.5\nLarmMask=256\nTempSet=x\n")
                                          << false
                                          << QStringList{QStringLiteral("T1"), QStringLiteral("PT"),
                                                         QStringLiteral("LarmMask"), QStringLiteral("TempSet")};
    }
    void importRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, missing);
        QFETCH(QStringList, mentions);
        QVERIFY(rig->startSimulator());
        QString path = missing ? rig->dir.filePath(QStringLiteral("parametrar.Txt")) : rig->writeFile(content);
        rig->chooseFile(path);
        rig->form->ui->Button1->click();
        QCOMPARE(rig->shown.size(), 1);
        for (const QString &text : mentions)
            QVERIFY2(rig->shown.at(0).text.contains(text), qPrintable(rig->shown.at(0).text));
        QVERIFY(!rig->shown.at(0).text.startsWith(QStringLiteral("Skapar")));
        QVERIFY(rig->sim->receivedFrames().isEmpty());
        QVERIFY(!rig->form->ComPort1->Open());
        QCOMPARE(rig->preselected.size(), 0);
        QCOMPARE(rig->form->ui->Edit7->text(), QStringLiteral("***"));
        for (TSmIO *point : rig->points()) {
            QVERIFY(!point->WriteRequest);
            QVERIFY(point->UpdateRequest);
        }
        QCOMPARE(rig->form->OpenDialog1->Filter, QStringLiteral("Hexfiles (*.Hex)|*.Hex"));
    }

    void importCancelled()
    {
        QVERIFY(rig->startSimulator());
        rig->form->OpenDialog1->ExecuteHook = [](TFileDialog &) { return false; };
        rig->form->LaddaParametrar1Click(rig->form->ui->LaddaParametrar1);
        QVERIFY(rig->shown.isEmpty());
        QVERIFY(rig->sim->receivedFrames().isEmpty());
        QCOMPARE(rig->preselected.size(), 0);
        QCOMPARE(rig->form->OpenDialog1->Filter, QStringLiteral("Hexfiles (*.Hex)|*.Hex"));
        for (TSmIO *point : rig->points()) {
            QVERIFY(!point->WriteRequest);
            QCOMPARE(point->Value(), 0);
        }
    }

    // The filter comes back when the pass fails with an error too.
    void importFilterRestoredOnError()
    {
        rig->form->ComPort1->PortPrompt = [](QString &) { return false; };
        rig->chooseFile(rig->writeFile("[Parametrar]\nT1=10\n"));
        QTest::mouseClick(rig->form->ui->Button1, Qt::LeftButton);
        QCOMPARE(rig->shown.size(), 1);
        QCOMPARE(rig->shown.at(0).kind, TMessageKind::Error);
        QCOMPARE(rig->form->OpenDialog1->Filter, QStringLiteral("Hexfiles (*.Hex)|*.Hex"));
        QVERIFY(rig->form->ui->Button1->isEnabled());
    }
};

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TApplication::SetTitle(QStringLiteral("Torvix"));
    TestTransfer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transfer.moc"
