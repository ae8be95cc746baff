#include "Application.h"
#include "ComPort.h"
#include "Dialogs.h"
#include "Led.h"
#include "ParamMain.h"
#include "SimulatorProcess.h"
#include "SmIOList.h"
#include "ui_ParamMain.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

struct Shown
{
    TMessageKind kind;
    QString text;
};

const QString NoContact = QStringLiteral("Ingen kontakt med styrsystemet!.\n\rKontrollera kabeln och att rätt serieport används.");

const QByteArray ReadCodes = "MNQOP5STR9KU123478bcdVghi";

} // namespace

// Passes of the real window over a pseudo-terminal against the simulator.
class TestTransfer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TFormMain> form;
    std::unique_ptr<SimulatorProcess> sim;
    QList<Shown> shown;
    int prompts = 0;

    bool startSimulator(const QStringList &options = {})
    {
        sim = std::make_unique<SimulatorProcess>(options);
        if (!sim->start())
            return false;
        const QString device = sim->devicePath();
        form->ComPort1->PortPrompt = [this, device](QString &chosen) {
            ++prompts;
            chosen = device;
            return true;
        };
        return true;
    }

    QList<TSmIO *> points() const
    {
        TThreadList<TSmIO>::Locked items(form->IOList->Items);
        return *items;
    }

    QList<QByteArray> writes()
    {
        QList<QByteArray> result;
        for (const QByteArray &frame : sim->receivedFrames())
            if (frame.startsWith(" W"))
                result << frame;
        return result;
    }

    static QByteArray readFrames(int from, int to)
    {
        QByteArray codes = ReadCodes.mid(from, to - from);
        QByteArray frames;
        for (char code : codes)
            frames += QByteArray(" R") + code + '\r';
        return frames;
    }

    QString writeFile(QTemporaryDir &dir, const QByteArray &content)
    {
        const QString path = dir.filePath(QStringLiteral("parametrar.Txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(content);
        return path;
    }

    void chooseFile(const QString &path)
    {
        form->OpenDialog1->ExecuteHook = [path](TFileDialog &dialog) {
            dialog.FileName = path;
            return true;
        };
    }

    void readAll()
    {
        form->ButtonUpdateAllClick(form->ui->ButtonUpdateAll);
    }

private slots:
    void init()
    {
        // Every handler must catch at its edge; the last resort warns when one did not.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("crossed Qt's event handling")));
        shown.clear();
        prompts = 0;
        QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
        SetMessageSink([this](TMessageKind kind, const QString &text) { shown.append({kind, text}); });
        form = std::make_unique<TFormMain>();
        form->show();
    }
    void cleanup()
    {
        form.reset();
        sim.reset();
        SetMessageSink(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    void fullRead()
    {
        QVERIFY(startSimulator());
        form->activateWindow();
        form->ui->ButtonUpdateAll->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form->ui->ButtonUpdateAll);
        bool litDuringPass = false;
        bool commandsDisabled = false;
        QTimer::singleShot(0, this, [&] {
            litDuringPass = form->ui->LedConnected->GetOn();
            commandsDisabled = !form->ui->ButtonUpdateAll->isEnabled() && !form->ui->Button1->isEnabled()
                               && !form->ui->LaddaParametrar1->isEnabled();
        });
        QTest::mouseClick(form->ui->ButtonUpdateAll, Qt::LeftButton);

        QVERIFY(shown.isEmpty());
        QCOMPARE(sim->receivedFrames().join(), readFrames(0, 25));
        // The focus did not slip into a value box while the buttons were off.
        QCOMPARE(QApplication::focusWidget(), form->ui->ButtonUpdateAll);
        for (TSmIO *point : points())
            QVERIFY2(!point->UpdateRequest, qPrintable(point->Title));
        QVERIFY(litDuringPass);
        QVERIFY(commandsDisabled);
        QVERIFY(form->ui->ButtonUpdateAll->isEnabled());
        QVERIFY(form->ui->LaddaParametrar1->isEnabled());
        QVERIFY(!form->ui->LedConnected->GetOn());
        QVERIFY(!form->ComPort1->Open());
        QCOMPARE(form->ui->Label98->text(), QStringLiteral(" Ri\r"));
        QCOMPARE(prompts, 1);

        // Times in seconds with the locale's separator, the rest raw.
        QCOMPARE(form->ui->Edit7->text(), QStringLiteral("9,97")); // 152 units
        QCOMPARE(form->ui->EditTempSetpoint->text(), QStringLiteral("70"));
        QCOMPARE(form->ui->EditVersion->text(), QStringLiteral("Kalo40-v2.3"));
        QCOMPARE(form->Point(QStringLiteral("LarmMask"))->Value(), 0x3F);
        QVERIFY(form->ui->Led35->GetOn());
        QVERIFY(!form->ui->Led36->GetOn());
        // Values read from the controller are never sent back.
        for (TSmIO *point : points())
            QVERIFY(!point->WriteRequest);

        // The chosen port holds for the run.
        readAll();
        QCOMPARE(prompts, 1);
        QCOMPARE(sim->receivedFrames().size(), 50);
    }

    void rawThirtyShowsSeconds()
    {
        QVERIFY(startSimulator({QStringLiteral("--value"), QStringLiteral("M=001E")}));
        readAll();
        QCOMPARE(form->ui->Edit7->text(), QStringLiteral("1,97"));
    }

    // A silent controller costs one frame, one message and no flag.
    void silentController()
    {
        QVERIFY(startSimulator({QStringLiteral("--silent")}));
        readAll();
        QCOMPARE(sim->receivedFrames(), QList<QByteArray>{" RM\r"});
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).text, NoContact);
        QCOMPARE(shown.at(0).kind, TMessageKind::Information);
        for (TSmIO *point : points())
            QVERIFY(point->UpdateRequest);
        QVERIFY(!form->ui->LedConnected->GetOn());
        QVERIFY(!form->ComPort1->Open());
        QVERIFY(form->ui->ButtonUpdateAll->isEnabled());
    }

    void controllerStopsAtTenthPoint()
    {
        QVERIFY(startSimulator({QStringLiteral("--stop-after"), QStringLiteral("9")}));
        readAll();
        QCOMPARE(sim->receivedFrames().join(), readFrames(0, 10));
        const QList<TSmIO *> all = points();
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(all.at(i)->UpdateRequest, i >= 9);
        QCOMPARE(form->ui->Edit16->text(), QStringLiteral("300,03")); // VMax, the ninth
        QCOMPARE(form->ui->Edit17->text(), QStringLiteral("***"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).text, NoContact);
    }

    void carriageReturnAloneIsAnAnswer()
    {
        QVERIFY(startSimulator({QStringLiteral("--cr-only"), QStringLiteral("M")}));
        readAll();
        QVERIFY(shown.isEmpty());
        TSmIO *t1 = form->Point(QStringLiteral("T1"));
        QVERIFY(!t1->UpdateRequest);
        QCOMPARE(t1->Value(), 0);
        QCOMPARE(form->ui->Edit7->text(), QStringLiteral("***"));
        QCOMPARE(sim->receivedFrames().size(), 25);
    }

    // A reply that cannot be converted ends the pass cleanly, then shows the error.
    void conversionError()
    {
        QVERIFY(startSimulator({QStringLiteral("--bad-hex"), QStringLiteral("Q")}));
        QTest::mouseClick(form->ui->ButtonUpdateAll, Qt::LeftButton);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).kind, TMessageKind::Error);
        QVERIFY2(shown.at(0).text.endsWith(QStringLiteral("is not a valid integer value.")), qPrintable(shown.at(0).text));
        QVERIFY(!form->ui->LedConnected->GetOn());
        QVERIFY(!form->ComPort1->Open());
        QVERIFY(form->ui->ButtonUpdateAll->isEnabled());
        const QList<TSmIO *> all = points();
        QVERIFY(!all.at(1)->UpdateRequest);
        QVERIFY(all.at(2)->UpdateRequest); // T2B, being served
        QVERIFY(all.at(24)->UpdateRequest);
        // The list is free again: another thread can lock it.
        bool locked = false;
        std::thread other([&] {
            locked = form->IOList->Items.LockList().size() == 25;
            form->IOList->Items.UnlockList();
        });
        other.join();
        QVERIFY(locked);
        // And the next pass starts from scratch.
        sim.reset();
        QVERIFY(startSimulator());
        form->ComPort1->SetComName(sim->devicePath());
        readAll();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(sim->receivedFrames().size(), 25);
    }

    // An alarm-mask click is not sent by a pass that reads the mask back.
    void clickThenRead()
    {
        QVERIFY(startSimulator());
        QTest::mouseClick(form->ui->Led37, Qt::LeftButton);
        TSmIO *mask = form->Point(QStringLiteral("LarmMask"));
        QCOMPARE(mask->WriteMsg, QByteArray(" Wg80\r"));
        readAll();
        QVERIFY(writes().isEmpty());
        QVERIFY(mask->WriteRequest);
        QCOMPARE(mask->Value(), 0x3F);
        QVERIFY(!form->ui->Led37->GetOn());
        QVERIFY(form->ui->Led30->GetOn());
    }

    // Only the latest value of a point goes out, in a pass that does not read it.
    void latestChangeWins()
    {
        QVERIFY(startSimulator());
        readAll();
        QTest::mouseClick(form->ui->Led37, Qt::LeftButton);
        QTest::mouseClick(form->ui->Led30, Qt::RightButton);
        form->TransferPoints(form.get());
        QCOMPARE(writes(), QList<QByteArray>{" WgBE\r"});
        QVERIFY(!form->Point(QStringLiteral("LarmMask"))->WriteRequest);
        QVERIFY(shown.isEmpty());
    }

    // Replies that arrive slowly or after line noise are still taken.
    void awkwardReplies_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("byte by byte") << QStringList{QStringLiteral("--byte-delay"), QStringLiteral("40")};
        QTest::newRow("noise first") << QStringList{QStringLiteral("--noise")};
    }
    void awkwardReplies()
    {
        QFETCH(QStringList, options);
        QVERIFY(startSimulator(options));
        int repaints = 0;
        TLed *led = form->ui->LedConnected;
        const int before = led->PaintCount();
        // The window keeps painting while the pass waits.
        QTimer::singleShot(0, this, [&] {
            led->update();
            repaints = -1;
        });
        const QByteArray codes("MK");
        for (TSmIO *point : points())
            point->UpdateRequest = codes.contains(point->MsgCode);
        form->TransferPoints(form.get());
        QVERIFY(shown.isEmpty());
        QCOMPARE(form->ui->Edit7->text(), QStringLiteral("9,97"));
        QCOMPARE(form->ui->EditFelInnanLarm->text(), QStringLiteral("3"));
        QCOMPARE(repaints, -1);
        QVERIFY(led->PaintCount() > before);
    }

    void cancelInChooser()
    {
        form->ComPort1->PortPrompt = [this](QString &) {
            ++prompts;
            return false;
        };
        QTest::mouseClick(form->ui->ButtonUpdateAll, Qt::LeftButton);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).kind, TMessageKind::Error);
        QCOMPARE(shown.at(0).text, QStringLiteral("The ComNumber property of the TApdComPort has not been set."));
        QVERIFY(!form->ui->LedConnected->GetOn());
        QVERIFY(form->ui->ButtonUpdateAll->isEnabled());
        QCOMPARE(form->ui->Label98->text(), QStringLiteral("NoFrame"));
        QTest::mouseClick(form->ui->ButtonUpdateAll, Qt::LeftButton);
        QCOMPARE(prompts, 2);
    }

    void portFailures_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("message");
        QTest::newRow("busy") << true << "ie_Open - device already open.";
        QTest::newRow("missing") << false << "ie_BadId - Specified comport doesn't exist.";
    }
    void portFailures()
    {
        QFETCH(bool, busy);
        QFETCH(QString, message);
        QVERIFY(startSimulator());
        TComPort holder;
        if (busy) {
            holder.SetComName(sim->devicePath());
            holder.SetOpen(true);
            QVERIFY(holder.Open());
            form->ComPort1->SetComName(sim->devicePath());
        } else {
            form->ComPort1->SetComName(QStringLiteral("/dev/ttyTorvixMissing0"));
        }
        QTest::mouseClick(form->ui->ButtonUpdateAll, Qt::LeftButton);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).text, message);
        QVERIFY(!form->ui->LedConnected->GetOn());
        QVERIFY(!form->ComPort1->Open());
        QVERIFY(sim->receivedFrames().isEmpty());
        for (TSmIO *point : points())
            QVERIFY(point->UpdateRequest);
    }

    // Closing the window while a pass waits ends the pass quietly.
    void closeDuringPass()
    {
        QVERIFY(startSimulator({QStringLiteral("--silent")}));
        QTimer::singleShot(50, form.get(), [this] { form->close(); });
        readAll();
        QVERIFY(!form->isVisible());
        QVERIFY(!form->ComPort1->Open());
        QVERIFY(shown.isEmpty());
        QCOMPARE(sim->receivedFrames().size(), 1);
    }

    // ---- Sending a parameter file

    void importFullFile()
    {
        QVERIFY(startSimulator());
        QTemporaryDir dir;
        const QString path = writeFile(dir,
                                       "[Parametrar]\r\nT1=10\r\nT2=2,5\r\nT2B=100\r\nT3=1\r\nT4=5\r\nPeriodtid=2,5\r\n"
                                       "T7=3\r\nT8=4\r\nVMax=73,728\r\nVTill=0\r\nReduceringstid=4294,9\r\n"
                                       "Reduceringsprocent=50\r\nN_FelInnanLarm=3\r\nPulsKvotMax=255\r\n"
                                       "PulsKvotMin=$0A\r\nDriftTid=\r\nDriftGrans=65535\r\nTempSet=70\r\nPT=3\r\n"
                                       "PN=4\r\nIntegrator=0x78\r\nLarmMask=0x3F\r\nLarmTemp=95\r\nMaxTid=\r\n");
        QString filterDuringChoice;
        form->OpenDialog1->ExecuteHook = [&](TFileDialog &dialog) {
            filterDuringChoice = dialog.Filter;
            dialog.FileName = path;
            return true;
        };
        form->ui->Button1->click();
        QVERIFY2(shown.isEmpty(), shown.isEmpty() ? "" : qPrintable(shown.at(0).text));
        QCOMPARE(filterDuringChoice, QStringLiteral("Parameterfil(*.Txt)|*.Txt"));
        QCOMPARE(form->OpenDialog1->Filter, QStringLiteral("Hexfiles (*.Hex)|*.Hex"));

        // Every point but the version, in list order, with the file's values.
        const QList<QByteArray> expected{
            " WM0098\r", " WN0026\r", " WQ05F5\r", " WO000F\r", " WP004C\r", " W50026\r", " WS002D\r", " WT003D\r",
            " WR0464\r", " W90000\r", " WK03\r",   " WU0046\r", " W1FF\r",   " W20A\r",   " W3FFFE\r", " W432\r",
            " W70000\r", " W8FFFF\r", " Wb04\r",   " Wc03\r",   " Wd0078\r", " Wg3F\r",   " Wh005F\r", " Wi00B4\r"};
        QCOMPARE(writes(), expected);
        QCOMPARE(form->ui->Edit7->text(), QStringLiteral("9,97"));
        QCOMPARE(form->ui->EditMaxTid->text(), QStringLiteral("180"));
        for (int n = 0; n < 8; ++n)
            QCOMPARE(form->LarmBits.at(n)->LedControl->GetOn(), n < 6);
        for (TSmIO *point : points())
            QVERIFY2(!point->WriteRequest, qPrintable(point->Title));
    }

    // A value nobody knows is not written: neither in the file nor ever read.
    void importWritesOnlyKnownValues_data()
    {
        QTest::addColumn<bool>("readFirst");
        QTest::addColumn<int>("writeCount");
        QTest::newRow("never read") << false << 1;
        QTest::newRow("after a read") << true << 24;
    }
    void importWritesOnlyKnownValues()
    {
        QFETCH(bool, readFirst);
        QFETCH(int, writeCount);
        QVERIFY(startSimulator());
        if (readFirst)
            readAll();
        QTemporaryDir dir;
        chooseFile(writeFile(dir, "[parametrar]\nt1 = \"10\"\n"));
        form->LaddaParametrar1Click(form->ui->LaddaParametrar1);
        QVERIFY(shown.isEmpty());
        const QList<QByteArray> sent = writes();
        QCOMPARE(sent.size(), writeCount);
        QCOMPARE(sent.first(), QByteArray(" WM0098\r"));
        if (readFirst)
            QVERIFY(sent.contains(" WU0046\r")); // the controller's own value back
    }

    // A file that cannot be meant as written changes nothing and sends nothing.
    void importRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QStringList>("mentions");
        QTest::newRow("missing file") << QByteArray() << true << QStringList{QStringLiteral("parametrar.Txt")};
        QTest::newRow("point as separator") << QByteArray("[Parametrar]\nT1=10\nT2=2.5\n") << false
                                            << QStringList{QStringLiteral("T2"), QStringLiteral("2.5")};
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
        QVERIFY(startSimulator());
        QTemporaryDir dir;
        QString path = missing ? dir.filePath(QStringLiteral("parametrar.Txt")) : writeFile(dir, content);
        chooseFile(path);
        form->ui->Button1->click();
        QCOMPARE(shown.size(), 1);
        for (const QString &text : mentions)
            QVERIFY2(shown.at(0).text.contains(text), qPrintable(shown.at(0).text));
        QVERIFY(!shown.at(0).text.startsWith(QStringLiteral("Skapar")));
        QVERIFY(sim->receivedFrames().isEmpty());
        QVERIFY(!form->ComPort1->Open());
        QCOMPARE(prompts, 0);
        QCOMPARE(form->ui->Edit7->text(), QStringLiteral("***"));
        for (TSmIO *point : points()) {
            QVERIFY(!point->WriteRequest);
            QVERIFY(point->UpdateRequest);
        }
        QCOMPARE(form->OpenDialog1->Filter, QStringLiteral("Hexfiles (*.Hex)|*.Hex"));
    }

    void importCancelled()
    {
        QVERIFY(startSimulator());
        form->OpenDialog1->ExecuteHook = [](TFileDialog &) { return false; };
        form->LaddaParametrar1Click(form->ui->LaddaParametrar1);
        QVERIFY(shown.isEmpty());
        QVERIFY(sim->receivedFrames().isEmpty());
        QCOMPARE(prompts, 0);
        QCOMPARE(form->OpenDialog1->Filter, QStringLiteral("Hexfiles (*.Hex)|*.Hex"));
        for (TSmIO *point : points()) {
            QVERIFY(!point->WriteRequest);
            QCOMPARE(point->Value(), 0);
        }
    }

    // The filter comes back when the pass fails with an error too.
    void importFilterRestoredOnError()
    {
        form->ComPort1->PortPrompt = [](QString &) { return false; };
        QTemporaryDir dir;
        chooseFile(writeFile(dir, "[Parametrar]\nT1=10\n"));
        QTest::mouseClick(form->ui->Button1, Qt::LeftButton);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).kind, TMessageKind::Error);
        QCOMPARE(form->OpenDialog1->Filter, QStringLiteral("Hexfiles (*.Hex)|*.Hex"));
        QVERIFY(form->ui->Button1->isEnabled());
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
