// The installer's loop in the window: save what was read, compare with a
// file, send what differs, send alarm-mask changes, each checked against the
// simulator's frame log.

#include "FormRig.h"

#include "CompareDialog.h"
#include "Led.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

class TestLoop : public QObject
{
    Q_OBJECT

    std::unique_ptr<FormRig> rig;

    QList<QByteArray> framesAfter(int count) { return rig->sim->receivedFrames().mid(count); }

    void saveTo(const QString &path)
    {
        rig->form->SaveDialog1->ExecuteHook = [path](TFileDialog &dialog) {
            dialog.FileName = path;
            return true;
        };
        rig->form->ui->SparaParametrar1->trigger();
    }

    // Runs the comparison with a file and acts on its dialog.
    void compare(const QByteArray &content, const std::function<void(TCompareDialog &)> &act)
    {
        rig->chooseFile(rig->writeFile(content, QStringLiteral("jämför.Txt")));
        rig->form->CompareDialogHook = [&act](TCompareDialog &dialog) {
            dialog.show();
            act(dialog);
            return 0;
        };
        rig->form->ui->JamforParameterfil1->trigger();
    }

    static int rowOf(TCompareDialog &dialog, const QString &key)
    {
        for (int r = 0; r < dialog.Table()->rowCount(); ++r)
            if (dialog.Table()->item(r, TCompareDialog::KeyColumn)->text() == key)
                return r;
        return -1;
    }

private slots:
    void init() { rig = std::make_unique<FormRig>(); }
    void cleanup() { rig.reset(); }

    // What the file says and what it becomes, where a time is cut to the
    // controller's step; a value that is sent as written shows once.
    void fileCell_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("explained");
        QTest::newRow("round time") << "T2" << "30" << "30 → 29,95 s" << true;
        QTest::newRow("decimal point") << "T2" << "1.5" << "1.5 → 1,45 s" << true;
        QTest::newRow("as shown, comma") << "T2" << "29,95" << "29,95 s" << false;
        QTest::newRow("as shown, point") << "T2" << "29.95" << "29,95 s" << false;
        QTest::newRow("zero") << "T1" << "0" << "0 s" << false;
        QTest::newRow("integer in hexadecimal") << "TempSet" << "0x48" << "72" << false;
        QTest::newRow("no text") << "T2" << "" << "29,95 s" << false;
    }
    void fileCell()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, cell);
        QFETCH(bool, explained);
        const TParameterKey *found = nullptr;
        for (const TParameterKey &k : ParameterKeys())
            if (k.Key == key)
                found = &k;
        QVERIFY(found);
        qint32 raw = 457; // 29,95 s
        if (!text.isEmpty())
            QVERIFY(ParameterValue(*found, text, raw));
        QString tip;
        QCOMPARE(TCompareDialog::FileCell(*found, text, raw, &tip), cell);
        QCOMPARE(!tip.isEmpty(), explained);
        if (explained)
            QVERIFY2(tip.contains(QStringLiteral("%1 hela steg").arg(raw)), qPrintable(tip));
    }

    // What one controller holds, saved and sent to another, arrives there
    // unit for unit, the values that do not survive a plain copy of the
    // shown seconds included.
    void saveThenImportElsewhere()
    {
        // 18125 units (VMax) show 1187,84 s, which would read back as 18124.
        QVERIFY(rig->startSimulator({QStringLiteral("--value"), QStringLiteral("R=46CD"), QStringLiteral("--value"),
                                     QStringLiteral("M=0001"), QStringLiteral("--value"), QStringLiteral("g=00A5")}));
        rig->readAll();
        const QString path = rig->dir.filePath(QStringLiteral("backup.Txt"));
        saveTo(path);
        QVERIFY2(rig->shown.isEmpty(), rig->shown.isEmpty() ? "" : qPrintable(rig->shown.at(0).text));
        const QByteArray saved = FileBytes(path);
        QVERIFY(saved.contains("\r\n[Parametrar]\r\nT1=0,07\r\n"));
        QVERIFY(saved.contains("\r\nVMax=1187,841\r\n"));
        QVERIFY(saved.contains("; Serieport: " + rig->sim->devicePath().toLatin1() + "\r\n"));
        QVERIFY(saved.contains("; Styrsystemets version: Kalo40-v2.3\r\n"));
        QVERIFY(saved.endsWith("MaxTid=240\r\n"));
        QCOMPARE(saved.count("\r\n"), saved.count("\n"));

        // Another controller with its factory values takes the file.
        const QList<QByteArray> firstReplies = rig->sim->sentReplies();
        rig->sim.reset();
        QVERIFY(rig->startSimulator());
        rig->form->ComPort1->SetComName(rig->sim->devicePath());
        rig->chooseFile(path);
        rig->form->ui->LaddaParametrar1->trigger();
        QVERIFY(rig->shown.isEmpty());
        QList<QByteArray> expected;
        for (const QByteArray &reply : firstReplies) {
            const char code = reply.at(1);
            if (code != 'V')
                expected << QByteArray(" W") + code + reply.mid(2);
        }
        const QList<QByteArray> writes = rig->writes();
        QCOMPARE(writes.size(), KeyCount);
        QCOMPARE(QSet<QByteArray>(writes.cbegin(), writes.cend()), QSet<QByteArray>(expected.cbegin(), expected.cend()));
    }

    void saveLeavesOutWhatWasNotRead()
    {
        QVERIFY(rig->startSimulator({QStringLiteral("--stop-after"), QStringLiteral("10")}));
        rig->readAll();
        rig->shown.clear();
        const QString path = rig->dir.filePath(QStringLiteral("del.Txt"));
        saveTo(path);
        QCOMPARE(rig->shown.size(), 1);
        QVERIFY2(rig->shown.at(0).text.contains(QStringLiteral("Reduceringstid, Reduceringsprocent")),
                 qPrintable(rig->shown.at(0).text));
        QVERIFY(rig->shown.at(0).text.endsWith(QStringLiteral("LarmTemp, MaxTid")));
        const TParameterFileResult back = ReadParameterFile(path);
        QVERIFY(back.Ok());
        QCOMPARE(back.Values.size(), 10);
    }

    void saveBeforeReading()
    {
        const QString path = rig->dir.filePath(QStringLiteral("tom.Txt"));
        saveTo(path);
        QCOMPARE(rig->shown.size(), 1);
        QVERIFY(rig->shown.at(0).text.startsWith(QStringLiteral("Inga värden är lästa")));
        QVERIFY(!QFile::exists(path));
    }

    // The save dialog offers parameter files while it is open and gets its
    // own settings back after.
    void saveDialogSettings()
    {
        QVERIFY(rig->startSimulator());
        rig->readAll();
        QString filter, extension;
        rig->form->SaveDialog1->ExecuteHook = [&](TFileDialog &dialog) {
            filter = dialog.Filter;
            extension = static_cast<TSaveDialog &>(dialog).DefaultExt;
            return false;
        };
        rig->form->ui->SparaParametrar1->trigger();
        QCOMPARE(filter, QStringLiteral("Parameterfil(*.Txt)|*.Txt"));
        QCOMPARE(extension, QStringLiteral(".Txt"));
        QCOMPARE(rig->form->SaveDialog1->Filter, QStringLiteral("Loggfiler (*.Log)|*.Log|AllFiles *.*|*.*"));
        QCOMPARE(rig->form->SaveDialog1->DefaultExt, QStringLiteral("*.txt"));
    }

    // A save that fails half-way (here: the file may not grow beyond 64
    // bytes) leaves the earlier file whole and says so.
    void failedSaveKeepsTheOldFile()
    {
        QVERIFY(rig->startSimulator());
        rig->readAll();
        const QString path = rig->writeFile("[Parametrar]\r\nT1=10\r\n", QStringLiteral("gammal.Txt"));
        const QByteArray before = FileBytes(path);
        rlimit old = {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = 64;
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        saveTo(path);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(rig->shown.size(), 1);
        QVERIFY2(rig->shown.at(0).text.startsWith(QStringLiteral("Parameterfilen kunde inte sparas")),
                 qPrintable(rig->shown.at(0).text));
        QCOMPARE(FileBytes(path), before);
        QCOMPARE(QDir(rig->dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("gammal.Txt")});
    }

    // A send cut short by a lost line: each row says how far it got.
    void compareSendCutShort()
    {
        // The comparison's reading, the copy's, the first write, then the line goes.
        QVERIFY(rig->startSimulator({QStringLiteral("--hang-up-after"), QString::number(2 * PointCount + 1)}));
        QStringList checks;
        compare("[Parametrar]\nT1=12\nTempSet=75\nLarmMask=0x0F\n", [&](TCompareDialog &dialog) {
            QTest::mouseClick(dialog.SendButton(), Qt::LeftButton);
            for (const char *key : {"T1", "TempSet", "LarmMask"})
                checks << dialog.Table()->item(rowOf(dialog, QLatin1String(key)), TCompareDialog::CheckColumn)->text();
        });
        QCOMPARE(checks, (QStringList{TCompareDialog::ConfirmedText(), QStringLiteral("Inte kontrollerad (inget svar)"),
                                      QStringLiteral("Inte skickad (ingen kontakt)")}));
    }

    // A file the controller already holds has nothing to send.
    void compareWithNothingToSend()
    {
        QVERIFY(rig->startSimulator());
        bool enabled = true;
        QString summary;
        compare("[Parametrar]\nT1=9,97\nTempSet=70\n", [&](TCompareDialog &dialog) {
            enabled = dialog.SendButton()->isEnabled();
            summary = dialog.Summary()->text();
        });
        QVERIFY(!enabled);
        QCOMPARE(summary, QStringLiteral("Styrsystemet har redan filens alla värden."));
        QVERIFY(rig->writes().isEmpty());
    }

    // Only the keys that differ are written, then read back and confirmed.
    void compareAndSendWhatDiffers_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("tempSetCheck");
        QTest::addColumn<QString>("message");
        QTest::newRow("taken") << QStringList() << TCompareDialog::ConfirmedText() << QString();
        QTest::newRow("the controller keeps its set-point")
            << QStringList{QStringLiteral("--read-only"), QStringLiteral("U")}
            << QStringLiteral("Avviker: styrsystemet har 70")
            << QStringLiteral("Styrsystemet tog inte emot dessa värden:\nÖnskad Temp (TempSet): skickat 71, "
                              "styrsystemet har 70");
    }
    void compareAndSendWhatDiffers()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, tempSetCheck);
        QFETCH(QString, message);
        QVERIFY(rig->startSimulator(options));
        int reads = 0;
        compare("[Parametrar]\nT1=10\nTempSet=71\nLarmMask=0x0F\nMaxTid=240\n", [&](TCompareDialog &dialog) {
            reads = int(rig->sim->receivedFrames().size());
            QTableWidget *table = dialog.Table();
            QCOMPARE(table->rowCount(), KeyCount);
            const int t1 = rowOf(dialog, QStringLiteral("T1"));
            const int tempSet = rowOf(dialog, QStringLiteral("TempSet"));
            const int mask = rowOf(dialog, QStringLiteral("LarmMask"));
            const int pn = rowOf(dialog, QStringLiteral("PN"));
            QCOMPARE(table->item(t1, TCompareDialog::ControllerColumn)->text(), QStringLiteral("9,97 s"));
            // The file's round 10 s is cut to the controller's step: both are shown.
            QCOMPARE(table->item(t1, TCompareDialog::FileColumn)->text(), QStringLiteral("10 → 9,97 s"));
            QVERIFY(table->item(t1, TCompareDialog::FileColumn)->toolTip().contains(QStringLiteral("0,065536")));
            QCOMPARE(table->item(tempSet, TCompareDialog::FileColumn)->toolTip(), QString());
            QCOMPARE(table->item(t1, TCompareDialog::MarkColumn)->text(), QString());
            QCOMPARE(table->item(tempSet, TCompareDialog::CaptionColumn)->text(), QStringLiteral("Önskad Temp"));
            QCOMPARE(table->item(mask, TCompareDialog::CaptionColumn)->text(), QStringLiteral("Stanna vid larm"));
            QCOMPARE(table->item(tempSet, TCompareDialog::ControllerColumn)->text(), QStringLiteral("70"));
            QCOMPARE(table->item(tempSet, TCompareDialog::FileColumn)->text(), QStringLiteral("71"));
            QCOMPARE(table->item(tempSet, TCompareDialog::MarkColumn)->text(), QStringLiteral("≠"));
            QCOMPARE(table->item(mask, TCompareDialog::MarkColumn)->text(), QStringLiteral("≠"));
            QCOMPARE(table->item(pn, TCompareDialog::FileColumn)->text(), QStringLiteral("(finns inte i filen)"));
            QCOMPARE(table->item(pn, TCompareDialog::MarkColumn)->text(), QString());
            QVERIFY(dialog.SendButton()->isEnabled());

            QTest::mouseClick(dialog.SendButton(), Qt::LeftButton);
            QCOMPARE(table->item(tempSet, TCompareDialog::CheckColumn)->text(), tempSetCheck);
            QCOMPARE(table->item(mask, TCompareDialog::CheckColumn)->text(), TCompareDialog::ConfirmedText());
            QCOMPARE(table->item(t1, TCompareDialog::CheckColumn)->text(), QString());
            // A row the controller confirmed no longer differs; one it did not take still does.
            QCOMPARE(table->item(mask, TCompareDialog::MarkColumn)->text(), QString());
            QCOMPARE(table->item(tempSet, TCompareDialog::MarkColumn)->text(),
                     message.isEmpty() ? QString() : QStringLiteral("≠"));
            QVERIFY(!dialog.SendButton()->isEnabled());
            // Every column shows its whole text.
            const QString check = table->item(tempSet, TCompareDialog::CheckColumn)->text();
            QVERIFY(table->columnWidth(TCompareDialog::CheckColumn) >= table->fontMetrics().horizontalAdvance(check));
            QVERIFY(table->horizontalHeader()->length() <= table->viewport()->width() + 1);
        });
        QCOMPARE(reads, PointCount);
        // The copy's read of every point, then the two keys and their check.
        QCOMPARE(framesAfter(reads).mid(0, PointCount), rig->sim->receivedFrames().mid(0, PointCount));
        QCOMPARE(framesAfter(reads + PointCount), (QList<QByteArray>{" WU0047\r", " Wg0F\r", " RU\r", " Rg\r"}));
        QCOMPARE(rig->shown.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(rig->shown.at(0).text, message);
    }

    // The controller gone between the comparison and the send: the error
    // is shown, and the dialog can still be closed or the send tried again.
    void compareThenLoseThePort()
    {
        QVERIFY(rig->startSimulator());
        compare("[Parametrar]\nTempSet=71\n", [this](TCompareDialog &dialog) {
            rig->sim.reset();
            QTest::mouseClick(dialog.SendButton(), Qt::LeftButton);
            QCOMPARE(rig->shown.size(), 1);
            QCOMPARE(rig->shown.at(0).kind, TMessageKind::Error);
            QVERIFY(dialog.CloseButton()->isEnabled());
            QVERIFY(dialog.SendButton()->isEnabled());
        });
    }

    // The line lost while the write waits for its answer: whether the
    // controller took the value nobody knows, and the dialog says so.
    void compareThenLoseTheLineDuringTheSend()
    {
        // The comparison's read and the copy's read answered, then the write not.
        QVERIFY(rig->startSimulator({QStringLiteral("--hang-up-after"), QString::number(2 * PointCount)}));
        compare("[Parametrar]\nTempSet=71\n", [](TCompareDialog &dialog) {
            QTest::mouseClick(dialog.SendButton(), Qt::LeftButton);
            const int row = rowOf(dialog, QStringLiteral("TempSet"));
            QCOMPARE(dialog.Table()->item(row, TCompareDialog::CheckColumn)->text(),
                     QStringLiteral("Inte kontrollerad (inget svar)"));
            QCOMPARE(dialog.Table()->item(row, TCompareDialog::ControllerColumn)->text(), QStringLiteral("okänt"));
            QCOMPARE(dialog.Summary()->text(), QStringLiteral("0 av 1 värden är skickade och bekräftade av styrsystemet."));
        });
        QCOMPARE(rig->writes(), QList<QByteArray>{" WU0047\r"});
        QCOMPARE(rig->shown.size(), 1);
    }

    void compareThenClose()
    {
        QVERIFY(rig->startSimulator());
        compare("[Parametrar]\nTempSet=71\n", [](TCompareDialog &dialog) {
            QTest::mouseClick(dialog.CloseButton(), Qt::LeftButton);
        });
        QCOMPARE(rig->sim->receivedFrames().size(), PointCount);
        QVERIFY(rig->writes().isEmpty());
        for (TSmIO *point : rig->points())
            QVERIFY(!point->WriteRequest);
    }

    void compareWithRefusedFile()
    {
        QVERIFY(rig->startSimulator());
        bool opened = false;
        compare("[Parametrar]\nTempSet=\n", [&](TCompareDialog &) { opened = true; });
        QVERIFY(!opened);
        QCOMPARE(rig->shown.size(), 1);
        QVERIFY(rig->shown.at(0).text.contains(QStringLiteral("TempSet = \"\": värdet saknas")));
        QVERIFY(rig->sim->receivedFrames().isEmpty());
    }

    // "Skicka ändringar" sends exactly the clicked mask, reads it back, and
    // is there only while a change waits; the alarm group shows the wait. A
    // controller that keeps its old mask is named, never called confirmed.
    void sendAlarmMaskChange_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        QTest::newRow("taken") << QStringList() << QString();
        QTest::newRow("the controller keeps its mask")
            << QStringList{QStringLiteral("--read-only"), QStringLiteral("g")}
            << QStringLiteral("Styrsystemet tog inte emot dessa värden:\nStanna vid larm (LarmMask): skickat "
                              "190, styrsystemet har 63");
    }
    void sendAlarmMaskChange()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        QVERIFY(rig->startSimulator(options));
        TFormMain &form = *rig->form;
        QVERIFY(!form.ui->SkickaAndringar1->isEnabled());
        rig->readAll();
        QVERIFY(!form.ui->SkickaAndringar1->isEnabled());
        QTest::mouseClick(form.ui->Led37, Qt::LeftButton);
        QTest::mouseClick(form.ui->Led30, Qt::RightButton);
        QVERIFY(form.ui->SkickaAndringar1->isEnabled());
        QCOMPARE(form.ui->GroupBox9->title(), QStringLiteral("Larmhantering *"));
        QVERIFY(!form.ui->GroupBox9->toolTip().isEmpty());

        form.ui->SkickaAndringar1->trigger();
        QCOMPARE(framesAfter(2 * PointCount), (QList<QByteArray>{" WgBE\r", " Rg\r"}));
        QVERIFY(!form.ui->SkickaAndringar1->isEnabled());
        QCOMPARE(form.ui->GroupBox9->title(), QStringLiteral("Larmhantering"));
        if (message.isEmpty()) {
            QVERIFY2(form.StatusText->text().startsWith(QStringLiteral("1 värde skrivet till och 1 värde läst från "
                                                                       "styrsystemet kl. ")),
                     qPrintable(form.StatusText->text()));
            QVERIFY(rig->shown.isEmpty());
            QVERIFY(form.ui->Led37->GetOn());
            return;
        }
        QVERIFY2(form.StatusText->text().contains(QStringLiteral("(1 tog styrsystemet inte emot)")),
                 qPrintable(form.StatusText->text()));
        QCOMPARE(rig->shown.size(), 1);
        QCOMPARE(rig->shown.at(0).text, message);
        // The LEDs show the controller's mask again.
        QVERIFY(!form.ui->Led37->GetOn());
        QVERIFY(form.ui->Led30->GetOn());
        QVERIFY2(form.StatusText->text().contains(QStringLiteral("1 tog styrsystemet inte emot")),
                 qPrintable(form.StatusText->text()));
    }

    // A read asks first; once the change is thrown away, nothing is left to send.
    void readDropsThePendingChange()
    {
        QVERIFY(rig->startSimulator());
        rig->readAll();
        QTest::mouseClick(rig->form->ui->Led37, Qt::LeftButton);
        rig->answer = QStringLiteral("Släng ändringen");
        rig->readAll();
        QCOMPARE(rig->asked.size(), 1);
        QVERIFY(!rig->form->ui->SkickaAndringar1->isEnabled());
        QCOMPARE(rig->form->ui->GroupBox9->title(), QStringLiteral("Larmhantering"));
        QCOMPARE(rig->sim->receivedFrames().size(), 2 * PointCount);
        QVERIFY(rig->writes().isEmpty());
    }
};

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TApplication::SetTitle(QStringLiteral("Torvix"));
    TestLoop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_loop.moc"
