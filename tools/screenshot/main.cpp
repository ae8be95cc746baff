// Renders the window against the controller simulator into PNG pictures:
//   torvix-screenshot UT.png          the main window after one read (the README's)
//   torvix-screenshot --handbok MAPP  the handbook's pictures, each named after its scene
// Run it with QT_QPA_PLATFORM=offscreen where no display is at hand, so
// that the pictures can be made again whenever the window changes. The
// settings and the visits' story it makes are a temporary folder's, never
// the user's.

#include "Application.h"
#include "CompareDialog.h"
#include "ComPort.h"
#include "Dialogs.h"
#include "Led.h"
#include "LineCheckDialog.h"
#include "ParamMain.h"
#include "ParameterEditor.h"
#include "ParameterFile.h"
#include "PortChooser.h"
#include "Probe.h"
#include "SimulatorProcess.h"
#include "ui_ParamMain.h"

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

bool save(QWidget &widget, const QString &path)
{
    QCoreApplication::processEvents();
    if (widget.grab().save(path))
        return true;
    std::fprintf(stderr, "kunde inte skriva %s\n", qPrintable(path));
    return false;
}

// A window that has read the simulator once.
std::unique_ptr<TFormMain> readWindow(SimulatorProcess &simulator)
{
    auto window = std::make_unique<TFormMain>();
    window->show();
    window->ComPort1->SetComName(simulator.devicePath());
    window->ButtonUpdateAllClick(window.get());
    return window;
}

// Types into a box as the user does, over what it holds: the editor sees
// an edit, not a value set by the program.
void typeInto(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(box, &release);
    }
}

// Opens an editor through its menu command and hands it to scene while it shows.
void withEditor(TFormMain &window, const std::function<void()> &command,
                const std::function<void(TParameterEditor &)> &scene)
{
    window.EditorHook = [&scene](TParameterEditor &editor) {
        editor.show();
        scene(editor);
        // Nothing the pictures typed is kept or asked about.
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        delete &editor;
    };
    command();
    window.EditorHook = nullptr;
}

// The editor's pictures: a new file, a file opened with a misspelt key, the
// controller's values changed, a value refused as typed, and what sending
// them shows.
bool editorPictures(TFormMain &window, const std::function<QString(const char *)> &at)
{
    bool made = true;
    withEditor(window, [&window] { window.NyParameterfil1Click(&window); },
               [&](TParameterEditor &editor) { made = save(editor, at("ny.png")) && made; });

    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("Dokument-XXXXXX")));
    const QString path = dir.filePath(QStringLiteral("kund.Txt"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("; Storgatan 1, inställd 2026-11-03\r\n[Parametrar]\r\nT1=10\r\nT2=30\r\nPeriodtid=10\r\n"
                   "TempSett=72\r\nLarmMask=0x3F\r\nMaxTid=240\r\n");
        file.close();
    }
    window.OpenDialog1->ExecuteHook = [&path](TFileDialog &dialog) {
        dialog.FileName = path;
        return true;
    };
    withEditor(window, [&window] { window.RedigeraParameterfil1Click(&window); },
               [&](TParameterEditor &editor) { made = save(editor, at("redigera.png")) && made; });
    window.OpenDialog1->ExecuteHook = nullptr;

    withEditor(window, [&window] { window.AndraVarden1Click(&window); }, [&](TParameterEditor &editor) {
        typeInto(editor.ValueBox(QStringLiteral("T1")), QStringLiteral("12"));
        typeInto(editor.ValueBox(QStringLiteral("TempSet")), QStringLiteral("74"));
        made = save(editor, at("andra.png")) && made;

        // Sending: the comparison shows what differs, and nothing goes out here.
        window.CompareDialogHook = [&](TCompareDialog &compare) {
            compare.show();
            made = save(compare, at("skicka.png")) && made;
            return int(QDialog::Rejected);
        };
        editor.Send();
        window.CompareDialogHook = nullptr;

        typeInto(editor.ValueBox(QStringLiteral("TempSet")), QStringLiteral("70000"));
        made = save(editor, at("redigera-fel.png")) && made;
    });
    return made;
}

// The line check on a loop-back plug: everything sent comes back.
bool lineCheckPicture(TFormMain &window, const QString &path)
{
    SimulatorProcess echo({QStringLiteral("--echo"), QStringLiteral("--silent")});
    if (!echo.start()) {
        std::fprintf(stderr, "simulatorn startade inte\n");
        return false;
    }
    const QString before = window.ComPort1->ComName();
    window.ComPort1->SetComName(echo.devicePath());
    bool made = false;
    window.LineCheckDialogHook = [&](TLineCheckDialog &dialog) {
        dialog.show();
        made = save(dialog, path);
        return int(QDialog::Rejected);
    };
    window.CheckConnection();
    window.LineCheckDialogHook = nullptr;
    window.ComPort1->SetComName(before);
    return made;
}

// The handbook's pictures; false when one could not be made.
bool handbook(const QString &folder, SimulatorProcess &simulator)
{
    QDir().mkpath(folder);
    const auto at = [&folder](const char *name) { return QDir(folder).filePath(QString::fromLatin1(name)); };
    bool made = true;
    // No box may wait for a click that never comes: a message the pictures
    // did not expect is printed, and a question takes its careful answer.
    bool expected = false;
    SetMessageSink([&expected](TMessageKind, const QString &text) {
        if (!expected)
            std::fprintf(stderr, "meddelande: %s\n", qPrintable(text));
    });
    SetMessageButtonSink([](const QString &, const QStringList &) { return -1; });
    SetQuestionSink([](const QString &text, const QStringList &, int defaultButton) {
        std::fprintf(stderr, "fråga: %s\n", qPrintable(text));
        return defaultButton;
    });

    // The port chooser as a first run shows it.
    {
        TComSelectForm chooser(nullptr, TPortQuestion::Invalid, ProbePort);
        chooser.Preselect(simulator.devicePath());
        chooser.show();
        made = save(chooser, at("portval.png")) && made;
    }
    // After a read: every value the controller's.
    auto window = readWindow(simulator);
    made = save(*window, at("fonster.png")) && made;

    made = editorPictures(*window, at) && made;

    // A change clicked on an LED waits to be sent: brown italics, a star.
    for (TLed *led : window->LarmLeds) {
        if (led->GetOn())
            continue;
        window->LarmLedMouseDown(led, mbLeft, {}, 1, 1);
        break;
    }
    made = save(*window, at("andring.png")) && made;

    // The comparison with the example file.
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("exempel.Txt"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("[Parametrar]\r\nT1=10\r\nT2=30\r\nTempSet=72\r\nLarmMask=0x3F\r\nMaxTid=180\r\n");
            file.close();
        }
        TParameterFileResult values = ReadParameterFile(path);
        values.Path = QStringLiteral("C:\\Users\\Anna\\Documents\\Storgatan 1.Txt");
        TCompareDialog compare(values, CompareWithFile(*window->IOList, values.Values),
                               KeyLabel, window.get());
        compare.show();
        made = save(compare, at("jamfor.png")) && made;
    }

    // A read that got no answer: what was read before is grey.
    window = readWindow(simulator);
    SimulatorProcess silent({QStringLiteral("--silent")});
    if (silent.start()) {
        window->ComPort1->SetComName(silent.devicePath());
        expected = true;
        window->ui->ButtonUpdateAll->click();
        expected = false;
        made = save(*window, at("inaktuell.png")) && made;
    } else {
        std::fprintf(stderr, "simulatorn startade inte\n");
        made = false;
    }
    // Last: its finding stays a while in the status bar.
    made = lineCheckPicture(*window, at("felsok.png")) && made;
    window.reset();
    SetQuestionSink(nullptr);
    SetMessageButtonSink(nullptr);
    SetMessageSink(nullptr);
    return made;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool forHandbook = argc == 3 && qstrcmp(argv[1], "--handbok") == 0;
    if (argc != 2 && !forHandbook) {
        std::fprintf(stderr, "användning: torvix-screenshot UT.png\n"
                             "            torvix-screenshot --handbok MAPP\n");
        return 2;
    }
    // Every picture starts from no settings and no story, as a first run does.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "ingen tillfällig mapp\n");
        return 1;
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    // Offscreen, a laptop's screen (1366 × 768 less a task bar) rather than
    // the platform's small one, so that the dialogs have the room they have in use.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QFile screen(home.filePath(QStringLiteral("skarm.json")));
        if (screen.open(QIODevice::WriteOnly)) {
            screen.write(R"({"screens": [{"name": "1366 x 768", "x": 0, "y": 0, "width": 1366, "height": 728,)"
                         R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            screen.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen.fileName()));
        }
    }
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    TApplication application(argc, argv);
    TApplication::SetTitle(QStringLiteral("Torvix"));

    SimulatorProcess simulator;
    if (!simulator.start()) {
        std::fprintf(stderr, "simulatorn startade inte\n");
        return 1;
    }
    if (forHandbook)
        return handbook(QString::fromLocal8Bit(argv[2]), simulator) ? 0 : 1;
    auto window = readWindow(simulator);
    return save(*window, QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
