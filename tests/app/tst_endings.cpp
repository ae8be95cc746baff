// However a pass ends, the window says what the controller really did: the
// boxes show which values it confirmed, the status bar counts only what it
// answered, the one message names what it did not take, and a saved file
// holds only values it confirmed. Each row is a command sequence against
// the simulator, checked in its frame log.

#include "CompareDialog.h"
#include "FormRig.h"
#include "Led.h"
#include "StatusBarText.h"

#include <QLabel>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Three keys; after a read, T1 and TempSet differ from the controller's.
const QByteArray ThreeKeys = "[Parametrar]\nT1=12\nTempSet=72\nLarmMask=0x3F\n";
const QList<QByteArray> ThreeWrites{" WM00B7\r", " WU0048\r", " Wg3F\r"};

enum State { Plain, Stale, Waiting, Unconfirmed };

} // namespace

Q_DECLARE_METATYPE(State)

class TestEndings : public QObject
{
    Q_OBJECT

private slots:
    // Steps: "read", "import" (ThreeKeys), "cancel" (the next port chooser
    // is cancelled), "forget port" (the chooser will be asked), "stop" (the
    // simulator goes away), "send" (a pass for what is pending).
    void endings_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<QString>("status");      // a pattern; HH:MM stands for the time
        QTest::addColumn<QStringList>("messages"); // a piece of each message box, in order
        QTest::addColumn<QString>("tempSet");     // the box of TempSet: its text ...
        QTest::addColumn<State>("tempSetState");  // ... and how it shows
        QTest::addColumn<QByteArray>("saved");    // the line of TempSet in a saved file; empty: not there

        const QList<QByteArray> none;
        const QString noContact = QStringLiteral("Ingen kontakt med styrsystemet!.");
        const QString noneRead =
            QStringLiteral("^Ingen kontakt med styrsystemet kl. HH:MM; inget läst eller skrivet \\(%1 inte lästa\\).$")
                .arg(PointCount);
        const QString elevenRead = QStringLiteral("^Ingen kontakt med styrsystemet kl. HH:MM; 11 värden lästa från "
                                                  "styrsystemet innan det avbröts \\(%1 inte lästa\\).$")
                                       .arg(PointCount - 11);

        QTest::newRow("complete") << QStringList() << QStringList{"read", "import"} << ThreeWrites
                                  << "^3 värden skrivna till styrsystemet kl. HH:MM.$" << QStringList() << "72"
                                  << Plain << QByteArray("TempSet=72");
        // The controller's set-point 70 stays in the file; the import's 72 is
        // shown as waiting and named, never saved.
        QTest::newRow("controller gone, then import")
            << QStringList() << QStringList{"read", "stop", "import"} << none
            << "^Avbrutet kl. HH:MM: serieporten .* kunde inte öppnas; inget läst eller skrivet \\(3 inte "
               "skickade\\).$"
            << QStringList{"Specified comport doesn't exist", "Parameterfilen är sparad"} << "72" << Waiting
            << QByteArray("TempSet=70");
        QTest::newRow("chooser cancelled after the file")
            << QStringList() << QStringList{"forget port", "cancel", "import"} << none
            << QStringLiteral("^Avbrutet kl. HH:MM: ingen serieport vald; inget läst eller skrivet \\(%1 inte lästa, 3 "
                              "inte skickade\\).$")
                   .arg(PointCount - 3)
            << QStringList{"ComNumber", "Inga värden är lästa"} << "72" << Waiting << QByteArray();
        QTest::newRow("line lost before the writes")
            << QStringList{"--hang-up-after", QString::number(2 * PointCount)} << QStringList{"read", "import"} << QList<QByteArray>{" WM00B7\r"}
            << "^Ingen kontakt med styrsystemet kl. HH:MM; inget läst eller skrivet \\(1 obekräftat, 2 inte "
               "skickade\\).$"
            << QStringList{noContact + "\n\rKontrollera kabeln och att rätt serieport används.\n\nFörbindelsen "
                                       "bröts medan svaret på skrivningen av T1 väntades.\n\nStyrsystemet har inte "
                                       "bekräftat dessa värden:\nT1: skickat 12 s, inget svar kom (värdet kan ha "
                                       "nått styrsystemet)\n\nInget värde hann skrivas innan det avbröts.",
                           "Parameterfilen är sparad"}
            << "72" << Waiting << QByteArray("TempSet=70");
        QTest::newRow("line lost between the writes")
            << QStringList{"--hang-up-after", QString::number(2 * PointCount + 1)} << QStringList{"read", "import"} << ThreeWrites.mid(0, 2)
            << "^Ingen kontakt med styrsystemet kl. HH:MM; 1 värde skrivet till styrsystemet innan det avbröts \\(1 "
               "obekräftat, 1 inte skickat\\).$"
            << QStringList{"skrivningen av Önskad Temp (TempSet) väntades.\n\nStyrsystemet har inte bekräftat "
                           "dessa värden:\nÖnskad Temp (TempSet): skickat 72, inget svar kom (värdet kan ha nått "
                           "styrsystemet)\n\nSkrivna och bekräftade innan det avbröts: T1.",
                           "Parameterfilen är sparad"}
            << "72" << Waiting << QByteArray();
        QTest::newRow("line lost after the writes")
            << QStringList{"--hang-up-after", QString::number(2 * PointCount + 3)} << QStringList{"read", "import", "read"} << ThreeWrites
            << noneRead
            << QStringList{noContact} << "72" << Stale
            << QByteArray("TempSet=72");
        QTest::newRow("write not taken")
            << QStringList{"--read-only", "U"} << QStringList{"read", "import"} << ThreeWrites
            << "^2 värden skrivna till styrsystemet kl. HH:MM \\(1 tog styrsystemet inte emot\\).$"
            << QStringList{"Styrsystemet tog inte emot dessa värden:\nÖnskad Temp (TempSet): skickat 72, "
                           "styrsystemet har 70"}
            << "70" << Plain << QByteArray("TempSet=70");
        // Answered by a carriage return alone: sent once, never again, and
        // not called the controller's.
        QTest::newRow("write answered without its value")
            << QStringList{"--cr-only-write", "U"} << QStringList{"read", "import", "send"} << ThreeWrites
            << "^2 värden skrivna till styrsystemet kl. HH:MM \\(1 obekräftat\\).$"
            << QStringList{"Styrsystemet har inte bekräftat dessa värden:\nÖnskad Temp (TempSet): skickat 72, "
                           "svaret bekräftade inte värdet",
                           "inte lästa från styrsystemet och finns inte med i filen:\nTempSet"}
            << "72" << Unconfirmed << QByteArray();
        QTest::newRow("partial reply")
            << QStringList{"--no-end", "U"} << QStringList{"read"} << none
            << elevenRead
            << QStringList{noContact + "\n\rKontrollera kabeln och att rätt serieport används.\n\nSvaret på "
                                       "läsbegäran för Önskad Temp (TempSet) var \" U0046\" utan radslut inom en "
                                       "sekund.",
                           "DriftGrans, TempSet, PT"}
            << "***" << Plain << QByteArray();
        QTest::newRow("bad hex")
            << QStringList{"--bad-hex", "U"} << QStringList{"read"} << none
            << QStringLiteral("^Fel i svaret från styrsystemet kl. HH:MM; 11 värden lästa från styrsystemet innan det "
                              "avbröts \\(%1 inte lästa\\).$")
                   .arg(PointCount - 11)
            << QStringList{"visar vilket, och vad som bör göras.\n\nSvaret på läsbegäran för Önskad Temp (TempSet) "
                           "var \" U00G1<CR>\".",
                           "DriftGrans, TempSet, PT"}
            << "***" << Plain << QByteArray();
        QTest::newRow("no value after the code")
            << QStringList{"--no-payload", "U"} << QStringList{"read"} << none
            << "^Fel i svaret från styrsystemet kl. HH:MM; 11 värden lästa"
            << QStringList{"'0x' is not a valid integer value.\nSvaret från styrsystemet gick inte att läsa",
                           "DriftGrans, TempSet, PT"}
            << "***" << Plain << QByteArray();
        // A failure after a success: the status bar never keeps the success.
        QTest::newRow("read, then no contact")
            << QStringList{"--stop-after", QString::number(PointCount)} << QStringList{"read", "read"} << none
            << noneRead
            << QStringList{noContact} << "70" << Stale << QByteArray("TempSet=70");
    }
    void endings()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, steps);
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QString, status);
        QFETCH(QStringList, messages);
        QFETCH(QString, tempSet);
        QFETCH(State, tempSetState);
        QFETCH(QByteArray, saved);

        FormRig rig;
        QVERIFY(rig.startSimulator(options));
        TFormMain &form = *rig.form;
        rig.chooseFile(rig.writeFile(ThreeKeys));
        // However long the news, the window keeps its width: the bar cuts
        // the text and its tooltip holds the whole.
        const int width = form.width();
        for (const QString &step : steps) {
            if (step == QLatin1String("read")) {
                QTest::mouseClick(form.ui->ButtonUpdateAll, Qt::LeftButton);
            } else if (step == QLatin1String("import")) {
                QTest::mouseClick(form.ui->Button1, Qt::LeftButton);
            } else if (step == QLatin1String("send")) {
                form.TransferPoints(&form);
            } else if (step == QLatin1String("stop")) {
                rig.sim->stop();
            } else if (step == QLatin1String("forget port")) {
                form.ComPort1->SetComName(QString());
            } else if (step == QLatin1String("cancel")) {
                form.ComPort1->PortPrompt = [](QString &) { return false; };
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
            QCOMPARE(form.width(), width);
            auto *bar = qobject_cast<TElidedLabel *>(form.StatusText);
            QVERIFY(bar);
            QVERIFY(bar->ShownText() == bar->text() || bar->FullToolTip() == bar->text());
        }

        // Saving tells what the controller confirmed, and nothing else.
        const QString path = rig.dir.filePath(QStringLiteral("sparad.Txt"));
        form.SaveDialog1->ExecuteHook = [path](TFileDialog &dialog) {
            dialog.FileName = path;
            return true;
        };
        form.ui->SparaParametrar1->trigger();
        const QByteArray file = FileBytes(path);
        if (saved.isEmpty())
            QVERIFY2(!file.contains("TempSet="), file.constData());
        else
            QVERIFY2(file.contains("\r\n" + saved + "\r\n"), file.constData());

        QList<QByteArray> sent;
        for (const QByteArray &frame : rig.sim->receivedFrames())
            if (frame.startsWith(" W"))
                sent << frame;
        QCOMPARE(sent, writes);

        // The copy made on the way is named after the command's result.
        const QString pattern = QString(status).replace(QStringLiteral("HH:MM"), QStringLiteral("\\d\\d:\\d\\d"));
        const QString result = form.StatusText->text().section(QStringLiteral(" Säkerhetskopia före skrivningen: "), 0, 0);
        QVERIFY2(QRegularExpression(pattern).match(result).hasMatch(), qPrintable(form.StatusText->text()));

        QStringList texts;
        for (const Shown &box : rig.shown)
            texts << box.text;
        QCOMPARE(rig.shown.size(), messages.size());
        for (int i = 0; i < messages.size(); ++i)
            QVERIFY2(texts.at(i).contains(messages.at(i)), qPrintable(texts.at(i)));

        QCOMPARE(form.ui->EditTempSetpoint->text(), tempSet);
        QCOMPARE(State(form.ui->EditTempSetpoint->property("valueState").toInt()), tempSetState);
        // Not confirmed is visible, not only a property.
        if (tempSetState == Waiting || tempSetState == Unconfirmed) {
            QVERIFY(form.ui->EditTempSetpoint->font().italic());
            QVERIFY(!form.ui->EditTempSetpoint->toolTip().isEmpty());
        }
        QVERIFY(!form.ui->LedConnected->GetOn());
        QVERIFY(!form.ComPort1->Open());
    }

    // A change waiting to be sent says so until the controller confirms it:
    // the box, its group and the status bar.
    void waitingChangeIsShown()
    {
        FormRig rig;
        QVERIFY(rig.startSimulator());
        TFormMain &form = *rig.form;
        rig.readAll();
        TSmIO *tempSet = form.Point(QStringLiteral("EETempSet"));
        // What a typed value does: Enter in the box reads it back.
        form.ui->EditTempSetpoint->setText(QStringLiteral("72"));
        form.ui->EditTempSetpoint->setFocus();
        QTest::keyClick(form.ui->EditTempSetpoint, Qt::Key_Enter);
        QVERIFY(tempSet->ChangePending());
        QCOMPARE(tempSet->ChangeSource(), TSmIO::TypedSource());
        QCOMPARE(form.ui->EditTempSetpoint->property("valueState").toInt(), int(Waiting));
        QCOMPARE(form.ui->Reglerparametrar->title(), QStringLiteral("Reglerparametrar *"));
        QVERIFY(form.ui->Reglerparametrar->font().bold());
        QVERIFY(form.PendingText->isVisible());
        QVERIFY2(form.PendingText->text().startsWith(QStringLiteral("1 ändring väntar på att skickas: Fil → Skicka "
                                                                    "ändringar")),
                 qPrintable(form.PendingText->text()));

        form.ui->SkickaAndringar1->trigger();
        QCOMPARE(rig.sim->receivedFrames().mid(2 * qsizetype(PointCount)), (QList<QByteArray>{" WU0048\r", " RU\r"}));
        QVERIFY(rig.shown.isEmpty());
        QCOMPARE(form.ui->EditTempSetpoint->property("valueState").toInt(), int(Plain));
        QVERIFY(!form.ui->EditTempSetpoint->font().italic());
        QCOMPARE(form.ui->Reglerparametrar->title(), QStringLiteral("Reglerparametrar"));
        QVERIFY(!form.PendingText->isVisible());
        QVERIFY(tempSet->FromController());
    }

    // After a read that failed the LEDs keep their colours, and say in their
    // tooltips and their group's title that the mask may be out of date,
    // until a read answers again. A file's mask waiting to be sent is no
    // longer the controller's: its group has the star instead.
    void staleMaskIsTold()
    {
        FormRig rig;
        QVERIFY(rig.startSimulator({QStringLiteral("--stop-after"), QString::number(PointCount)}));
        TFormMain &form = *rig.form;
        rig.readAll();
        QVERIFY(rig.shown.isEmpty());
        const QString title = form.ui->GroupBox9->title();
        QCOMPARE(title, QStringLiteral("Larmhantering"));
        QList<bool> lit;
        QList<TColor> colours;
        for (TLed *led : form.LarmLeds) {
            QCOMPARE(led->toolTip(), QString());
            lit << led->GetOn();
            colours << led->GetOnColor() << led->GetOffColor();
        }

        rig.readAll();
        QCOMPARE(rig.shown.size(), 1);
        QCOMPARE(form.ui->GroupBox9->title(), title + TFormMain::StaleGroupEnding());
        QVERIFY(form.ui->GroupBox9->toolTip().contains(QStringLiteral("larmmasken kan vara inaktuell")));
        QList<bool> litAfter;
        QList<TColor> coloursAfter;
        for (TLed *led : form.LarmLeds) {
            QCOMPARE(led->toolTip(), QStringLiteral("Inte läst vid senaste försöket: larmmasken kan vara inaktuell."));
            litAfter << led->GetOn();
            coloursAfter << led->GetOnColor() << led->GetOffColor();
        }
        QCOMPARE(litAfter, lit);
        QCOMPARE(coloursAfter, colours);

        // A file's mask waits to be sent.
        rig.chooseFile(rig.writeFile("[Parametrar]\nLarmMask=0x0F\n", QStringLiteral("mask.Txt")));
        form.ComPort1->PortPrompt = [](QString &) { return false; };
        form.ComPort1->SetComName(QString());
        QTest::mouseClick(form.ui->Button1, Qt::LeftButton);
        QCOMPARE(form.ui->GroupBox9->title(), title + QStringLiteral(" *"));
        QCOMPARE(form.ui->Led30->toolTip(), QString());

        rig.answer = QStringLiteral("Släng ändringen");
        QVERIFY(rig.startSimulator());
        rig.readAll();
        QCOMPARE(form.ui->GroupBox9->title(), title);
        QCOMPARE(form.ui->GroupBox9->toolTip(), QString());
        for (TLed *led : form.LarmLeds)
            QCOMPARE(led->toolTip(), QString());
    }

    // Throwing a change away shows the controller's value again, or the
    // placeholder where the controller's value was never known.
    void discardShowsTheControllersValue()
    {
        FormRig rig;
        QVERIFY(rig.startSimulator());
        TFormMain &form = *rig.form;
        rig.readAll();
        QTest::mouseClick(form.ui->Led30, Qt::RightButton);
        QVERIFY(!form.ui->Led30->GetOn());
        rig.answer = QStringLiteral("Släng ändringen");
        rig.readAll();
        QCOMPARE(rig.asked.size(), 1);
        // Only the alarm that was clicked, not the ones the mask leaves as they were.
        QVERIFY2(rig.asked.at(0).text.contains(QStringLiteral("Stanna vid larm (LarmMask): Förregling stoppar inte\n")),
                 qPrintable(rig.asked.at(0).text));
        QVERIFY(form.ui->Led30->GetOn());
        QVERIFY(rig.writes().isEmpty());

        // Never read: the box goes back to "***".
        FormRig fresh;
        QVERIFY(fresh.startSimulator());
        fresh.form->ComPort1->PortPrompt = [](QString &) { return false; };
        fresh.chooseFile(fresh.writeFile(ThreeKeys));
        QTest::mouseClick(fresh.form->ui->Button1, Qt::LeftButton);
        QCOMPARE(fresh.form->ui->EditTempSetpoint->text(), QStringLiteral("72"));
        fresh.answer = QStringLiteral("Släng ändringarna");
        fresh.form->close();
        QCOMPARE(fresh.asked.size(), 1);
        QVERIFY(fresh.sim->receivedFrames().isEmpty());
        QCOMPARE(fresh.form->ui->EditTempSetpoint->text(), QStringLiteral("***"));
        QCOMPARE(fresh.form->ui->EditTempSetpoint->property("valueState").toInt(), int(Plain));
    }

    // The LEDs showing a file's mask that never reached the controller are
    // no mask read from it: a click changes nothing.
    void clickOnAMaskNotSent()
    {
        FormRig rig;
        QVERIFY(rig.startSimulator());
        TFormMain &form = *rig.form;
        rig.readAll();
        rig.sim->stop();
        rig.chooseFile(rig.writeFile("[Parametrar]\nLarmMask=0x0F\n", QStringLiteral("mask.Txt")));
        QTest::mouseClick(form.ui->Button1, Qt::LeftButton);
        TSmIO *mask = form.Point(QStringLiteral("LarmMask"));
        QVERIFY(mask->ChangePending());
        QVERIFY(!form.ui->Led35->GetOn());
        QTest::mouseClick(form.ui->Led35, Qt::LeftButton);
        QVERIFY(!form.ui->Led35->GetOn());
        QCOMPARE(mask->Value(), 0x0F);
        QVERIFY2(form.ui->StatusBar1->currentMessage().startsWith(QStringLiteral("Larmmasken från mask.Txt är inte "
                                                                                 "skickad än")),
                 qPrintable(form.ui->StatusBar1->currentMessage()));
    }

    // Every command that would replace the values, and closing, asks first;
    // Avbryt leaves the change waiting and sends nothing.
    void commandsAskFirst_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("read") << "read";
        QTest::newRow("import") << "import";
        QTest::newRow("compare") << "compare";
        QTest::newRow("Avsluta") << "Avsluta";
        QTest::newRow("close box") << "close";
    }
    void commandsAskFirst()
    {
        QFETCH(QString, command);
        FormRig rig;
        QVERIFY(rig.startSimulator());
        TFormMain &form = *rig.form;
        rig.readAll();
        QTest::mouseClick(form.ui->Led37, Qt::LeftButton);
        bool dialogOpened = false;
        rig.chooseFile(rig.writeFile(ThreeKeys));
        form.OpenDialog1->ExecuteHook = [&](TFileDialog &) {
            dialogOpened = true;
            return false;
        };
        rig.answer = QStringLiteral("Avbryt");
        const auto run = [&] {
            if (command == QLatin1String("read"))
                QTest::mouseClick(form.ui->ButtonUpdateAll, Qt::LeftButton);
            else if (command == QLatin1String("import"))
                form.ui->LaddaParametrar1->trigger();
            else if (command == QLatin1String("compare"))
                form.ui->JamforParameterfil1->trigger();
            else if (command == QLatin1String("Avsluta"))
                form.ui->Avsluta1->trigger();
            else
                form.close();
        };
        run();
        QCOMPARE(rig.asked.size(), 1);
        QCOMPARE(rig.asked.at(0).buttons, (QStringList{QStringLiteral("Skicka ändringen"),
                                                       QStringLiteral("Släng ändringen"), QStringLiteral("Avbryt")}));
        QVERIFY(!dialogOpened);
        QVERIFY(form.isVisible());
        QCOMPARE(rig.sim->receivedFrames().size(), PointCount);
        QVERIFY(form.Point(QStringLiteral("LarmMask"))->ChangePending());

        // Sent first, then the command goes on.
        rig.answer = QStringLiteral("Skicka ändringen");
        run();
        QCOMPARE(rig.sim->receivedFrames().mid(2 * qsizetype(PointCount), 2), (QList<QByteArray>{" WgBF\r", " Rg\r"}));
        QVERIFY(!form.Point(QStringLiteral("LarmMask"))->WriteRequest);
        const bool closes = command == QLatin1String("Avsluta") || command == QLatin1String("close");
        QCOMPARE(form.isVisible(), !closes);
        QCOMPARE(dialogOpened, command == QLatin1String("import") || command == QLatin1String("compare"));
    }

    // A send that fails keeps the command from going on: the window stays,
    // and the message says why. The controller out of reach before or
    // after the write, no port chosen, or a write answered with the value
    // sent that the reading after it does not find.
    void failedSendKeepsTheWindow_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("choosePort");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<bool>("stillPending");
        QTest::newRow("no contact") << QStringList{"--stop-after", QString::number(PointCount)} << true
                                    << "Ingen kontakt med styrsystemet" << QList<QByteArray>() << true;
        // The write was taken; the reading after it never came.
        QTest::newRow("no contact after the write")
            << QStringList{"--stop-after", QString::number(2 * PointCount + 1)} << true << "Ingen kontakt med styrsystemet"
            << QList<QByteArray>{" WgBF\r"} << false;
        QTest::newRow("no port chosen") << QStringList() << false << "ComNumber" << QList<QByteArray>() << true;
        QTest::newRow("answered, then not kept")
            << QStringList{"--echo-only", "g"} << true
            << "Styrsystemet tog inte emot dessa värden:\nStanna vid larm (LarmMask)"
            << QList<QByteArray>{" WgBF\r"} << false;
    }
    void failedSendKeepsTheWindow()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, choosePort);
        QFETCH(QString, message);
        QFETCH(QList<QByteArray>, writes);
        QFETCH(bool, stillPending);
        FormRig rig;
        QVERIFY(rig.startSimulator(options));
        TFormMain &form = *rig.form;
        rig.readAll();
        QTest::mouseClick(form.ui->Led37, Qt::LeftButton);
        if (!choosePort) {
            form.ComPort1->SetComName(QString());
            form.ComPort1->PortPrompt = [](QString &) { return false; };
        }
        rig.answer = QStringLiteral("Skicka ändringen");
        form.close();
        QVERIFY(form.isVisible());
        QCOMPARE(rig.writes(), writes);
        QCOMPARE(rig.shown.size(), 1);
        QVERIFY2(rig.shown.at(0).text.contains(message), qPrintable(rig.shown.at(0).text));
        QVERIFY(!form.ui->StatusBar1->currentMessage().contains(QStringLiteral("bekräftade")));
        QCOMPARE(form.Point(QStringLiteral("LarmMask"))->ChangePending(), stillPending);
        rig.answer = QStringLiteral("Släng ändringen");
        form.close();
        QVERIFY(!form.isVisible());
    }

    // A comparison needs the controller's values of now: when the reading
    // before it fails, no comparison is offered.
    void compareNeedsAFreshRead()
    {
        FormRig rig;
        QVERIFY(rig.startSimulator({QStringLiteral("--stop-after"), QString::number(PointCount)}));
        TFormMain &form = *rig.form;
        rig.readAll();
        bool compared = false;
        form.CompareDialogHook = [&compared](TCompareDialog &) {
            compared = true;
            return 0;
        };
        rig.chooseFile(rig.writeFile(ThreeKeys));
        form.ui->JamforParameterfil1->trigger();
        QVERIFY(!compared);
        QCOMPARE(rig.shown.size(), 1);
        QVERIFY2(rig.shown.at(0).text.contains(QStringLiteral("Ingen kontakt med styrsystemet")),
                 qPrintable(rig.shown.at(0).text));
        QVERIFY(rig.writes().isEmpty());
    }

    // A mask the controller confirmed after its send is the controller's:
    // the LEDs take the next click, and the record has it as read.
    void sentMaskIsTheControllers()
    {
        FormRig rig;
        QVERIFY(rig.startSimulator());
        TFormMain &form = *rig.form;
        rig.readAll();
        QTest::mouseClick(form.ui->Led37, Qt::LeftButton);
        form.ui->SkickaAndringar1->trigger();
        QCOMPARE(rig.sim->receivedFrames().mid(2 * qsizetype(PointCount)), (QList<QByteArray>{" WgBF\r", " Rg\r"}));
        TSmIO *mask = form.Point(QStringLiteral("LarmMask"));
        QVERIFY(!mask->UpdateRequest);
        QVERIFY(!mask->ChangePending());
        QVERIFY(!form.ui->Led36->GetOn());
        QTest::mouseClick(form.ui->Led36, Qt::LeftButton);
        QVERIFY(form.ui->Led36->GetOn());
        QVERIFY(mask->ChangePending());
        QCOMPARE(mask->Value(), 0xFF);
    }
};

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TApplication::SetTitle(QStringLiteral("Torvix"));
    TestEndings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_endings.moc"
