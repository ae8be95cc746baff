// The service record made from the window, read back from the PDF as a
// reader would see it; and finding the controller's port by asking.

#include "FormRig.h"

#include "Connection.h"
#include "ParameterKeys.h"
#include "PointTable.h"
#include "PortChooser.h"
#include "Probe.h"
#include "ServiceRecord.h"
#include "ServiceRecordDialog.h"
#include "Settings.h"

#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

namespace {

// The PDF's text, with runs of blanks made one.
QString pdfText(const QString &path)
{
    // Runs pdftotext in layout mode with its output on standard output ("-"). If it has not
    // finished within 30 s the result is an empty string, so every later contains() check fails
    // instead of the test waiting on.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(30000))
        return QString();
    // simplified() turns every run of whitespace, line breaks included, into one blank. That is
    // why a note written over two lines is found as "Anteckningar Sotat och rengjort. Bytt
    // tändelement.".
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}


// A file's values as written in it: "T2=457@30" is raw 457, written "30".
QList<TParameterValue> written(const QStringList &pairs)
{
    // Each pair is "key=raw@text". For "T2=457@30" the key is "T2", section(u'=', 1) gives
    // "457@30", the part before '@' gives raw 457, and the part after gives the text "30". A key
    // that is in no entry of ParameterKeys() adds nothing; a known key adds one value for each
    // entry it matches.
    QList<TParameterValue> list;
    for (const QString &pair : pairs) {
        const QString key = pair.section(u'=', 0, 0);
        for (const TParameterKey &known : ParameterKeys())
            if (known.Key == key)
                list.append({key, known.PointTitle.toString(), pair.section(u'=', 1).section(u'@', 0, 0).toInt(),
                             pair.section(u'@', 1)});
    }
    return list;
}

// The record's lines from its heading to the next.
QStringList section(const QStringList &lines, const QString &heading)
{
    const qsizetype from = lines.indexOf(heading) + 1;
    qsizetype to = from;
    while (to < lines.size() && lines.at(to) != QStringLiteral("Avläsning"))
        ++to;
    return lines.mid(from, to - from);
}

} // namespace

// Each test function, and each data row, gets a fresh FormRig from init() and drops it in
// cleanup(). No window, simulator or folder carries over from one test to the next.
class TestRecord : public QObject
{
    Q_OBJECT

    std::unique_ptr<FormRig> rig;

    // Fills the record dialog and saves the PDF to path.
    void makeRecord(const QString &path, const QString &notes = QString())
    {
        // The hook stands in for the user in the record dialog: it fills the three fields and
        // answers "save as PDF". ExecuteHook below answers the file dialog with path. Together
        // they let trigger() run the whole menu action with no input. Both lambdas capture by
        // value, so they stay valid after makeRecord returns.
        rig->form->RecordDialogHook = [notes](TServiceRecordDialog &dialog) {
            dialog.InstallerEdit()->setText(QStringLiteral("Anna Andersson"));
            dialog.SiteEdit()->setText(QStringLiteral("Storgatan 1, Umeå"));
            dialog.NotesEdit()->setPlainText(notes);
            return int(TServiceRecordDialog::SavePdf);
        };
        rig->form->RecordDialog->ExecuteHook = [path](TFileDialog &dialog) {
            dialog.FileName = path;
            return true;
        };
        rig->form->ui->Serviceprotokoll1->trigger();
    }

private slots:
    void init() { rig = std::make_unique<FormRig>(); }
    void cleanup() { rig.reset(); }

    void recordOfAFullRead()
    {
        // The simulator is started with an extra value option, and the expected pieces below are
        // what a complete read of it gives.
        QVERIFY(rig->startSimulator({QStringLiteral("--value"), QStringLiteral("g=0021")}));
        rig->readAll();
        const QString path = rig->dir.filePath(QStringLiteral("protokoll.pdf"));
        makeRecord(path, QStringLiteral("Sotat och rengjort.\nBytt tändelement."));
        // The ternary keeps at(0) from being reached on an empty list. The first message is shown
        // only when there is one.
        QVERIFY2(rig->shown.isEmpty(), rig->shown.isEmpty() ? "" : qPrintable(rig->shown.at(0).text));
        const QString text = pdfText(path);
        for (const QString &piece :
             {QStringLiteral("Serviceprotokoll"), QStringLiteral("Styrsystem: Kalo40, programversion Kalo40-v2.3"),
              QStringLiteral("Serieport: ") + rig->sim->devicePath(), QStringLiteral("Installatör: Anna Andersson"),
              QStringLiteral("Anläggning: Storgatan 1, Umeå"), QStringLiteral("Sotat och rengjort."),
              QStringLiteral("Bytt tändelement."), QStringLiteral("Tider i sekvens styrning"),
              QStringLiteral("T1 9,97 s (Startdos Skruv/rotor)"), QStringLiteral("Period 10,03 s"),
              QStringLiteral("Reglerparametrar"), QStringLiteral("Önskad Temp 70 °C"), QStringLiteral("Driftbeteende"),
              QStringLiteral("Drifttid 1250 minuter"), QStringLiteral("Förregling stoppar "),
              QStringLiteral("Uraskning stoppar inte"), QStringLiteral("Rökdetektor stoppar "),
              QStringLiteral("Alla värden är lästa från styrsystemet vid detta besök.")})
            QVERIFY2(text.contains(piece), qPrintable(piece + QStringLiteral(" not in: ") + text));
        // After a full read no value may be printed as not read.
        QVERIFY(!text.contains(TServiceRecord::NotRead()));
        // Only the start is checked, since the status message goes on with the file's path.
        QVERIFY(rig->form->ui->StatusBar1->currentMessage().startsWith(QStringLiteral("Serviceprotokollet är sparat")));
    }

    // The installer is remembered for the next record, in a later run too;
    // the customer's site and the notes are the visit's own, and earlier
    // sites are offered only as the site is typed.
    void installerRememberedNotTheCustomer()
    {
        // A first record is saved so that the installer, site and notes get remembered.
        QVERIFY(rig->startSimulator());
        rig->readAll();
        makeRecord(rig->dir.filePath(QStringLiteral("första.pdf")), QStringLiteral("Första besöket"));
        // A new FormRig stands for a later run. Whatever the next dialog shows must come from the
        // remembered settings, not from the first window.
        rig = std::make_unique<FormRig>();
        QString installer, site, notes;
        QStringList offered;
        rig->form->RecordDialogHook = [&](TServiceRecordDialog &dialog) {
            installer = dialog.Installer();
            site = dialog.Site();
            notes = dialog.Notes();
            // The prefix is lower case while the site is "Storgatan…". Finding it therefore shows
            // that the completer matches without regard to case.
            QCompleter *completer = dialog.SiteEdit()->completer();
            completer->setCompletionPrefix(QStringLiteral("storg"));
            // setCurrentRow returns false past the last completion, which ends the loop. With one
            // remembered site, row 0 succeeds and row 1 fails, so exactly one entry is collected.
            for (int i = 0; completer->setCurrentRow(i); ++i)
                offered << completer->currentCompletion();
            // Cancelled, so this second visit writes no record.
            return int(TServiceRecordDialog::Cancelled);
        };
        rig->form->ui->Serviceprotokoll1->trigger();
        QCOMPARE(installer, QStringLiteral("Anna Andersson"));
        // Site and notes start empty even though the first record had both.
        QCOMPARE(site, QString());
        QCOMPARE(notes, QString());
        QCOMPARE(offered, QStringList{QStringLiteral("Storgatan 1, Umeå")});
    }

    // The notes are typed once while the window is open (printed, then
    // saved as a PDF); a line break in a name, typed or remembered, is a
    // blank in the dialog, on the record and in what is remembered.
    void notesKeptNamesOnOneLine()
    {
        QVERIFY(rig->startSimulator());
        rig->readAll();
        const QString first = rig->dir.filePath(QStringLiteral("första.pdf"));
        makeRecord(first, QStringLiteral("Sotat och rengjort.\nBytt tändelement."));
        // The installer is remembered with a line break, behind the dialog's back. The dialog must
        // flatten even a remembered name.
        TSettings::RememberRecord(QStringLiteral("Åsa\nÖberg"), QString());
        QString notes, shownInstaller, installer, site;
        rig->form->RecordDialogHook = [&](TServiceRecordDialog &dialog) {
            notes = dialog.Notes();
            shownInstaller = dialog.InstallerEdit()->text();
            // "\r\n" counts as one line break. "Storgatan 1,\r\nUmeå" is expected back as
            // "Storgatan 1, Umeå", with a single blank.
            dialog.SiteEdit()->setText(QStringLiteral("Storgatan 1,\r\nUmeå"));
            installer = dialog.Installer();
            site = dialog.Site();
            return int(TServiceRecordDialog::SavePdf);
        };
        const QString second = rig->dir.filePath(QStringLiteral("andra.pdf"));
        rig->form->RecordDialog->ExecuteHook = [second](TFileDialog &dialog) {
            dialog.FileName = second;
            return true;
        };
        rig->form->ui->Serviceprotokoll1->trigger();
        // The notes of the first record come back because the same window is still open, unlike in
        // installerRememberedNotTheCustomer.
        QCOMPARE(notes, QStringLiteral("Sotat och rengjort.\nBytt tändelement."));
        QCOMPARE(shownInstaller, QStringLiteral("Åsa Öberg"));
        QCOMPARE(installer, QStringLiteral("Åsa Öberg"));
        QCOMPARE(site, QStringLiteral("Storgatan 1, Umeå"));
        // What is stored is flattened too, not only what the dialog shows.
        QCOMPARE(TSettings::RecordInstaller(), QStringLiteral("Åsa Öberg"));
        const QString text = pdfText(second);
        // pdfText simplifies the text, so the notes' line break reads as one blank between
        // "rengjort." and "Bytt".
        for (const QString &piece : {QStringLiteral("Installatör: Åsa Öberg"), QStringLiteral("Anläggning: Storgatan 1, Umeå"),
                                     QStringLiteral("Anteckningar Sotat och rengjort. Bytt tändelement.")})
            QVERIFY2(text.contains(piece), qPrintable(text));
        // The status bar gives the path in native separators, so the expected message is built the
        // same way.
        QCOMPARE(rig->form->ui->StatusBar1->currentMessage(),
                 QStringLiteral("Serviceprotokollet är sparat i %1.").arg(QDir::toNativeSeparators(second)));
    }

    // The record of a visit, as the window and torvix-cli get it: each
    // change under the window's name and unit, the file's key last; what
    // was asked beside what the controller stores where the two differ;
    // the names on one line, in the record and in the store.
    void recordOfTheVisit_data()
    {
        // options go to the simulator. files is a list of files, sent one after another, each a
        // list of "key=raw@text" pairs. changes is the exact list of lines expected under
        // "Ändringar".
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<QStringList>>("files");
        QTest::addColumn<QString>("installer");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QStringList>("changes");
        const QString anna = QStringLiteral("Anna Andersson");
        const QString street = QStringLiteral("Storgatan 1, Umeå");
        // Only TempSet has a unit, "°C"; the other two lines end with the key but show no unit.
        QTest::newRow("a change with a unit, keys without one")
            << QStringList() << QList<QStringList>{{"TempSet=74@74", "PT=5@5", "Integrator=150@150"}} << anna << street
            << QStringList{"Önskad Temp: 70 → 74 °C, kl. 09:45 (TempSet)", "K-Värde Täljare: 3 → 5, kl. 09:45 (PT)",
                           "Ti.Integrator: 120 → 150, kl. 09:45 (Integrator)"};
        // The expected lines come out as T1 then T2, the reverse of the file. The comparison pins
        // the record's own order, not the order in which values were sent. T2 asks 30 s but the
        // stored value reads 29,95 s, so both are shown.
        QTest::newRow("a time stored otherwise than asked, and one stored as asked")
            << QStringList() << QList<QStringList>{{"T2=457@30", "T1=183@12"}} << anna << street
            << QStringList{"T1: 9,97 → 12 s, kl. 09:45", "T2: 30 s begärt, 29,95 s lagrat, var 30,02 s, kl. 09:45"};
        // With these simulator options the expected lines carry "bekräftad vid avläsning".
        QTest::newRow("confirmed by a reading")
            << QStringList{"--cr-only-write", "U", "--cr-only-write", "N"}
            << QList<QStringList>{{"TempSet=72@72", "T2=457@30"}} << anna << street
            << QStringList{"T2: 30 s begärt, 29,95 s lagrat, var 30,02 s, bekräftad vid avläsning, kl. 09:45",
                           "Önskad Temp: 70 → 72 °C, bekräftad vid avläsning, kl. 09:45 (TempSet)"};
        // The second file sends back the earlier values. Each change nets out, and the record says
        // "ändrad och återställd till" with the final value.
        QTest::newRow("changed and restored")
            << QStringList() << QList<QStringList>{{"TempSet=72@72", "T2=457@30"}, {"TempSet=70@70", "T2=458@30,02"}}
            << anna << street
            << QStringList{"T2: ändrad och återställd till 30,02 s, kl. 09:45",
                           "Önskad Temp: ändrad och återställd till 70 °C, kl. 09:45 (TempSet)"};
        // One key gives a single line listing each alarm whose setting changed, "stoppar → stoppar
        // inte", with the key last.
        QTest::newRow("the alarm mask")
            << QStringList() << QList<QStringList>{{"LarmMask=15@15"}} << anna << street
            << QStringList{"Stanna vid larm: Maxtemperatur stoppar → stoppar inte, Rökdetektor stoppar → stoppar "
                           "inte, kl. 09:45 (LarmMask)"};
        // No files, so no change lines. The installer and site hold "\n", "\r\n", a trailing blank
        // and a tab, and all must reduce to "Anna Andersson" and "Storgatan 1, Umeå", as checked
        // below.
        QTest::newRow("names with line breaks")
            << QStringList() << QList<QStringList>() << QStringLiteral("Anna\nAndersson ")
            << QStringLiteral("Storgatan 1,\r\nUmeå\t") << QStringList{"Inga värden ändrades i styrsystemet vid detta besök."};
    }
    void recordOfTheVisit()
    {
        QFETCH(QStringList, options);
        QFETCH(QList<QStringList>, files);
        QFETCH(QString, installer);
        QFETCH(QString, site);
        QFETCH(QStringList, changes);
        // Not the window's: the record as the core makes it, each row from a
        // store of its own (the window has not opened one).
        QDir(TSettings::DataFolder()).removeRecursively();
        // A fixed clock makes "kl. 09:45" and "Datum: 2026-12-15 09:45" predictable. The same now
        // is later used to ask the store for open visits.
        QDateTime now(QDate(2026, 12, 15), QTime(9, 45));
        SimulatorProcess sim(options);
        QVERIFY(sim.start());
        TConnection controller(sim.devicePath());
        // The clock is set before ReadAll, so every timestamp of the visit comes from now.
        controller.Visit().Clock = [&now] { return now; };
        controller.Visit().ReadAll();
        // Files are sent in list order; the "changed and restored" row relies on this.
        for (const QStringList &file : files)
            controller.Visit().SendValues(written(file), QStringLiteral("fil.Txt"), true);

        // The record is built straight from the visit with installer, site and the notes "Sotat.",
        // with no dialog involved.
        const TServiceRecord record =
            TServiceRecord::OfVisit(controller.Visit(), {installer, site, QStringLiteral("Sotat.")});
        const QStringList lines = record.Lines();
        // Only the change lines are compared exactly; the other lines are merely looked for.
        QCOMPARE(section(lines, QStringLiteral("Ändringar")), changes);
        QVERIFY(lines.contains(QStringLiteral("Installatör: Anna Andersson")));
        QVERIFY(lines.contains(QStringLiteral("Anläggning: Storgatan 1, Umeå")));
        QVERIFY(lines.contains(QStringLiteral("Serieport: ") + sim.devicePath()));
        QVERIFY(lines.contains(QStringLiteral("Datum: 2026-12-15 09:45")));
        // The data folder was removed at the start, so the store holds only this visit. Exactly
        // one open visit is expected, with names on one line.
        TStore store;
        QVERIFY(store.Open().Ok());
        const QList<TStoredVisit> visits = store.OpenVisits(now, TVisit::IdleHours);
        QCOMPARE(visits.size(), 1);
        QCOMPARE(visits.at(0).Installer, QStringLiteral("Anna Andersson"));
        QCOMPARE(visits.at(0).Site, QStringLiteral("Storgatan 1, Umeå"));
    }

    // The latest sites first, each once, and no more than ten of them.
    void recentSites()
    {
        // After the loop the ten newest are Gata 12 down to Gata 3. Remembering Gata 7 again moves
        // it to the front: Gata 7, Gata 12, Gata 11, …. It is still listed once.
        for (int n = 1; n <= 12; ++n)
            TSettings::RememberRecord(QStringLiteral("Anna"), QStringLiteral("Gata %1").arg(n));
        TSettings::RememberRecord(QStringLiteral("Anna"), QStringLiteral("Gata 7"));
        // An empty site adds nothing, so Gata 7 stays first and there are still ten. The installer
        // last remembered, Bo, is the one kept.
        TSettings::RememberRecord(QStringLiteral("Bo"), QString());
        const QStringList sites = TSettings::RecentSites();
        QCOMPARE(sites.size(), 10);
        QCOMPARE(sites.mid(0, 3), (QStringList{"Gata 7", "Gata 12", "Gata 11"}));
        QCOMPARE(sites.count(QStringLiteral("Gata 7")), 1);
        QCOMPARE(TSettings::RecordInstaller(), QStringLiteral("Bo"));
    }

    // A value never read is "ej läst", never a number, and the record says
    // which were not read.
    void recordOfAPartialRead()
    {
        // The simulator option cuts the read short. The lines below show which values came in (T1,
        // T2B) and which did not.
        QVERIFY(rig->startSimulator({QStringLiteral("--stop-after"), QStringLiteral("3")}));
        rig->readAll();
        // The messages of the broken read are dropped; this test does not check them.
        rig->shown.clear();
        TServiceRecord record;
        // Items are taken straight from the window's IOList, without the dialog.
        record.Content = record.Items(*rig->form->IOList);
        const QStringList lines = record.Lines();
        QVERIFY(lines.contains(QStringLiteral("T1 9,97 s (Startdos Skruv/rotor)")));
        QVERIFY(lines.contains(QStringLiteral("T2B 15,01 s (Uppstart, Rotor Från)")));
        // "ej läst" takes the place of the number, while the unit and the caption stay.
        QVERIFY(lines.contains(QStringLiteral("T3 ej läst s (Uppstart, Tid mellan varmluft och Rotor")));
        QVERIFY(lines.contains(QStringLiteral("Önskad Temp ej läst °C")));
        QVERIFY(lines.contains(QStringLiteral("Förregling ej läst")));
        QVERIFY(lines.contains(QStringLiteral("Styrsystem: Kalo40, programversion ej läst")));
        // The last line names the values not read.
        QVERIFY2(lines.last().contains(QStringLiteral("T3, T4, Period")), qPrintable(lines.last()));

        const QString path = rig->dir.filePath(QStringLiteral("del.pdf"));
        makeRecord(path);
        const QString text = pdfText(path);
        // The PDF saved through the dialog marks unread values the same way.
        QVERIFY(text.contains(QStringLiteral("VMax ej läst s (Maxtid")));
        QVERIFY(text.contains(QStringLiteral("Inte lästa från styrsystemet vid detta besök:")));
    }

    // A value the user changed but the controller has not confirmed is not
    // printed as the controller's.
    // A change not sent yet is not how the burner is set: the record keeps
    // the controller's value and says what waits.
    void changeNotSentIsNotRecorded()
    {
        QVERIFY(rig->startSimulator());
        rig->readAll();
        // Clicking the LED changes the alarm setting in the window only; nothing is sent. The
        // record must still print the controller's value and name the group that waits.
        QTest::mouseClick(rig->form->ui->Led36, Qt::LeftButton);
        TServiceRecord record;
        record.Content = record.Items(*rig->form->IOList);
        const QStringList lines = record.Lines();
        QVERIFY(lines.contains(QStringLiteral("Ej definerat stoppar inte")));
        QVERIFY(lines.contains(QStringLiteral("T1 9,97 s (Startdos Skruv/rotor)")));
        QVERIFY(lines.contains(QStringLiteral("Ändrat men inte skickat till styrsystemet, så här står styrsystemets "
                                              "värde: Larmhantering.")));
    }

    // However long the notes, a group of the record stays on one page, and
    // each page says which of how many it is.
    void pagesKeepGroupsWhole_data()
    {
        QTest::addColumn<int>("noteLines");
        // The note counts push different groups against a page break.
        for (const int lines : {0, 8, 14, 20, 26, 34, 60})
            QTest::addRow("%d lines of notes", lines) << lines;
    }
    void pagesKeepGroupsWhole()
    {
        QFETCH(int, noteLines);
        QVERIFY(rig->startSimulator());
        rig->readAll();
        TServiceRecord record;
        record.Installer = QStringLiteral("Anna Andersson");
        QStringList notes;
        for (int i = 1; i <= noteLines; ++i)
            notes << QStringLiteral("Anteckning %1").arg(i);
        record.Notes = notes.join(u'\n');
        record.When = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
        const QString path = rig->dir.filePath(QStringLiteral("sidor.pdf"));
        record.Content = record.Items(*rig->form->IOList);
        // WritePdf reports failure through TOutcome, and its Error is shown if it fails.
        const TOutcome written = record.WritePdf(path);
        QVERIFY2(written.Ok(), qPrintable(written.Error));

        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QVERIFY(process.waitForFinished(30000));
        // Compatibility forms undo the ligatures ("deﬁnerat").
        QStringList pages = QString::fromUtf8(process.readAllStandardOutput())
                                .normalized(QString::NormalizationForm_KC)
                                .split(u'\f');
        // pdftotext ends each page with a form feed, so the split leaves an empty last piece.
        // Dropping it makes pages.size() the page count.
        if (pages.constLast().trimmed().isEmpty())
            pages.removeLast();
        // Page i (from 0) must read "Sida i+1 av n"; with three pages, index 1 needs "Sida 2 av
        // 3".
        for (int i = 0; i < pages.size(); ++i)
            QVERIFY2(pages.at(i).contains(QStringLiteral("Sida %1 av %2").arg(i + 1).arg(pages.size())),
                     qPrintable(pages.at(i)));
        // Gives the first page holding the text, or -1 if none does. A label that also appears on
        // an earlier page is therefore counted on that earlier page.
        const auto pageOf = [&pages](const QString &text) {
            for (int i = 0; i < pages.size(); ++i)
                if (pages.at(i).contains(text))
                    return i;
            return -1;
        };
        const int alarms = pageOf(QStringLiteral("Larmhantering: stanna vid larm"));
        QVERIFY(alarms >= 0);
        // The blank after each alarm name keeps a name from matching where it is only the start of
        // a longer word.
        for (const char *name : AlarmNames())
            QCOMPARE(pageOf(QString::fromUtf8(name) + u' '), alarms);
        // Every row label must be on the same page as its group's title, whatever the notes push
        // down.
        for (const TCaptionGroup &group : ParameterGroups())
            for (int i = 0; i < int(group.Rows.size()); ++i)
                QCOMPARE(pageOf(QString::fromUtf8(group.Rows[i].Label)), pageOf(QString::fromUtf8(group.Title)));
        // The closing line must stay on the page of the "Avläsning" heading.
        QCOMPARE(pageOf(QStringLiteral("Alla värden är lästa")), pageOf(QStringLiteral("Avläsning")));
    }

    // No word of the record is cut, at any page size and resolution: with
    // old values marked ("stoppar inte *" in bold), each row reads whole.
    void nothingClipped_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("resolution");
        // Three page sizes times three resolutions give nine rows.
        for (const auto &[name, page] : {std::pair{"A4", QPageSize::A4}, std::pair{"A5", QPageSize::A5},
                                         std::pair{"Letter", QPageSize::Letter}})
            for (const int resolution : {72, 300, 1200})
                QTest::addRow("%s at %d dpi", name, resolution) << int(page) << resolution;
    }
    void nothingClipped()
    {
        QFETCH(int, page);
        QFETCH(int, resolution);
        // The simulator answers for every point and then falls silent. The first read is full; the
        // second finds no contact, which gives exactly one message.
        QVERIFY(rig->startSimulator({QStringLiteral("--stop-after"), QString::number(PointCount)}));
        rig->readAll();
        rig->readAll(); // no contact: every value is marked as read before
        QCOMPARE(rig->shown.size(), 1);
        TServiceRecord record;
        record.Installer = QStringLiteral("Anna Andersson");
        record.Site = QStringLiteral("Storgatan 1, Umeå");
        record.Port = rig->sim->devicePath();
        record.When = QDateTime(QDate(2026, 12, 15), QTime(10, 0));
        record.Content = record.Items(*rig->form->IOList);
        const QString path = rig->dir.filePath(QStringLiteral("klippt.pdf"));
        {
            // The writer lives in its own block, so the PDF is finished and closed before
            // pdftotext reads it.
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::PageSizeId(page)));
            // With zero margins the record's own layout has to fit the whole page.
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            writer.setResolution(resolution);
            record.Paint(writer);
        }
        // Compatibility forms undo the ligatures ("deﬁnerat"); the blanks go,
        // as pdftotext guesses them from the spacing ("3*" for "3 *").
        const QString text = pdfText(path).normalized(QString::NormalizationForm_KC).remove(u' ');
        int rows = 0;
        for (const TServiceRecord::Item &item : record.Content) {
            if (item.kind != TServiceRecord::Item::Row)
                continue;
            ++rows;
            // Blanks are removed on both sides, so only the characters and their order count. Each
            // row's label and value must appear together and uncut.
            const QString row = QString(item.label + item.value).remove(u' ');
            QVERIFY2(text.contains(row), qPrintable(item.label + u' ' + item.value));
        }
        // More than eight rows must have been checked, so the loop cannot pass with nothing to
        // check.
        QVERIFY(rows > 8);
        // After the failed second read, values carry the old-value mark: "stoppar inte *" appears
        // as "stopparinte*" once blanks are removed.
        QVERIFY(text.contains(QStringLiteral("stopparinte*")));
    }

    // The record lists the window's groups and rows as the window shows them.
    void captionsMatchTheWindow()
    {
        // Each caption row is traced to its point and line edit. The accessible name must equal
        // the label, and the parent group box's title must equal the group title.
        for (const TCaptionGroup &group : ParameterGroups()) {
            for (int i = 0; i < int(group.Rows.size()); ++i) {
                const TPointCaption &row = group.Rows[i];
                TSmIO *point = rig->form->Point(QString::fromUtf8(row.Title));
                QVERIFY2(point && rig->form->Box(point), row.Title);
                QLineEdit *edit = rig->form->Box(point);
                QCOMPARE(edit->accessibleName(), QString::fromUtf8(row.Label));
                auto *box = qobject_cast<QGroupBox *>(edit->parentWidget());
                QVERIFY(box);
                QCOMPARE(box->title(), QString::fromUtf8(group.Title));
                QString unit;
                // The unit is a label to the right of the edit within 4 px vertically; if several
                // qualify, the last one found wins.
                for (QLabel *label : box->findChildren<QLabel *>())
                    if (label->x() > edit->x() && qAbs(label->y() - edit->y()) <= 4)
                        unit = label->text();
                QCOMPARE(unit, QString::fromUtf8(row.Unit));
                // In the window's order, top to bottom.
                if (i > 0)
                    QVERIFY(rig->form->Box(rig->form->Point(QString::fromUtf8(group.Rows[i - 1].Title)))->y() < edit->y());
            }
        }
        // The eight alarm LEDs carry the alarm names in bit order.
        for (int bit = 0; bit < 8; ++bit)
            QCOMPARE(rig->form->LarmLeds.at(bit)->accessibleName(), QString::fromUtf8(AlarmNames()[bit]));
    }

    // One read request of the version, nothing else, and an answer only
    // from a controller counts.
    void probe_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("detail");
        QTest::newRow("controller") << QStringList() << true << "Kalo40-v2.3";
        QTest::newRow("silent") << QStringList{"--silent"} << false << "frågad, inget svar inom en sekund";
        // The simulator answers with a foreign reply, which must not count as a controller.
        QTest::newRow("another device's reply") << QStringList{"--foreign", "205A303030310D"} << false
                                                << "svarar, men inte som ett styrsystem";
    }
    void probe()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, answered);
        QFETCH(QString, detail);
        SimulatorProcess sim(options);
        QVERIFY(sim.start());
        const TProbeOutcome outcome = ProbeController(sim.devicePath());
        QCOMPARE(outcome.Answered, answered);
        QCOMPARE(outcome.Detail, detail);
        // In every row exactly one frame, the version request, reaches the simulator.
        QCOMPARE(sim.receivedFrames(), QList<QByteArray>{" RV\r"});
    }

    // A port that cannot be opened is skipped, not asked: the port layer's
    // words, then the Swedish as the message box has it.
    void probeOfAPortNotOpened()
    {
        // A device that does not exist is skipped. The detail gives "hoppas över:", the port
        // layer's text, then the Swedish explanation.
        const TProbeOutcome missing = ProbeController(QStringLiteral("/dev/ttyTorvixMissing0"));
        QVERIFY(!missing.Answered);
        QCOMPARE(missing.Detail, QStringLiteral("hoppas över: ie_BadId - Specified comport doesn't exist. Porten finns "
                                                "inte."));

        SimulatorProcess sim;
        QVERIFY(sim.start());
        // holder opens the port first and keeps it open until the test ends. The probe then finds
        // the port in use.
        TComPort holder;
        holder.SetComName(sim.devicePath());
        holder.SetOpen(true);
        const TProbeOutcome held = ProbeController(sim.devicePath());
        QVERIFY(!held.Answered);
        QCOMPARE(held.Detail, QStringLiteral("hoppas över: ie_Open - device already open. Ett annat program använder "
                                             "porten. Stäng det programmet om styrsystemet sitter här."));
        // Nothing was sent, because the held port was skipped, not asked.
        QVERIFY(sim.receivedFrames().isEmpty());
    }

    // "Sök styrsystem" asks port by port, skips the silent one with its
    // reason, and preselects the one that answered.
    void searchInTheChooser()
    {
        SimulatorProcess silent({QStringLiteral("--silent")});
        SimulatorProcess answering;
        QVERIFY(silent.start());
        QVERIFY(answering.start());
        // The chooser's search calls this probe for each port. The probe writes the outcome's
        // detail for the log and reports whether a controller answered.
        TComSelectForm form(nullptr, TPortQuestion::Change, [](const QString &device, QString &detail) {
            const TProbeOutcome outcome = ProbeController(device);
            detail = outcome.Detail;
            return outcome.Answered;
        });
        // Only these two: other lines on this machine are none of the test's business.
        QComboBox *list = form.PortList();
        // Going backwards keeps removeItem from shifting items not yet visited.
        for (int i = list->count() - 1; i >= 0; --i) {
            const QString device = list->itemData(i).toString();
            if (device != silent.devicePath() && device != answering.devicePath())
                list->removeItem(i);
        }
        // Puts the silent port first. From [answering, silent], inserting item 1 at 0 gives
        // [silent, answering, silent], and removing index 2 leaves [silent, answering].
        if (list->itemData(0).toString() != silent.devicePath()) {
            list->insertItem(0, list->itemText(1), list->itemData(1));
            list->removeItem(2);
        }
        list->setCurrentIndex(0);
        form.show();
        QVERIFY(form.SearchBtn());
        QTest::mouseClick(form.SearchBtn(), Qt::LeftButton);
        // After the search the port that answered is the one selected, not the silent one that was
        // current.
        QCOMPARE(form.SelectedDevice(), answering.devicePath());
        const QString log = form.SearchLog()->toPlainText();
        QVERIFY2(log.contains(silent.devicePath() + QStringLiteral(": frågad, inget svar inom en sekund")), qPrintable(log));
        QVERIFY2(log.contains(answering.devicePath() + QStringLiteral(": styrsystemet svarar (Kalo40-v2.3)")),
                 qPrintable(log));
        // Each port was asked exactly once, with one version request.
        QCOMPARE(silent.receivedFrames(), QList<QByteArray>{" RV\r"});
        QCOMPARE(answering.receivedFrames(), QList<QByteArray>{" RV\r"});
    }
};

// A main of its own, not QTEST_MAIN: the tests run under TApplication, with its title set before
// any test starts.
int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TApplication::SetTitle(QStringLiteral("Torvix"));
    TestRecord test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_record.moc"
