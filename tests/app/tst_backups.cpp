// The way back in the window: a copy of the controller's values before the
// first write to it, a journal of exactly what it confirmed, the visit's
// changes in the service record, and a copy restored through the comparison,
// each checked in the simulator's frame log.

#include "FormRig.h"

#include "Adapter.h"

#include "Backups.h"
#include "Store.h"
#include "ChangesDialog.h"
#include "CompareDialog.h"
#include "Dialogs.h"
#include "ServiceRecordDialog.h"
#include "Settings.h"
#include "Visit.h"

#include <QLineEdit>
#include <QTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

class TestBackups : public QObject
{
    Q_OBJECT

    std::unique_ptr<FormRig> rig;

    void import(const QByteArray &content)
    {
        rig->chooseFile(rig->writeFile(content));
        QTest::mouseClick(rig->form->ui->Button1, Qt::LeftButton);
    }

    // A service record saved as a PDF, as its reader sees it.
    QString record(const QString &name, const QString &site = QString())
    {
        const QString path = rig->dir.filePath(name);
        rig->form->RecordDialogHook = [site](TServiceRecordDialog &dialog) {
            dialog.InstallerEdit()->setText(QStringLiteral("Anna Andersson"));
            if (!site.isEmpty())
                dialog.SiteEdit()->setText(site);
            return int(TServiceRecordDialog::SavePdf);
        };
        rig->form->RecordDialog->ExecuteHook = [path](TFileDialog &dialog) {
            dialog.FileName = path;
            return true;
        };
        rig->form->ui->Serviceprotokoll1->trigger();
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        text.waitForFinished(30000);
        return QString::fromUtf8(text.readAllStandardOutput()).simplified();
    }

    QList<QByteArray> writesAfter(int from)
    {
        QList<QByteArray> writes;
        for (const QByteArray &frame : rig->sim->receivedFrames().mid(from))
            if (frame.startsWith(" W"))
                writes << frame;
        return writes;
    }

private slots:
    void init()
    {
        // Every test starts without copies or journal (in a folder of the test's own, see main).
        QDir(TSettings::DataFolder()).removeRecursively();
        rig = std::make_unique<FormRig>();
    }
    void cleanup() { rig.reset(); }

    // Never read in this run: the first import reads every point, keeps
    // them as a copy, and only then writes; the copy holds what was there.
    void copyBeforeTheFirstWrite()
    {
        QVERIFY(rig->startSimulator({QStringLiteral("--value"), QStringLiteral("U=0048")}));
        import("[Parametrar]\nTempSet=75\n");
        QVERIFY2(rig->shown.isEmpty(), rig->shown.isEmpty() ? "" : qPrintable(rig->shown.at(0).text));
        const QList<QByteArray> frames = rig->sim->receivedFrames();
        QCOMPARE(frames.size(), PointCount + 1);
        for (const QByteArray &frame : frames.mid(0, PointCount))
            QVERIFY(frame.startsWith(" R"));
        QCOMPARE(frames.at(PointCount), QByteArray(" WU004B\r"));

        const QList<TBackup> copies = ListBackups();
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies.at(0).Port, rig->sim->devicePath());
        QCOMPARE(copies.at(0).Version, QStringLiteral("Kalo40-v2.3"));
        const TParameterFileResult copy = ReadParameterFile(copies.at(0).Path);
        QVERIFY(copy.Ok());
        QCOMPARE(copy.Values.size(), KeyCount);
        QVERIFY(FileBytes(copies.at(0).Path).contains("\r\nTempSet=72\r\n"));
        // Named after the command's result, which it does not hide.
        const QString status = rig->form->StatusText->text();
        QVERIFY2(status.startsWith(QStringLiteral("1 värde skrivet till styrsystemet kl. ")), qPrintable(status));
        QVERIFY2(status.endsWith(QStringLiteral(" Säkerhetskopia före skrivningen: %1.").arg(QFileInfo(copies.at(0).Path).fileName())),
                 qPrintable(status));
        QVERIFY(rig->form->ui->StatusBar1->currentMessage().isEmpty());

        // An alarm change later in the run goes out without another copy,
        // after a reading that tells the controller is still the one copied.
        QTest::mouseClick(rig->form->ui->Led37, Qt::LeftButton);
        rig->form->ui->SkickaAndringar1->trigger();
        const QList<QByteArray> later = rig->sim->receivedFrames().mid(PointCount + 1);
        QCOMPARE(later.size(), PointCount + 2);
        for (const QByteArray &frame : later.mid(0, PointCount))
            QVERIFY(frame.startsWith(" R"));
        QCOMPARE(later.mid(PointCount), (QList<QByteArray>{" WgBF\r", " Rg\r"}));
        QCOMPARE(ListBackups().size(), 1);
    }

    // Without a whole copy nothing is written: a controller that stops
    // answering, or one that answers a point without its value.
    void noCopyNoWrite_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("why");
        QTest::newRow("no answer") << QStringList{QStringLiteral("--stop-after"), QString::number(PointCount)}
                                   << QStringLiteral("Inget svar kom på läsbegäran för T1 inom en sekund.");
        QTest::newRow("no value") << QStringList{QStringLiteral("--cr-only"), QStringLiteral("h")}
                                  << QStringLiteral("Styrsystemet svarade utan värde för LarmTemp.");
    }
    void noCopyNoWrite()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, why);
        QVERIFY(rig->startSimulator(options));
        // A read first: the controller then falls silent before the copy.
        if (options.first() == QLatin1String("--stop-after"))
            rig->readAll();
        const int before = int(rig->sim->receivedFrames().size());
        import("[Parametrar]\nTempSet=75\n");
        QVERIFY(writesAfter(0).isEmpty());
        QVERIFY(rig->sim->receivedFrames().size() > before);
        QCOMPARE(rig->shown.size(), 1);
        QVERIFY2(rig->shown.at(0).text.startsWith(QStringLiteral("Ingen säkerhetskopia kunde göras av styrsystemets "
                                                                 "värden, så ingenting har skickats.")),
                 qPrintable(rig->shown.at(0).text));
        QVERIFY2(rig->shown.at(0).text.endsWith(why), qPrintable(rig->shown.at(0).text));
        QVERIFY2(rig->form->StatusText->text().contains(QStringLiteral("ingen säkerhetskopia kunde göras")),
                 qPrintable(rig->form->StatusText->text()));
        QVERIFY(ListBackups().isEmpty());
        // The change still waits, on show.
        TSmIO *tempSet = rig->form->Point(QStringLiteral("EETempSet"));
        QVERIFY(tempSet->ChangePending());
        QCOMPARE(rig->form->ui->EditTempSetpoint->text(), QStringLiteral("75"));
    }

    // A copy that cannot be saved (its folder a link) stops the write, and
    // with it the read that asked for the changes to be sent first: nothing
    // goes out, nothing is written through the link, the change still waits.
    void copyCannotBeSaved()
    {
        QVERIFY(rig->startSimulator());
        rig->readAll();
        const QString elsewhere = rig->dir.filePath(QStringLiteral("annanstans"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QDir().mkpath(TSettings::DataFolder()));
        QVERIFY(QFile::link(elsewhere, BackupFolder()));
        QTest::mouseClick(rig->form->ui->Led30, Qt::RightButton);
        rig->answer = QStringLiteral("Skicka ändringen");
        QTest::mouseClick(rig->form->ui->ButtonUpdateAll, Qt::LeftButton);
        QCOMPARE(rig->asked.size(), 1);
        QVERIFY(rig->writes().isEmpty());
        // The first read, then the copy's; no read after it.
        QCOMPARE(rig->sim->receivedFrames().size(), 25 + 25);
        QCOMPARE(rig->shown.size(), 1);
        QVERIFY2(rig->shown.at(0).text.startsWith(QStringLiteral("Ingen säkerhetskopia kunde göras av styrsystemets "
                                                                 "värden, så ingenting har skickats.")),
                 qPrintable(rig->shown.at(0).text));
        QVERIFY2(rig->shown.at(0).text.endsWith(QStringLiteral("det är en länk")), qPrintable(rig->shown.at(0).text));
        QVERIFY(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QVERIFY(rig->form->Point(QStringLiteral("LarmMask"))->ChangePending());
        QFile::remove(BackupFolder());
    }

    // Another port may be another burner: its first write gets a reading and
    // a copy of its own, made on that port.
    void anotherPortGetsACopy()
    {
        QVERIFY(rig->startSimulator());
        import("[Parametrar]\nTempSet=75\n");
        QCOMPARE(ListBackups().size(), 1);
        SimulatorProcess other;
        QVERIFY(other.start());
        rig->form->ComPort1->PortPrompt = [&other](QString &chosen) {
            chosen = other.devicePath();
            return true;
        };
        rig->form->ui->BytSerieport1->trigger();
        import("[Parametrar]\nT1=12\n");
        QVERIFY2(rig->shown.isEmpty(), rig->shown.isEmpty() ? "" : qPrintable(rig->shown.at(0).text));
        const QList<QByteArray> frames = other.receivedFrames();
        QCOMPARE(frames.size(), 26);
        for (const QByteArray &frame : frames.mid(0, 25))
            QVERIFY(frame.startsWith(" R"));
        QCOMPARE(frames.at(25), QByteArray(" WM00B7\r"));
        const QList<TBackup> copies = ListBackups();
        QCOMPARE(copies.size(), 2);
        QCOMPARE(copies.at(0).Port, other.devicePath());
    }

    // The journal holds exactly what the controller took: a value it kept
    // is no change, and the source of each is named.
    void journalHoldsConfirmedChanges()
    {
        QVERIFY(rig->startSimulator({QStringLiteral("--read-only"), QStringLiteral("U")}));
        rig->readAll();
        import("[Parametrar]\nT1=12\nTempSet=75\n");
        QTest::mouseClick(rig->form->ui->Led30, Qt::RightButton);
        rig->form->ui->SkickaAndringar1->trigger();

        const QList<TChange> changes = ReadChanges().Changes;
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0).Key, QStringLiteral("T1"));
        QCOMPARE(changes.at(0).Before, QStringLiteral("9,97"));
        QCOMPARE(changes.at(0).After, QStringLiteral("12"));
        QCOMPARE(changes.at(0).Source, QStringLiteral("parametrar.Txt"));
        QCOMPARE(changes.at(0).Port, rig->sim->devicePath());
        QCOMPARE(changes.at(0).Version, QStringLiteral("Kalo40-v2.3"));
        QCOMPARE(changes.at(1).Key, QStringLiteral("LarmMask"));
        QCOMPARE(changes.at(1).Before, QStringLiteral("63"));
        QCOMPARE(changes.at(1).After, QStringLiteral("62"));
        QCOMPARE(changes.at(1).Source, TFormMain::LedSource());

        // A spreadsheet opens it: UTF-8, tab-separated, a header first.
        const QByteArray bytes = FileBytes(TStore::ExportPath());
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), ChangeExportHeader());
        QCOMPARE(lines.at(2).count(u'\t'), 10);
        // Fil → Exportera ändringar…: the same, where the user chooses.
        const QString exported = rig->dir.filePath(QStringLiteral("export.tsv"));
        rig->form->ExportDialog = std::make_unique<TSaveDialog>();
        rig->form->ExportDialog->ExecuteHook = [&exported](TFileDialog &dialog) {
            dialog.FileName = exported;
            return true;
        };
        rig->form->ui->ExporteraAndringar1->trigger();
        QCOMPARE(FileBytes(exported), bytes);
        QVERIFY2(rig->form->StatusText->text().contains(QDir::toNativeSeparators(exported)),
                 qPrintable(rig->form->StatusText->text()));

        // Fil → Visa ändringar: newest first, with the window's names.
        int rows = 0;
        QString first, caption;
        rig->form->ChangesDialogHook = [&](TChangesDialog &dialog) {
            rows = dialog.Table()->rowCount();
            first = dialog.Table()->item(0, 3)->text();
            caption = dialog.Table()->item(1, 4)->text();
            return 0;
        };
        rig->form->ui->VisaAndringar1->trigger();
        QCOMPARE(rows, 2);
        QCOMPARE(first, QStringLiteral("LarmMask"));
        QCOMPARE(caption, QStringLiteral("T1"));
    }

    // The record of the visit lists what it changed, and says so when nothing was.
    void recordListsTheVisit()
    {
        QVERIFY(rig->startSimulator());
        rig->readAll();
        QVERIFY(record(QStringLiteral("före.pdf")).contains(QStringLiteral("Ändringar Inga värden ändrades i "
                                                                          "styrsystemet vid detta besök.")));
        import("[Parametrar]\nTempSet=75\nPeriodtid=12,5\n");
        const QString after = record(QStringLiteral("efter.pdf"), QStringLiteral("Storgatan 1"));
        // What the file asked beside what the controller stores, where they differ.
        QVERIFY2(after.contains(QStringLiteral("Period: 12,5 s begärt, 12,46 s lagrat, var 10,03 s, kl. ")),
                 qPrintable(after));
        QVERIFY2(after.contains(QStringLiteral("Önskad Temp: 70 → 75 °C, kl. ")), qPrintable(after));
        QVERIFY2(after.contains(QStringLiteral(" (Periodtid)")) && after.contains(QStringLiteral(" (TempSet)")),
                 qPrintable(after));
        // The site and installer the record names are the visit's in its story.
        const QList<TChange> changes = ReadChanges().Changes;
        QCOMPARE(changes.size(), 2);
        for (const TChange &change : changes) {
            QCOMPARE(change.Site, QStringLiteral("Storgatan 1"));
            QCOMPARE(change.Installer, QStringLiteral("Anna Andersson"));
        }
    }

    // The record made at the second customer, reached through the same
    // adapter, lists that visit's changes only; each burner has a copy of
    // its own.
    void twoCustomersOneAdapter()
    {
        Adapter adapter;
        QVERIFY(adapter.Plug());
        rig->form->ComPort1->SetComName(adapter.Path());
        rig->readAll();
        import("[Parametrar]\nTempSet=75\n");
        QVERIFY(adapter.Plug({QStringLiteral("--version-text"), QStringLiteral("Kalo40-v9.9")}));
        rig->readAll();
        import("[Parametrar]\nT1=12\n");
        QVERIFY2(rig->shown.isEmpty(), rig->shown.isEmpty() ? "" : qPrintable(rig->shown.at(0).text));
        QCOMPARE(WritesOf(adapter.Sim()), QList<QByteArray>{" WM00B7\r"});
        const QList<TBackup> copies = ListBackups();
        QCOMPARE(copies.size(), 2);
        QCOMPARE(copies.at(0).Version, QStringLiteral("Kalo40-v9.9"));
        const QString changes = record(QStringLiteral("andra.pdf")).section(QStringLiteral("Ändringar "), 1);
        QVERIFY2(changes.startsWith(QStringLiteral("T1: 9,97 → 12 s, kl. ")), qPrintable(changes));
        QVERIFY2(!changes.contains(QStringLiteral("TempSet")), qPrintable(changes));
    }

    // A visit from before midnight to after it is one visit.
    void visitAcrossMidnight()
    {
        QVERIFY(rig->startSimulator());
        QDateTime now(QDate(2026, 12, 15), QTime(23, 59, 10));
        rig->form->Visit().Clock = [&now] { return now; };
        rig->readAll();
        import("[Parametrar]\nTempSet=75\n");
        now = QDateTime(QDate(2026, 12, 16), QTime(0, 2));
        import("[Parametrar]\nT1=12\n");
        const QString changes = record(QStringLiteral("natt.pdf")).section(QStringLiteral("Ändringar "), 1);
        QVERIFY2(changes.startsWith(QStringLiteral("Önskad Temp: 70 → 75 °C, kl. 23:59 (TempSet) T1: 9,97 → 12 s, kl. 00:02 ")),
                 qPrintable(changes));
    }

    // Changes left waiting when the line was lost go to the burner that
    // answers next only as the user says, once a reading has shown which.
    void lostLineThenAnotherController()
    {
        Adapter adapter;
        QVERIFY(adapter.Plug({QStringLiteral("--hang-up-after"), QString::number(PointCount + 1)}));
        rig->form->ComPort1->SetComName(adapter.Path());
        import("[Parametrar]\nTempSet=75\nPT=5\n");
        QCOMPARE(rig->shown.size(), 1);
        TSmIO *pt = rig->form->Point(QStringLiteral("K-Värde Täljare"));
        QVERIFY(pt->ChangePending());

        QVERIFY(adapter.Plug({QStringLiteral("--version-text"), QStringLiteral("Kalo40-v9.9")}));
        rig->answer = QStringLiteral("Avbryt");
        rig->form->ui->SkickaAndringar1->trigger();
        QCOMPARE(rig->asked.size(), 1);
        QVERIFY2(rig->asked.at(0).text.startsWith(QStringLiteral("Styrsystemet som svarar nu är inte det som svarade "
                                                                 "när förbindelsen bröts")),
                 qPrintable(rig->asked.at(0).text));
        QVERIFY2(rig->asked.at(0).text.contains(QStringLiteral("K-Värde Täljare (PT)")), qPrintable(rig->asked.at(0).text));
        QVERIFY(WritesOf(adapter.Sim()).isEmpty());
        QVERIFY(pt->ChangePending());
        QVERIFY2(rig->form->StatusText->text().contains(QStringLiteral("ett annat styrsystem svarar")),
                 qPrintable(rig->form->StatusText->text()));

        rig->answer = QStringLiteral("Skicka till det här");
        rig->form->ui->SkickaAndringar1->trigger();
        QCOMPARE(WritesOf(adapter.Sim()), QList<QByteArray>{" Wc05\r"});
        QVERIFY(!pt->ChangePending());
        QCOMPARE(ListBackups().size(), 2);
    }

    // After the line was lost another burner answers; a file the user opens
    // for it now is meant for it: its values go out without the question
    // about the changes made for the one before.
    void lostLineThenAFileForTheOther()
    {
        Adapter adapter;
        QVERIFY(adapter.Plug({QStringLiteral("--hang-up-after"), QStringLiteral("26")}));
        rig->form->ComPort1->SetComName(adapter.Path());
        import("[Parametrar]\nTempSet=75\nPT=5\n");
        QVERIFY(rig->form->Point(QStringLiteral("K-Värde Täljare"))->ChangePending());

        QVERIFY(adapter.Plug({QStringLiteral("--version-text"), QStringLiteral("Kalo40-v9.9")}));
        rig->answer = QStringLiteral("Släng ändringen");
        import("[Parametrar]\nPT=6\n");
        QCOMPARE(rig->asked.size(), 1);
        QVERIFY2(rig->asked.at(0).text.startsWith(QStringLiteral("En ändring är inte skickad")),
                 qPrintable(rig->asked.at(0).text));
        QCOMPARE(WritesOf(adapter.Sim()), QList<QByteArray>{" Wc06\r"});
        QCOMPARE(ListBackups().size(), 2);
    }

    // A store that cannot be kept stops the command before anything goes
    // out, naming the place; an unreadable one is never shown as empty.
    void storeCannotBeKept()
    {
        QVERIFY(rig->startSimulator());
        QVERIFY(QDir().mkpath(TSettings::DataFolder()));
        QVERIFY(QFile::link(rig->dir.filePath(QStringLiteral("någon.db")), TStore::Path()));
        rig->readAll();
        rig->shown.clear();
        import("[Parametrar]\nTempSet=75\n");
        QVERIFY(rig->writes().isEmpty());
        QCOMPARE(rig->shown.size(), 1);
        QCOMPARE(rig->shown.at(0).text, QStringLiteral("Besökets historik kan inte föras, så ingenting har skickats:\n%1\n"
                                                       "det är en länk: Torvix skriver inte genom den. Ta bort den "
                                                       "eller flytta den och försök igen.")
                                            .arg(QDir::toNativeSeparators(TStore::Path())));
        QVERIFY2(rig->form->StatusText->text().contains(QStringLiteral("besökets historik kan inte föras")),
                 qPrintable(rig->form->StatusText->text()));
        QVERIFY(!QFileInfo::exists(rig->dir.filePath(QStringLiteral("någon.db"))));

        rig->shown.clear();
        bool listed = false;
        rig->form->ChangesDialogHook = [&listed](TChangesDialog &) {
            listed = true;
            return 0;
        };
        rig->form->ui->VisaAndringar1->trigger();
        QVERIFY(!listed);
        QCOMPARE(rig->shown.size(), 1);
        QVERIFY2(rig->shown.at(0).text.startsWith(QStringLiteral("Besökets historik kan inte läsas:")),
                 qPrintable(rig->shown.at(0).text));
        QVERIFY2(record(QStringLiteral("utan.pdf")).contains(QStringLiteral("Ändringar Besökets historik kunde inte läsas")),
                 "the record says the story could not be read");
    }

    // The window closed while a write waits for its answer: the answer is
    // still taken and kept, then the window goes; nothing more is sent.
    void closedDuringAWrite()
    {
        QVERIFY(rig->startSimulator({QStringLiteral("--reply-delay"), QStringLiteral("300"), QStringLiteral("--slow"),
                                     QStringLiteral("U")}));
        rig->readAll();
        // PT waits behind the set point: the user lets it go.
        rig->answer = QStringLiteral("Släng ändringarna och avsluta");
        QTimer sent;
        connect(&sent, &QTimer::timeout, rig->form.get(), [&] {
            if (!WritesOf(*rig->sim).isEmpty()) {
                sent.stop();
                rig->form->close();
            }
        });
        sent.start(5);
        import("[Parametrar]\nTempSet=75\nPT=5\n");
        QVERIFY(!rig->form->isVisible());
        QCOMPARE(WritesOf(*rig->sim), QList<QByteArray>{" WU004B\r"});
        const QList<TChange> changes = ReadChanges().Changes;
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).After, QStringLiteral("75"));
    }

    // Sent changes read back: what the controller answered is the latest
    // word only until the reading after it.
    void readBackDecides_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("journal");
        QTest::addColumn<QString>("message");
        QTest::newRow("answered with the value, kept the old one")
            << QStringList{"--echo-only", "g"} << QStringList{"62", "63"}
            << QStringLiteral("Styrsystemet tog inte emot dessa värden:\nStanna vid larm (LarmMask): skickat 62, "
                              "styrsystemet har 63");
        QTest::newRow("answered by a line end, read back with the value")
            << QStringList{"--cr-only-write", "g"} << QStringList{"62"} << QString();
    }
    void readBackDecides()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, journal);
        QFETCH(QString, message);
        QVERIFY(rig->startSimulator(options));
        rig->readAll();
        QTest::mouseClick(rig->form->ui->Led30, Qt::RightButton);
        rig->form->ui->SkickaAndringar1->trigger();
        QStringList after;
        for (const TChange &change : ReadChanges().Changes)
            after << change.After;
        QCOMPARE(after, journal);
        QCOMPARE(rig->shown.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(rig->shown.at(0).text, message);
        const QString changes = record(QStringLiteral("läst.pdf")).section(QStringLiteral("Ändringar "), 1);
        QCOMPARE(changes.startsWith(QStringLiteral("Stanna vid larm: Förregling stoppar → stoppar inte, ")),
                 message.isEmpty());
    }

    // Avbryt in the list of copies, or a copy that cannot be read, ends the
    // restore before anything is read; changes waiting are asked about first.
    void restoreStops_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Avbryt") << "cancel";
        QTest::newRow("an unreadable copy") << "unreadable";
        QTest::newRow("changes waiting, Avbryt") << "waiting";
    }
    void restoreStops()
    {
        QFETCH(QString, how);
        QVERIFY(rig->startSimulator());
        rig->readAll();
        import("[Parametrar]\nTempSet=75\n");
        const int before = int(rig->sim->receivedFrames().size());
        if (how == u"waiting") {
            QTest::mouseClick(rig->form->ui->Led30, Qt::RightButton);
            rig->answer = QStringLiteral("Avbryt");
        }
        bool listed = false;
        rig->form->BackupsDialogHook = [&](TBackupsDialog &dialog) {
            listed = true;
            dialog.Table()->selectRow(0);
            if (how == u"unreadable") {
                QFile copy(ListBackups().at(0).Path);
                if (copy.open(QIODevice::Append))
                    copy.write("TempSet=\n");
            }
            return int(how == u"cancel" ? QDialog::Rejected : QDialog::Accepted);
        };
        rig->form->CompareDialogHook = [](TCompareDialog &) { return 0; };
        const int shown = int(rig->shown.size());
        rig->form->ui->AterstallKopia1->trigger();
        QCOMPARE(rig->sim->receivedFrames().size(), before);
        QCOMPARE(listed, how != u"waiting");
        QCOMPARE(int(rig->asked.size()), how == u"waiting" ? 1 : 0);
        QCOMPARE(int(rig->shown.size()), shown + (how == u"unreadable" ? 1 : 0));
    }

    // A copy goes back through the comparison: only what differs is sent,
    // and the controller holds its earlier values again.
    void restoreACopy()
    {
        QVERIFY(rig->startSimulator());
        rig->readAll();
        import("[Parametrar]\nT1=12\nTempSet=75\nLarmMask=0x0F\n");
        QCOMPARE(ListBackups().size(), 1);
        const int before = int(rig->sim->receivedFrames().size());

        QStringList listed;
        rig->form->BackupsDialogHook = [&](TBackupsDialog &dialog) {
            for (int c = 0; c < dialog.Table()->columnCount(); ++c)
                listed << dialog.Table()->item(0, c)->text();
            dialog.Table()->selectRow(0);
            return int(QDialog::Accepted);
        };
        QString check, title;
        rig->form->CompareDialogHook = [&](TCompareDialog &dialog) {
            title = dialog.windowTitle();
            QTest::mouseClick(dialog.SendButton(), Qt::LeftButton);
            check = dialog.Summary()->text();
            return 0;
        };
        rig->form->ui->AterstallKopia1->trigger();
        QCOMPARE(title, QStringLiteral("Återställ säkerhetskopia"));
        QCOMPARE(listed.size(), 5);
        QCOMPARE(listed.at(2), rig->sim->devicePath());
        QCOMPARE(listed.at(3), QStringLiteral("Kalo40-v2.3"));
        QCOMPARE(check, QStringLiteral("3 av 3 värden är skickade och bekräftade av styrsystemet."));
        // The comparison's read, then only the three keys that differ, checked.
        const QList<QByteArray> frames = rig->sim->receivedFrames().mid(before);
        QCOMPARE(frames.size(), PointCount + 6);
        QCOMPARE(frames.mid(PointCount), (QList<QByteArray>{" WM0098\r", " WU0046\r", " Wg3F\r", " RM\r", " RU\r", " Rg\r"}));
        QVERIFY(rig->shown.isEmpty());

        const QList<TChange> changes = ReadChanges().Changes;
        QCOMPARE(changes.size(), 6);
        QCOMPARE(changes.at(5).Source, QStringLiteral("återställning (%1)").arg(QFileInfo(ListBackups().at(0).Path).fileName()));
        QCOMPARE(changes.at(5).After, QStringLiteral("63"));
    }
};

int main(int argc, char **argv)
{
    // Copies and the journal go to a folder of this run, never the user's.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    TApplication app(argc, argv);
    TApplication::SetTitle(QStringLiteral("Torvix"));
    TestBackups test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backups.moc"
