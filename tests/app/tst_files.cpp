// Parameter files as installers bring them (typed by hand, made on another
// computer) through the window's import and compare, against the simulator;
// and the window's commands from the keyboard.

#include "FormRig.h"

#include "Backups.h"
#include "CompareDialog.h"
#include "Store.h"
#include "ParameterEditor.h"
#include "ServiceRecordDialog.h"
#include "TrafficLog.h"

#include <QLabel>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QTableWidget>
#include <QtTest>

class TestFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<FormRig> rig;

    // The frames the simulator received since the given count.
    QList<QByteArray> framesSince(qsizetype before) const { return rig->sim->receivedFrames().mid(before); }

private slots:
    void init() { rig = std::make_unique<FormRig>(); }
    void cleanup() { rig.reset(); }

    // What reaches the controller from each file, after a read, and what
    // the window says or asks first.
    void importTable_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("answer"); // to the question about unknown keys; -1: none is asked
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<QStringList>("says"); // in the question or the message
        const QString sv = QStringLiteral("sv_SE");
        const QString en = QStringLiteral("en_US");
        const QByteArray misspelt = "[Parametrar]\nT7=240\nTempSett=80\nLarmTmp=85\n";
        const QStringList named{QStringLiteral("TempSett \u2013 menade du TempSet?"),
                                QStringLiteral("LarmTmp \u2013 menade du LarmTemp?")};
        QTest::newRow("unknown keys, the known one sent") << sv << misspelt << 0 << QList<QByteArray>{" WS0E4E\r"}
                                                          << named + QStringList{"Vill du skicka filens kända värde ändå?"};
        QTest::newRow("unknown keys, the default answer sends nothing")
            << sv << misspelt << 1 << QList<QByteArray>() << named;
        QTest::newRow("a near miss alone") << sv << QByteArray("[Parametrar]\nTempSett=80\n") << -1
                                           << QList<QByteArray>()
                                           << QStringList{"Inga parametrar hittades", named.at(0)};
        QTest::newRow("a key twice, same value") << sv << QByteArray("[Parametrar]\nTempSet=72\ntempset = 72\n") << -1
                                                 << QList<QByteArray>{" WU0048\r"} << QStringList();
        QTest::newRow("a key twice, different values")
            << sv << QByteArray("[Parametrar]\nTempSet=72\nT1=10\nTempSet=73\n") << -1 << QList<QByteArray>()
            << QStringList{"TempSet = \"72\" och \"73\""};
        for (const QString &locale : {sv, en}) {
            const QString where = locale == sv ? QStringLiteral("Swedish") : QStringLiteral("English");
            QTest::addRow("comma, %s", qPrintable(where))
                << locale << QByteArray("[Parametrar]\nPeriodtid=2,5\nT1=10\n") << -1
                << QList<QByteArray>{" WM0098\r", " W50026\r"} << QStringList();
            QTest::addRow("point, %s", qPrintable(where))
                << locale << QByteArray("[Parametrar]\nPeriodtid=2.5\nT1=10.0\n") << -1
                << QList<QByteArray>{" WM0098\r", " W50026\r"} << QStringList();
            QTest::addRow("grouped digits, %s", qPrintable(where))
                << locale << QByteArray("[Parametrar]\nPeriodtid=1.234,5\nT1=10\n") << -1 << QList<QByteArray>()
                << QStringList{"Periodtid = \"1.234,5\"", "tusentalsavgränsare"};
        }
    }
    void importTable()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, file);
        QFETCH(int, answer);
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QStringList, says);
        QVERIFY(rig->startSimulator());
        rig->readAll();
        const qsizetype before = rig->sim->receivedFrames().size();
        QLocale::setDefault(QLocale(locale));
        rig->answerIndex = answer;
        rig->chooseFile(rig->writeFile(file));
        rig->form->ui->Button1->click();

        QCOMPARE(rig->asked.size(), answer < 0 ? 0 : 1);
        QStringList texts = rig->askedTexts();
        for (const Shown &message : rig->shown)
            texts.append(message.text);
        const QString all = texts.join(u'\n');
        for (const QString &piece : says)
            QVERIFY2(all.contains(piece), qPrintable(all));
        // Nothing at all goes out unless something is to be written.
        QCOMPARE(framesSince(before).isEmpty(), writes.isEmpty());
        QList<QByteArray> written;
        for (const QByteArray &frame : framesSince(before))
            if (frame.startsWith(" W"))
                written.append(frame);
        QCOMPARE(written, writes);
        QCOMPARE(rig->shown.isEmpty(), !writes.isEmpty() || answer >= 0);
        // The status bar tells this command's result, not the reading's before it.
        const QString status = rig->form->StatusText->text();
        if (writes.isEmpty())
            QVERIFY2(QRegularExpression(QStringLiteral("^Inget skickat kl\\. \\d\\d:\\d\\d: filen parametrar\\.Txt "
                                                       "(har nycklar som Torvix inte känner till|godtogs inte)\\.$"))
                         .match(status)
                         .hasMatch(),
                     qPrintable(status));
        else
            QVERIFY2(status.contains(QStringLiteral(" skrivet till styrsystemet")) || status.contains(QStringLiteral(" skrivna till")),
                     qPrintable(status));
    }

    // The compare command asks the same, in its own words; its default
    // reads nothing.
    void compareAsksAboutUnknownKeys_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("compare the known keys") << 0;
        QTest::newRow("cancel") << 1;
    }
    void compareAsksAboutUnknownKeys()
    {
        QFETCH(int, answer);
        QVERIFY(rig->startSimulator());
        rig->answerIndex = answer;
        rig->chooseFile(rig->writeFile("[Parametrar]\nTempSet=72\nEEMaxtid=200\n"));
        int rows = -1;
        rig->form->CompareDialogHook = [&rows](TCompareDialog &dialog) {
            rows = dialog.Table()->rowCount();
            return 0;
        };
        rig->form->ui->JamforParameterfil1->trigger();
        QCOMPARE(rig->asked.size(), 1);
        QVERIFY2(rig->asked.at(0).text.contains(QStringLiteral("EEMaxtid \u2013 menade du MaxTid?")), qPrintable(rig->asked.at(0).text));
        QVERIFY(rig->asked.at(0).text.endsWith(QStringLiteral("Vill du jämföra styrsystemet med filens kända värde ändå?")));
        QCOMPARE(rig->sim->receivedFrames().size(), answer == 0 ? PointCount : 0);
        QCOMPARE(rows > 0, answer == 0);
        QVERIFY(rig->writes().isEmpty());
    }

    // The two main commands and "Skicka ändringar" by their keys, and a menu
    // item by its letter.
    void keyboardPaths()
    {
        QVERIFY(rig->startSimulator());
        TFormMain *form = rig->form.get();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));

        QTest::keyClick(form, Qt::Key_F5);
        QCOMPARE(rig->sim->receivedFrames().size(), PointCount);
        QCOMPARE(form->ui->EditTempSetpoint->text(), QStringLiteral("70"));

        rig->chooseFile(rig->writeFile("[Parametrar]\nTempSet=71\n"));
        QTest::keyClick(form, Qt::Key_F6);
        QCOMPARE(rig->writes(), QList<QByteArray>{" WU0047\r"});

        // Without a change waiting, the key does nothing.
        qsizetype before = rig->sim->receivedFrames().size();
        QTest::keyClick(form, Qt::Key_F7);
        QCOMPARE(rig->sim->receivedFrames().size(), before);
        QTest::mouseClick(form->ui->Led36, Qt::LeftButton);
        QTest::keyClick(form, Qt::Key_F7);
        QCOMPARE(rig->writes().size(), 2);
        QVERIFY(rig->writes().constLast().startsWith(" Wg"));

        // Alt+F, then U: the service record, and no other dialog.
        int records = 0;
        form->RecordDialogHook = [&records](TServiceRecordDialog &) {
            ++records;
            return int(TServiceRecordDialog::Cancelled);
        };
        QTest::keyClick(form, Qt::Key_F, Qt::AltModifier);
        QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu, form->ui->Fil1);
        QTest::keyClick(menu, Qt::Key_U);
        QCOMPARE(records, 1);
        QVERIFY(!QApplication::activePopupWidget());
    }

    // A command that sends opens its file dialog with no file named, in the
    // folder last used, whatever a dialog chose before: F6 and Enter never
    // send a file again unasked. Comparing may offer the last file taken,
    // never one that was refused.
    void sendingStartsWithNoFileNamed()
    {
        QVERIFY(rig->startSimulator());
        TFormMain *form = rig->form.get();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        rig->readAll();
        const QString taken = rig->writeFile("[Parametrar]\nTempSet=71\n", QStringLiteral("tagen.Txt"));
        const QString refused = rig->writeFile("[Parametrar]\nTempSet=\n", QStringLiteral("vägrad.Txt"));
        // The dialog as the user answers it: a file chosen, or Enter on
        // whatever stands in its field.
        QStringList choices;
        QStringList offered;
        QStringList folders;
        form->OpenDialog1->ExecuteHook = [&](TFileDialog &dialog) {
            offered << dialog.FileName;
            folders << dialog.StartFolder();
            const QString choice = choices.isEmpty() ? QString() : choices.takeFirst();
            if (!choice.isEmpty())
                dialog.FileName = choice;
            return !dialog.FileName.isEmpty();
        };
        form->CompareDialogHook = [](TCompareDialog &) { return 0; };
        const auto send = [form] { QTest::keyClick(form, Qt::Key_F6); };
        const auto compare = [form] { form->ui->JamforParameterfil1->trigger(); };

        choices = QStringList{taken, QString(), taken, QString(), refused, QString(), QString()};
        compare();
        send();
        QVERIFY(rig->writes().isEmpty());
        send();
        QCOMPARE(rig->writes(), QList<QByteArray>{" WU0047\r"});
        compare();
        compare();
        compare();
        send();
        QCOMPARE(offered, (QStringList{QString(), QString(), QString(), taken, taken, QString(), QString()}));
        // Each dialog after the first opens where the last one chose.
        QCOMPARE(folders.mid(1), QStringList(offered.size() - 1, QFileInfo(taken).absolutePath()));
        // One write, from the one file chosen to send; no question on the way.
        QCOMPARE(rig->writes(), QList<QByteArray>{" WU0047\r"});
        QVERIFY(rig->asked.isEmpty());
        QCOMPARE(rig->shown.size(), 1); // the refused file's message
    }

    // The keys are named where the commands are: in the buttons' tooltips,
    // beside the menu items, and in those items' tooltips. Captions stay.
    void keysShown()
    {
        const Ui::FormMain &ui = *rig->form->ui;
        QCOMPARE(ui.ButtonUpdateAll->text(), QStringLiteral("Styrsystem ==> Formulär"));
        QCOMPARE(ui.Button1->text(), QStringLiteral("ParameterFil ==>Styrsystem"));
        QCOMPARE(ui.LasStyrsystem1->shortcut(), QKeySequence(Qt::Key_F5));
        QCOMPARE(ui.LaddaParametrar1->shortcut(), QKeySequence(Qt::Key_F6));
        QCOMPARE(ui.SkickaAndringar1->shortcut(), QKeySequence(Qt::Key_F7));
        QVERIFY(ui.ButtonUpdateAll->toolTip().endsWith(QStringLiteral(" (F5)")));
        QVERIFY(ui.Button1->toolTip().endsWith(QStringLiteral(" (F6)")));
        QCOMPARE(ui.LasStyrsystem1->toolTip(), ui.ButtonUpdateAll->toolTip());
        QCOMPARE(ui.LaddaParametrar1->toolTip(), ui.Button1->toolTip());
        QVERIFY(ui.SkickaAndringar1->toolTip().endsWith(QStringLiteral(" (F7)")));
        QVERIFY(ui.Fil1->toolTipsVisible());

        // Every item of the menu has a letter of its own.
        QStringList letters;
        for (const QAction *action : ui.Fil1->actions()) {
            if (action->isSeparator())
                continue;
            const QString letter = QKeySequence::mnemonic(action->text()).toString().toCaseFolded();
            QVERIFY2(!letter.isEmpty(), qPrintable(action->text()));
            QVERIFY2(!letters.contains(letter), qPrintable(action->text()));
            letters.append(letter);
        }
    }

    // The editor opened from the menu, shown; null when none opened.
    TParameterEditor *openEditor(QAction *item)
    {
        TParameterEditor *opened = nullptr;
        rig->form->EditorHook = [&opened](TParameterEditor &editor) {
            opened = &editor;
            editor.show();
        };
        item->trigger();
        return opened;
    }

    // Types into a box as a user does: all of it replaced.
    static void type(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    // What the import makes of the editor's file, key by key.
    static QHash<QString, qint32> imported(const TParameterEditor &editor)
    {
        QHash<QString, qint32> values;
        for (const TParameterValue &value : CheckParameterText(QStringLiteral("x.Txt"), editor.Bytes()).Values)
            values.insert(value.Key, value.Value);
        return values;
    }

    // A value typed into the editor: refused as it is typed, in the import's
    // own words, or what the import will read from the saved file.
    void editorTypedValues_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed"); // empty: typed, then cleared
        QTest::addColumn<int>("raw");       // -1: refused; -2: not in the file
        QTest::addColumn<QString>("says");  // the refusal, or what the controller stores
        const QString sv = QStringLiteral("sv_SE");
        const QString en = QStringLiteral("en_US");
        const QString timeRange = QStringLiteral("T1 = \"%1\": måste vara ett tal i sekunder mellan 0 och 4294,9");
        QTest::newRow("the shortest time") << sv << "T1" << "0" << 0 << "0 s";
        QTest::newRow("the longest time") << sv << "T1" << "4294,9" << 65534 << QStringLiteral("4294,9 \u2192 4294,84 s");
        QTest::newRow("a time too long") << sv << "T1" << "4295" << -1 << timeRange.arg(QStringLiteral("4295"));
        QTest::newRow("a negative time") << sv << "T1" << "-1" << -1 << timeRange.arg(QStringLiteral("-1"));
        QTest::newRow("one step") << sv << "T1" << "0,065536" << 1 << QStringLiteral("0,065536 \u2192 0,07 s");
        QTest::newRow("just under one step") << sv << "T1" << "0,065535" << 0 << QStringLiteral("0,065535 \u2192 0 s");
        QTest::newRow("cut to the step") << sv << "T1" << "30" << 457 << QStringLiteral("30 \u2192 29,95 s");
        QTest::newRow("a point on a Swedish computer") << sv << "Periodtid" << "2.5" << 38 << "2,5 s";
        QTest::newRow("a comma on an English one") << en << "Periodtid" << "2,5" << 38 << "2.5 s";
        QTest::newRow("grouped digits") << sv << "T1" << "1 234" << -1 << "tusentalsavgränsare";
        QTest::newRow("the largest byte") << sv << "PT" << "255" << 255 << "255";
        QTest::newRow("a byte too large") << sv << "PT" << "256" << -1
                                          << "PT = \"256\": måste vara ett heltal mellan 0 och 255";
        QTest::newRow("the largest word") << sv << "TempSet" << "65535" << 65535 << "65535";
        QTest::newRow("a word too large") << sv << "TempSet" << "65536" << -1
                                          << "TempSet = \"65536\": måste vara ett heltal mellan 0 och 65535";
        QTest::newRow("a decimal in an integer") << sv << "TempSet" << "70,5" << -1 << "TempSet = \"70,5\"";
        QTest::newRow("hexadecimal") << sv << "LarmMask" << "$3F" << 63 << "63";
        QTest::newRow("left out") << sv << "TempSet" << "" << -2 << QStringLiteral("\u2013");
    }
    void editorTypedValues()
    {
        QFETCH(QString, locale);
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(int, raw);
        QFETCH(QString, says);
        QLocale::setDefault(QLocale(locale));
        TParameterEditor *editor = openEditor(rig->form->ui->NyParameterfil1);
        QVERIFY(editor);
        QLineEdit *box = editor->ValueBox(key);
        type(box, typed.isEmpty() ? QStringLiteral("70") : typed);
        if (typed.isEmpty())
            type(box, QString());
        QCOMPARE(box->placeholderText(), TParameterEditor::LeftOutText());
        if (raw == -1) {
            QVERIFY2(editor->Problem(key).contains(says), qPrintable(editor->Problem(key)));
            // Neither saved nor sent.
            QVERIFY(!editor->Save());
            QVERIFY2(rig->shown.size() == 1 && rig->shown.at(0).text.contains(says), qPrintable(rig->shown.value(0).text));
            editor->SendButton()->click();
            QCOMPARE(rig->shown.size(), 2);
            QVERIFY(!rig->sim);
        } else {
            QCOMPARE(editor->Problem(key), QString());
            QCOMPARE(editor->Stored(key), says);
            const QHash<QString, qint32> values = imported(*editor);
            QCOMPARE(values.contains(key), raw >= 0);
            if (raw >= 0)
                QCOMPARE(values.value(key), raw);
        }
        rig->answer = QStringLiteral("Släng ändringarna");
        editor->close();
    }

    // The alarm mask as eight boxes, from the keyboard; the mask keeps the
    // form the file wrote it in.
    void editorAlarmBits()
    {
        TParameterEditor *editor = openEditor(rig->form->ui->NyParameterfil1);
        QVERIFY(editor);
        for (const int bit : {0, 5}) {
            editor->AlarmBox(bit)->setFocus();
            QTest::keyClick(editor->AlarmBox(bit), Qt::Key_Space);
        }
        QCOMPARE(editor->ValueBox(QStringLiteral("LarmMask"))->text(), QStringLiteral("33"));
        QCOMPARE(imported(*editor).value(QStringLiteral("LarmMask")), 33);
        type(editor->ValueBox(QStringLiteral("LarmMask")), QStringLiteral("0x81"));
        QVERIFY(editor->AlarmBox(0)->isChecked() && editor->AlarmBox(7)->isChecked());
        QVERIFY(!editor->AlarmBox(5)->isChecked());
        editor->AlarmBox(7)->setFocus();
        QTest::keyClick(editor->AlarmBox(7), Qt::Key_Space);
        QCOMPARE(editor->ValueBox(QStringLiteral("LarmMask"))->text(), QStringLiteral("0x01"));
        rig->answer = QStringLiteral("Släng ändringarna");
        editor->close();
    }

    // A hand-written file: what the editor saves is the file with only the
    // edited lines changed, a new key at the end of its section, an unknown
    // key renamed in its place and another removed; a refused file opens
    // and says why, and is saved only once mended.
    void editorKeepsAHandWrittenFile()
    {
        const QByteArray hand = "; Kund: Storgatan 1, pannrummet i k\xE4llaren\r\n[Annat]\r\nTempSet=1\r\n\r\n"
                                "[Parametrar]\r\nT1 = \"30\"\r\n\xD6nskad Temp=72\r\nOkand=5\r\nPT=-3\r\n"
                                "LarmMask=0x3F\r\n; slut\r\n[Sist]\r\nx=1\r\n";
        const QString path = rig->writeFile(hand, QStringLiteral("kund.Txt"));
        rig->chooseFile(path);
        TParameterEditor *editor = openEditor(rig->form->ui->RedigeraParameterfil1);
        QVERIFY(editor);
        QCOMPARE(editor->ValueBox(QStringLiteral("T1"))->text(), QStringLiteral("30"));
        QVERIFY(editor->Problem(QStringLiteral("PT")).contains(QStringLiteral("PT = \"-3\": måste vara ett heltal mellan 0 och 255")));
        QVERIFY2(editor->FileState().contains(QStringLiteral("godtar inte")), qPrintable(editor->FileState()));
        QVERIFY(!editor->Save());
        QVERIFY(rig->shown.constLast().text.contains(QStringLiteral("PT = \"-3\"")));

        type(editor->ValueBox(QStringLiteral("PT")), QStringLiteral("3"));
        type(editor->ValueBox(QStringLiteral("MaxTid")), QStringLiteral("200"));
        editor->AlarmBox(0)->setFocus();
        QTest::keyClick(editor->AlarmBox(0), Qt::Key_Space);
        QVERIFY(editor->RenameButton(QStringLiteral("Önskad Temp")));
        QVERIFY(editor->RenameButton(QStringLiteral("Önskad Temp"))->text().endsWith(QStringLiteral("TempSet")));
        editor->RenameButton(QStringLiteral("Önskad Temp"))->click();
        QCOMPARE(editor->ValueBox(QStringLiteral("TempSet"))->text(), QStringLiteral("72"));
        // Saved with an unknown key left in, the editor says what sending will do.
        rig->answer = QStringLiteral("Spara ändå");
        QVERIFY(editor->Save());
        QCOMPARE(rig->asked.size(), 1);
        QVERIFY(rig->asked.at(0).text.contains(QStringLiteral("Okand")));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("; Kund: Storgatan 1, pannrummet i k\xE4llaren\r\n[Annat]\r\nTempSet=1\r\n\r\n"
                                             "[Parametrar]\r\nT1 = \"30\"\r\nTempSet=72\r\nOkand=5\r\nPT=3\r\n"
                                             "LarmMask=0x3E\r\nMaxTid=200\r\n; slut\r\n[Sist]\r\nx=1\r\n"));
        QVERIFY(!editor->Modified());
        editor->RemoveButton(QStringLiteral("Okand"))->click();
        QVERIFY(editor->Save());
        const TParameterFileResult read = ReadParameterFile(path);
        QVERIFY(read.Ok());
        QVERIFY(read.UnknownKeys.isEmpty());
        QCOMPARE(read.Values.size(), 5);
        editor->close();
    }

    // Ändra värden: the controller's confirmed values in a new file, one
    // changed from the keyboard alone and sent through the comparison, which
    // writes only what differs, after a copy, journaled as "Ändra värden".
    void editorSendsOnlyWhatDiffers()
    {
        QVERIFY(rig->startSimulator());
        QVERIFY(!rig->form->ui->AndraVarden1->isEnabled());
        rig->readAll();
        QVERIFY(rig->form->ui->AndraVarden1->isEnabled());
        const qsizetype copies = ListBackups().size();
        TParameterEditor *editor = openEditor(rig->form->ui->AndraVarden1);
        QVERIFY(editor);
        // Every key as the controller confirmed it, and back the same.
        QHash<QString, qint32> controller;
        for (const TParameterValue &value : ConfirmedValues(*rig->form->IOList).Values)
            controller.insert(value.Key, value.Value);
        QCOMPARE(controller.size(), KeyCount);
        QCOMPARE(imported(*editor), controller);

        type(editor->ValueBox(QStringLiteral("TempSet")), QStringLiteral("71"));
        type(editor->ValueBox(QStringLiteral("T1")), QStringLiteral("30"));
        // The editor marks as differing from the controller only what does.
        int differing = 0;
        for (const QLabel *label : editor->findChildren<QLabel *>())
            differing += label->text() == QStringLiteral("≠") ? 1 : 0;
        QCOMPARE(differing, 2);
        int compared = 0;
        QStringList marked;
        rig->form->CompareDialogHook = [&](TCompareDialog &dialog) {
            ++compared;
            for (int r = 0; r < dialog.Table()->rowCount(); ++r)
                if (!dialog.Table()->item(r, TCompareDialog::MarkColumn)->text().isEmpty())
                    marked << dialog.Table()->item(r, TCompareDialog::KeyColumn)->text();
            dialog.SendButton()->click();
            return 0;
        };
        editor->SendButton()->setFocus();
        QTest::keyClick(editor->SendButton(), Qt::Key_Space);
        QCOMPARE(compared, 1);
        QCOMPARE(marked, (QStringList{QStringLiteral("T1"), QStringLiteral("TempSet")}));
        QCOMPARE(rig->writes(), (QList<QByteArray>{" WM01C9\r", " WU0047\r"}));
        QCOMPARE(ListBackups().size(), copies + 1);
        const TChangesRead journal = ReadChanges();
        QVERIFY(journal.Ok());
        QVERIFY(journal.Changes.size() >= 2);
        for (const TChange &change : journal.Changes.mid(journal.Changes.size() - 2))
            QCOMPARE(change.Source, QStringLiteral("Ändra värden"));
        rig->answer = QStringLiteral("Släng ändringarna");
        editor->close();
    }

    // The menu item of the read command is there exactly while its button is.
    void readItemFollowsItsButton()
    {
        QVERIFY(rig->startSimulator({QStringLiteral("--reply-delay"), QStringLiteral("20")}));
        const Ui::FormMain &ui = *rig->form->ui;
        QVERIFY(ui.LasStyrsystem1->isEnabled());
        bool enabledDuringPass = true;
        QObject::connect(rig->form->TrafficLog, &TTrafficLog::Appended, rig->form.get(),
                         [&] { enabledDuringPass = enabledDuringPass && ui.LasStyrsystem1->isEnabled(); });
        ui.LasStyrsystem1->trigger();
        QVERIFY(!enabledDuringPass);
        QVERIFY(ui.LasStyrsystem1->isEnabled());
        QCOMPARE(rig->sim->receivedFrames().size(), PointCount);
    }
};

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TApplication::SetTitle(QStringLiteral("Torvix"));
    TestFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_files.moc"
