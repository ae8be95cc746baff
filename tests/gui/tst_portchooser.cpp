/*
 * Tests the serial port chooser dialog, the port enumeration that fills it, the choice of a likely
 * port, and TComPort asking for a port through the chooser. Several tests start a SimulatorProcess
 * whose pseudo-terminal path appears in the list with the description Virtual. Tests of the static
 * Choose, which blocks while the dialog runs, first arm WhenShown: a timer that polls for the form
 * as the active modal widget, acts on it once and deletes itself. Other tests build the form
 * directly and drive its editable combo box with QTest key and mouse events. One test opens
 * pseudo-terminals with POSIX calls, so the file depends on POSIX headers.
 */
#include "ComPort.h"
#include "Exceptions.h"
#include "PortChooser.h"
#include "SerialPorts.h"
#include "SimulatorProcess.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <functional>
#include <cstdlib>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using Port = QPair<QString, QString>;

// This is the description the enumeration gives pseudo-terminal lines. Tests compare it with list
// entries and with the form's description label.
const QString Virtual = QStringLiteral("Virtuell serieport");

// Only the device paths are kept, so membership checks ignore descriptions.
QStringList Devices(const QList<Port> &ports)
{
    QStringList devices;
    for (const Port &port : ports)
        devices.append(port.first);
    return devices;
}

} // namespace

class TestPortChooser : public QObject
{
    Q_OBJECT

    // Acts on the chooser as soon as it is shown modally.
    void WhenShown(const std::function<void(TComSelectForm *)> &act)
    {
        // Parenting the timer to the test object keeps it alive until it fires. It polls every 10
        // ms because the form only appears once Choose is already blocked in its dialog.
        auto *watch = new QTimer(this);
        watch->setInterval(10);
        // act is captured by value because the caller's function object may be gone by the time
        // the timer fires. Stopping and deleteLater make act run exactly once.
        connect(watch, &QTimer::timeout, this, [watch, act] {
            if (auto *form = qobject_cast<TComSelectForm *>(QApplication::activeModalWidget())) {
                watch->stop();
                watch->deleteLater();
                act(form);
            }
        });
        watch->start();
    }

    static void Type(TComSelectForm *form, const QString &text)
    {
        QLineEdit *edit = form->PortList()->lineEdit();
        // Clearing first makes the typed text replace the preselected device instead of extending
        // it.
        edit->clear();
        QTest::keyClicks(edit, text);
    }

private slots:
    void texts_data()
    {
        QTest::addColumn<int>("question");
        QTest::addColumn<QStringList>("captions"); // title, two lines, OK, Cancel
        QTest::addColumn<QString>("swedish");      // how the Swedish after English lines begins
        // The Invalid question shows English texts plus a Swedish explanation label. The Change
        // question is Swedish throughout and hides that label, which is why its prefix is empty.
        QTest::newRow("no usable port") << int(TPortQuestion::Invalid)
                                        << QStringList{"Select Port", "The configured serial port is not valid.",
                                                       "Please choose another port.", "OK", "Cancel"}
                                        << "Ingen serieport är vald än. Porten nedan är Torvix förslag och kan mycket "
                                           "väl vara rätt: tryck på OK";
        QTest::newRow("the user changes it")
            << int(TPortQuestion::Change)
            << QStringList{"Byt serieport", "Välj den serieport som styrsystemet är anslutet till.",
                           "Den används från nästa överföring.", "OK", "Avbryt"}
            << QString();
    }
    void texts()
    {
        QFETCH(int, question);
        QFETCH(QStringList, captions);
        QFETCH(QString, swedish);
        TComSelectForm form(nullptr, TPortQuestion(question));
        const QLabel *more = form.findChild<QLabel *>(QStringLiteral("Label3"));
        QVERIFY(more);
        // isVisibleTo is used because the form is never shown. It reports whether the label would
        // be visible once the form is.
        QCOMPARE(more->isVisibleTo(&form), !swedish.isEmpty());
        if (!swedish.isEmpty()) {
            QVERIFY2(more->text().startsWith(swedish), qPrintable(more->text()));
            // What its English button does, in Swedish too.
            QVERIFY2(more->text().endsWith(QStringLiteral("Cancel avbryter utan att något läses eller skickas.")),
                     qPrintable(more->text()));
        }
        QCOMPARE(form.windowTitle(), captions.at(0));
        QStringList lines;
        // Containment is checked rather than order, since label order among children is not fixed.
        for (const QLabel *label : form.findChildren<QLabel *>())
            lines.append(label->text());
        QVERIFY(lines.contains(captions.at(1)));
        QVERIFY(lines.contains(captions.at(2)));
        QCOMPARE(form.OKBtn()->text(), captions.at(3));
        QCOMPARE(form.CancelBtn()->text(), captions.at(4));
        // The combo box must be editable so a path missing from the list can be typed.
        QVERIFY(form.PortList()->isEditable());
        QVERIFY(!form.PortList()->accessibleName().isEmpty());
    }

    // Without a port to offer, the likely one: a USB adapter before a port
    // built into the computer (the simulator's line stands in for the adapter).
    void listsTheSimulatorAndPreselectsTheLikelyEntry()
    {
        SimulatorProcess sim;
        QVERIFY(sim.start());
        const QList<Port> ports = AvailableSerialPorts();
        QVERIFY(ports.contains(Port(sim.devicePath(), Virtual)));

        // Other simulators may come and go meanwhile, so the form's list is
        // checked on its own.
        TComSelectForm form;
        QComboBox *list = form.PortList();
        const int simEntry = list->findText(sim.devicePath());
        QVERIFY(simEntry >= 0);
        QList<Port> listed;
        // itemData's default role is Qt::UserRole, which holds the device path. Qt::UserRole + 1
        // holds the description.
        for (int i = 0; i < list->count(); ++i)
            listed.append({list->itemData(i).toString(), list->itemData(i, Qt::UserRole + 1).toString()});
        // The preselection is compared with LikelyPortIndex over the form's own entries. The
        // simulator's line guarantees that at least one entry is not built in, which makes the
        // BuiltIn check meaningful.
        const int likely = LikelyPortIndex(listed);
        QCOMPARE(list->currentIndex(), likely);
        QVERIFY(SerialPortKind(listed.at(likely)) != TPortKind::BuiltIn);
        QCOMPARE(list->currentText(), list->itemText(likely));
        // SelectedDevice gives the entry's stored path, which here equals its shown text.
        QCOMPARE(form.SelectedDevice(), list->itemData(likely).toString());
        // Each entry as the field takes it: the device's path.
        for (const Port &port : listed)
            QVERIFY2(port.first.startsWith(QStringLiteral("/dev/")), qPrintable(port.first));

        list->setCurrentIndex(simEntry);
        QCOMPARE(form.SelectedDevice(), sim.devicePath());
        QCOMPARE(form.PortDescription()->text(), Virtual);
    }

    void portKinds_data()
    {
        QTest::addColumn<QStringList>("ports"); // device|description ...
        QTest::addColumn<int>("likely");
        // With no entries the index is -1, and with only built-in ports it is the first one. A USB
        // or ACM adapter beats a built-in port, and a virtual line beats a built-in port. An
        // adapter still wins when it comes after a virtual line, giving index 2.
        QTest::newRow("none") << QStringList() << -1;
        QTest::newRow("built-in only") << QStringList{"/dev/ttyS0|", "/dev/ttyS1|"} << 0;
        QTest::newRow("adapter after built-in") << QStringList{"/dev/ttyS0|", "/dev/ttyUSB0|FT232R USB UART"} << 1;
        QTest::newRow("ACM adapter") << QStringList{"/dev/ttyS0|", "/dev/ttyACM0|"} << 1;
        QTest::newRow("virtual line after built-in") << QStringList{"/dev/ttyS0|", "/dev/pts/3|" + Virtual} << 1;
        QTest::newRow("adapter before virtual line")
            << QStringList{"/dev/ttyS0|", "/dev/pts/3|" + Virtual, "/dev/ttyUSB1|"} << 2;
        // On Windows only descriptions tell the kinds apart. A USB description marks an adapter,
        // and an unrecognized kind such as "Serieport" still beats the built-in communications
        // port.
        QTest::newRow("Windows, English") << QStringList{"COM1|Communications Port", "COM3|USB Serial Port"} << 1;
        QTest::newRow("Windows, Swedish")
            << QStringList{"COM1|Kommunikationsport", "COM4|Prolific USB-to-Serial Comm Port"} << 1;
        QTest::newRow("Windows, unknown kind first") << QStringList{"COM1|Kommunikationsport", "COM7|Serieport"} << 1;
    }
    void portKinds()
    {
        QFETCH(QStringList, ports);
        QFETCH(int, likely);
        QList<Port> list;
        for (const QString &port : ports)
            list.append({port.section(u'|', 0, 0), port.section(u'|', 1)});
        QCOMPARE(LikelyPortIndex(list), likely);
    }

    // The port the controller answered on last is offered as such: a port
    // that works is not called invalid.
    void rememberedPort()
    {
        QStringList lines;
        QString offered;
        WhenShown([&](TComSelectForm *form) {
            for (const QLabel *label : form->findChildren<QLabel *>())
                lines << label->text();
            offered = form->SelectedDevice();
            form->reject();
        });
        QString device = QStringLiteral("/dev/ttyUSB3");
        // The form is rejected, so Choose returns false. The remembered path is still what the
        // form offered, and the texts name it instead of calling the port invalid.
        QVERIFY(!TComSelectForm::Choose(device, nullptr, TPortQuestion::Remembered));
        QCOMPARE(offered, QStringLiteral("/dev/ttyUSB3"));
        QVERIFY2(lines.contains(QStringLiteral("Styrsystemet svarade senast på /dev/ttyUSB3.")), qPrintable(lines.join(u'|')));
        QVERIFY(!lines.contains(QStringLiteral("The configured serial port is not valid.")));
    }

    // The field holds the device alone, so a typed letter edits a path; the
    // adapter's name beside it follows what the field holds.
    void fieldHoldsTheDeviceAlone()
    {
        SimulatorProcess sim;
        QVERIFY(sim.start());
        TComSelectForm form;
        // The form is shown so that typed keys reach the line edit.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QComboBox *list = form.PortList();
        list->setCurrentIndex(list->findText(sim.devicePath()));
        QCOMPARE(list->lineEdit()->text(), sim.devicePath());
        QCOMPARE(form.PortDescription()->text(), Virtual);
        // The accessible description carries the same adapter name as the label beside the field.
        QCOMPARE(list->accessibleDescription(), Virtual);

        QTest::keyClick(list->lineEdit(), Qt::Key_End);
        // The extra '9' makes the path match no entry, so the description empties. Backspace
        // restores the match and the description returns, which shows it is looked up from the
        // field on each edit.
        QTest::keyClicks(list->lineEdit(), QStringLiteral("9"));
        QCOMPARE(form.SelectedDevice(), sim.devicePath() + u'9');
        QCOMPARE(form.PortDescription()->text(), QString());
        QTest::keyClick(list->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(form.SelectedDevice(), sim.devicePath());
        QCOMPARE(form.PortDescription()->text(), Virtual);
    }

    void realPortsComeBeforePseudoTerminals()
    {
        const QList<Port> ports = AvailableSerialPorts();
        bool seenPseudo = false;
        for (const Port &port : ports) {
            // Once a /dev/pts/ entry is seen, every later one must be one too, and the description
            // is Virtual exactly for those. [ttyS0, ttyUSB0, pts/3] passes, while [pts/3, ttyS0]
            // fails at ttyS0.
            const bool pseudo = port.first.startsWith(QStringLiteral("/dev/pts/"));
            QVERIFY2(!seenPseudo || pseudo, qPrintable(port.first));
            QCOMPARE(port.second == Virtual, pseudo);
            seenPseudo = seenPseudo || pseudo;
        }
    }

    // A pts that is some process's controlling terminal (a user's shell) is
    // no serial line and stays out of the list.
    void controllingTerminalsLeftOut()
    {
        // O_NOCTTY keeps the test process from taking the new terminal as its own controlling
        // terminal. grantpt and unlockpt make the slave path openable.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QCOMPARE(grantpt(master), 0);
        QCOMPARE(unlockpt(master), 0);
        const QByteArray slave = ptsname(master);
        // No process controls the slave yet, so it must be listed.
        QVERIFY(Devices(AvailableSerialPorts()).contains(QString::fromLatin1(slave)));

        QProcess shell;
        // This runs in the child after fork and before exec. setsid starts a session without a
        // controlling terminal, and TIOCSCTTY on the opened slave makes the slave that session's
        // controlling terminal.
        shell.setChildProcessModifier([slave] {
            ::setsid();
            const int fd = ::open(slave.constData(), O_RDWR);
            ::ioctl(fd, TIOCSCTTY, 0);
        });
        // sleep keeps the child, and with it the controlling terminal, alive while the list is
        // read again. It is killed afterwards.
        shell.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(shell.waitForStarted());
        QVERIFY(!Devices(AvailableSerialPorts()).contains(QString::fromLatin1(slave)));
        shell.kill();
        shell.waitForFinished();
        ::close(master);
    }

    void typedDevice_data()
    {
        QTest::addColumn<bool>("pressEnter");
        QTest::newRow("OK button") << false;
        QTest::newRow("Enter key") << true;
    }
    void typedDevice()
    {
        QFETCH(bool, pressEnter);
        TComSelectForm form;
        // The count is kept so that accepting a typed path can be shown not to add an entry, as an
        // editable combo box would by default on Return.
        const int entries = form.PortList()->count();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The surrounding blanks must be trimmed from the accepted device.
        Type(&form, QStringLiteral("  /dev/ttyTorvix7 "));
        if (pressEnter)
            QTest::keyClick(form.PortList()->lineEdit(), Qt::Key_Return);
        else
            QTest::mouseClick(form.OKBtn(), Qt::LeftButton);
        // Both OK and Enter must accept the dialog.
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.SelectedDevice(), QStringLiteral("/dev/ttyTorvix7"));
        QCOMPARE(form.PortList()->count(), entries);
    }

    void chooseReturnsTheAnswer_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void chooseReturnsTheAnswer()
    {
        QFETCH(bool, ok);
        // WhenShown is armed before Choose, because Choose does not return until the dialog is
        // closed.
        WhenShown([ok](TComSelectForm *form) {
            Type(form, QStringLiteral("ttyTorvix3"));
            QTest::mouseClick(ok ? form->OKBtn() : form->CancelBtn(), Qt::LeftButton);
        });
        QString device = QStringLiteral("unchanged");
        QCOMPARE(TComSelectForm::Choose(device), ok);
        // The argument is written only on OK, and the typed text is kept as it is, without a /dev/
        // prefix.
        QCOMPARE(device, ok ? QStringLiteral("ttyTorvix3") : QStringLiteral("unchanged"));
    }

    // The port offered first: an entry of the list, or a path as typed text.
    void preselection()
    {
        SimulatorProcess sim;
        QVERIFY(sim.start());
        TComSelectForm form;
        // A listed path selects its entry and shows its description. An unlisted path becomes the
        // field's text with no description.
        form.Preselect(sim.devicePath());
        QCOMPARE(form.SelectedDevice(), sim.devicePath());
        QCOMPARE(form.PortList()->currentText(), sim.devicePath());
        QCOMPARE(form.PortDescription()->text(), Virtual);
        form.Preselect(QStringLiteral("/dev/ttyTorvixGone"));
        QCOMPARE(form.SelectedDevice(), QStringLiteral("/dev/ttyTorvixGone"));
        QCOMPARE(form.PortDescription()->text(), QString());
    }

    // With the chooser as its prompt the port asks through it.
    void portAsksThroughTheChooser()
    {
        SimulatorProcess sim;
        QVERIFY(sim.start());
        TComPort port;
        // With PortPrompt set, opening a port without a device name calls Choose to ask for one.
        port.PortPrompt = [](QString &device) { return TComSelectForm::Choose(device); };

        int shown = 0;
        WhenShown([&shown](TComSelectForm *form) {
            ++shown;
            form->reject();
        });
        try {
            // The chooser is rejected, so opening must fail with ENoPortSelected and leave the
            // device name empty.
            port.SetOpen(true);
            QFAIL("no exception");
        } catch (const ENoPortSelected &error) {
            QCOMPARE(error.Message(), QStringLiteral("The ComNumber property of the TApdComPort has not been set"));
        }
        QCOMPARE(shown, 1);
        QVERIFY(port.ComName().isEmpty());

        WhenShown([&shown, &sim](TComSelectForm *form) {
            ++shown;
            Type(form, sim.devicePath());
            QTest::mouseClick(form->OKBtn(), Qt::LeftButton);
        });
        // This time the simulator's path is typed and OK is pressed, so the port opens on it.
        port.SetOpen(true);
        QVERIFY(port.Open());
        QCOMPARE(shown, 2);
        QCOMPARE(port.ComName(), sim.devicePath());

        port.SetOpen(false);
        // Reopening after a close must not prompt again: the name chosen earlier is kept, so the
        // count stays 2.
        port.SetOpen(true);
        QCOMPARE(shown, 2);
    }
};

QTEST_MAIN(TestPortChooser)
#include "tst_portchooser.moc"
