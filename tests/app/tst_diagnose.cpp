// The line check in the window: from the no-contact message's button and
// from the menu, against the simulator set up for each finding.

#include "FormRig.h"

#include "LineCheckDialog.h"
#include "PortChooser.h"
#include "TrafficLog.h"
#include "TrafficView.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

const QString NoContact = QStringLiteral("Ingen kontakt med styrsystemet!.\n\rKontrollera kabeln och att rätt serieport används.");

// The buttons of the messages shown, and the one to press.
struct Buttons
{
    Buttons() { SetMessageButtonSink([this](const QString &, const QStringList &b) { offered << b; return press; }); }
    ~Buttons() { SetMessageButtonSink(nullptr); }
    Buttons(const Buttons &) = delete;
    Buttons &operator=(const Buttons &) = delete;

    QList<QStringList> offered;
    int press = -1;
};

// The line check's dialogs as the window shows them, answered by choice.
struct Dialogs
{
    explicit Dialogs(TFormMain &form, int choice = QDialog::Rejected)
    {
        form.LineCheckDialogHook = [this, choice](TLineCheckDialog &dialog) {
            summaries << dialog.Summary()->text();
            findings << dialog.Check().Finding;
            searchOffered << (dialog.SearchButton() != nullptr);
            evidence = dialog.Evidence()->text();
            return choice;
        };
    }
    QStringList summaries;
    QList<TLineFinding> findings;
    QList<bool> searchOffered;
    QString evidence;
};

QStringList Notes(const TTrafficLog &log)
{
    QStringList notes;
    for (qsizetype i = 0; i < log.Count(); ++i)
        if (log.Entry(i).Direction == TTrafficDirection::Note)
            notes << QString::fromUtf8(log.Entry(i).Bytes);
    return notes;
}

} // namespace

Q_DECLARE_METATYPE(TLineFinding)

class TestDiagnose : public QObject
{
    Q_OBJECT

private slots:
    // Each finding through the window: a pass whose cause is the line (no
    // answer, a reply cut short or unreadable) offers the check beside OK in
    // its error box (whose text stays as it was); a line that works leaves it
    // to the menu. Only reads go out.
    void findings_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message"); // how the pass's message begins; empty: checked from the menu
        QTest::addColumn<TLineFinding>("finding");
        QTest::addColumn<QString>("summary"); // %1: the port
        const QString noContact = NoContact + QStringLiteral("\n\n");
        QTest::newRow("switched off") << QStringList{"--silent"}
                                      << noContact + "Inget svar kom på läsbegäran för T1 inom en sekund."
                                      << TLineFinding::NoReply << "Ingenting kommer tillbaka på %1.";
        QTest::newRow("wrong speed") << QStringList{"--foreign", "F880001EE0FE"}
                                     << noContact + "Svaret på läsbegäran för T1 var \""
                                     << TLineFinding::ForeignBytes
                                     << "Det kommer tecken på %1, men aldrig ett svar från styrsystemet.";
        QTest::newRow("answers lost") << QStringList{"--drop-every", "3"}
                                      << noContact + "Inget svar kom på läsbegäran för T2B inom en sekund."
                                      << TLineFinding::MarginalLine
                                      << "Styrsystemet svarar på %1, men förbindelsen är störd.";
        // The echo of " RM" reads as a reply of another point's (R), which is
        // no answer to the request in hand: no contact.
        QTest::newRow("loop-back plug") << QStringList{"--echo", "--silent"}
                                        << noContact + "Inget svar kom på läsbegäran för T1 inom en sekund, bara ett "
                                                       "vilset svar för VMax."
                                        << TLineFinding::Echo << "Det som skickas på %1 kommer tillbaka som eko.";
        QTest::newRow("answers") << QStringList{} << QString() << TLineFinding::Answers
                                 << "Styrsystemet svarar som det ska på %1.";
    }
    void findings()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        QFETCH(TLineFinding, finding);
        QFETCH(QString, summary);
        FormRig rig;
        QVERIFY(rig.startSimulator(options));
        Buttons buttons;
        buttons.press = 0;
        Dialogs dialogs(*rig.form);
        const QString port = rig.sim->devicePath();

        if (message.isEmpty()) {
            rig.form->ui->FelsokForbindelsen1->trigger();
            QCOMPARE(rig.preselected.size(), 1);
            QVERIFY(buttons.offered.isEmpty());
        } else {
            // As the user reads: the button's handler shows what ended the pass.
            QTest::mouseClick(rig.form->ui->ButtonUpdateAll, Qt::LeftButton);
            QCOMPARE(rig.shown.size(), 1);
            QVERIFY2(rig.shown.at(0).text.startsWith(message), qPrintable(rig.shown.at(0).text));
            QCOMPARE(rig.shown.at(0).kind, TMessageKind::Error);
            QCOMPARE(buttons.offered, QList<QStringList>{{QStringLiteral("Felsök förbindelsen…")}});
        }
        QCOMPARE(dialogs.summaries, QStringList{summary.arg(port)});
        QCOMPARE(dialogs.findings, QList<TLineFinding>{finding});
        // One box: the dialog's, nothing more.
        QCOMPARE(rig.shown.size(), message.isEmpty() ? 0 : 1);
        QCOMPARE(rig.form->statusBar()->currentMessage(), summary.arg(port));

        // The traffic view has the check's frames and what it found.
        const QStringList notes = Notes(*rig.form->TrafficLog);
        QVERIFY2(notes.contains(QStringLiteral("Felsöker förbindelsen på %1").arg(port)), qPrintable(notes.join(u'\n')));
        QVERIFY2(notes.contains(summary.arg(port)), qPrintable(notes.join(u'\n')));
        QVERIFY(notes.contains(QStringLiteral("Gör så här:")));
        // Its heading carries the time the check began, above its exchanges.
        const TTrafficLog &log = *rig.form->TrafficLog;
        qsizetype heading = -1;
        for (qsizetype i = 0; i < log.Count(); ++i)
            if (QString::fromUtf8(log.Entry(i).Bytes) == QStringLiteral("Felsöker förbindelsen på %1").arg(port))
                heading = i;
        QVERIFY(heading >= 0 && heading + 1 < log.Count());
        QCOMPARE_NE(log.Entry(heading + 1).Direction, TTrafficDirection::Note);
        QCOMPARE_LE(log.Entry(heading).Time, log.Entry(heading + 1).Time);

        rig.sim->stop();
        const QList<QByteArray> frames = rig.sim->receivedFrames();
        QVERIFY(!frames.isEmpty());
        for (const QByteArray &frame : frames)
            QVERIFY2(frame.size() == 4 && frame.startsWith(" R") && frame.endsWith('\r'), frame.toHex(' ').constData());
        QVERIFY(!rig.form->ComPort1->Open());
    }

    // OK alone checks nothing.
    void okChecksNothing()
    {
        FormRig rig;
        QVERIFY(rig.startSimulator({QStringLiteral("--silent")}));
        Buttons buttons;
        Dialogs dialogs(*rig.form);
        rig.readAll();
        QCOMPARE(buttons.offered.size(), 1);
        QVERIFY(dialogs.summaries.isEmpty());
        QCOMPARE(rig.sim->receivedFrames(), QList<QByteArray>{" RM\r"});
    }

    // A port that cannot be opened is a finding of its own, and the ports
    // that exist are named.
    void missingPort()
    {
        FormRig rig;
        SimulatorProcess other;
        QVERIFY(other.start());
        Dialogs dialogs(*rig.form);
        const QString missing = QStringLiteral("/dev/ttyTorvixMissing");
        rig.form->ComPort1->SetComName(missing);
        rig.form->ui->FelsokForbindelsen1->trigger();
        QCOMPARE(dialogs.findings, QList<TLineFinding>{TLineFinding::PortMissing});
        QCOMPARE(dialogs.summaries, QStringList{QStringLiteral("Serieporten %1 finns inte.").arg(missing)});
        QVERIFY2(dialogs.evidence.contains(other.devicePath()), qPrintable(dialogs.evidence));
        QCOMPARE(dialogs.searchOffered, QList<bool>{true});
        QVERIFY(other.receivedFrames().isEmpty());
    }

    // With nothing coming back the dialog offers to search the other ports;
    // the one that answers becomes the port, and the next read works there.
    void searchTheOtherPorts()
    {
        FormRig rig;
        QVERIFY(rig.startSimulator({QStringLiteral("--silent")}));
        SimulatorProcess answering;
        QVERIFY(answering.start());
        Buttons buttons;
        buttons.press = 0;
        Dialogs dialogs(*rig.form, TLineCheckDialog::SearchPorts);
        QStringList searched;
        rig.form->PortSearchHook = [&](TComSelectForm &chooser) {
            chooser.show();
            // Only the two simulators: the machine's other lines are not the test's.
            QComboBox *list = chooser.PortList();
            for (int i = list->count() - 1; i >= 0; --i) {
                const QString device = list->itemData(i).toString();
                if (device != rig.sim->devicePath() && device != answering.devicePath())
                    list->removeItem(i);
            }
            searched << chooser.Search();
            return int(QDialog::Accepted);
        };
        rig.readAll();
        QCOMPARE(dialogs.searchOffered, QList<bool>{true});
        QCOMPARE(searched, QStringList{answering.devicePath()});
        QCOMPARE(rig.form->ComPort1->ComName(), answering.devicePath());
        rig.readAll();
        QCOMPARE(answering.receivedFrames().size(), 1 + PointCount);
        QCOMPARE(rig.shown.size(), 1);
    }

    // "Visa trafik" opens the traffic view on the check.
    void showTheTraffic()
    {
        FormRig rig;
        QVERIFY(rig.startSimulator({QStringLiteral("--echo"), QStringLiteral("--silent")}));
        Dialogs dialogs(*rig.form, TLineCheckDialog::ShowTraffic);
        rig.form->ui->FelsokForbindelsen1->trigger();
        QVERIFY(rig.form->FormTraffic);
        QVERIFY(rig.form->FormTraffic->isVisible());
        const QString shown = rig.form->FormTraffic->findChild<QPlainTextEdit *>(QStringLiteral("Lines"))->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("Skickat   \" RV<CR>\"")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Mottaget  \" RV<CR>\"")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Torvix    Det som skickas på")), qPrintable(shown));
    }

    // During a pass the check cannot start: the port is the pass's.
    void notDuringAPass()
    {
        FormRig rig;
        QVERIFY(rig.startSimulator({QStringLiteral("--silent")}));
        bool enabledDuringPass = true;
        QTimer::singleShot(0, this, [&] { enabledDuringPass = rig.form->ui->FelsokForbindelsen1->isEnabled(); });
        rig.readAll();
        QVERIFY(!enabledDuringPass);
        QVERIFY(rig.form->ui->FelsokForbindelsen1->isEnabled());
    }

    // The dialog itself: its texts, its buttons, and Enter and Escape close it.
    void dialogKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }
    void dialogKeys()
    {
        QFETCH(int, key);
        TLineCheck check;
        check.Port = QStringLiteral("/dev/ttyUSB0");
        check.Finding = TLineFinding::NoReply;
        check.Summary = QStringLiteral("Ingenting kommer tillbaka på /dev/ttyUSB0.");
        check.Evidence = QStringList{QStringLiteral("ett"), QStringLiteral("två")};
        check.Advice = QStringList{QStringLiteral("tre")};
        TLineCheckDialog dialog(check, false);
        QCOMPARE(dialog.Evidence()->text(), QStringLiteral("• ett\n• två"));
        QCOMPARE(dialog.Advice()->text(), QStringLiteral("• tre"));
        QVERIFY(!dialog.SearchButton());
        QVERIFY(dialog.CloseButton()->isDefault());
        QTimer::singleShot(0, &dialog, [&dialog, key] { QTest::keyClick(&dialog, Qt::Key(key)); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }

    // A box opens on top of the program's window, also when no window is
    // active, and the buttons beside OK answer by their place.
    void boxOnTopOfItsWindow_data()
    {
        QTest::addColumn<int>("key"); // 0: the first button beside OK is clicked
        QTest::addColumn<int>("chosen");
        QTest::newRow("button beside OK") << 0 << 0;
        QTest::newRow("Enter: OK") << int(Qt::Key_Return) << -1;
        QTest::newRow("Escape: OK") << int(Qt::Key_Escape) << -1;
    }
    void boxOnTopOfItsWindow()
    {
        QFETCH(int, key);
        QFETCH(int, chosen);
        QMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(nullptr);
        QWidget *owner = nullptr;
        bool modal = false;
        bool active = false;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            owner = box->parentWidget();
            modal = box->isModal();
            active = QTest::qWaitFor([box] { return QApplication::activeWindow() == box; });
            if (key == 0) {
                for (QAbstractButton *button : box->buttons())
                    if (button->text() == QStringLiteral("Felsök förbindelsen…"))
                        button->click();
            } else
                QTest::keyClick(box, Qt::Key(key));
        });
        QCOMPARE(ShowMessage(QStringLiteral("Ingen kontakt."), {QStringLiteral("Felsök förbindelsen…")}), chosen);
        QCOMPARE(owner, &window);
        QVERIFY(modal);
        QVERIFY(active);
    }
};

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TApplication::SetTitle(QStringLiteral("Torvix"));
    TestDiagnose test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_diagnose.moc"
