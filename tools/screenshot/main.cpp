// Renders the window against the controller simulator into PNG pictures:
//   torvix-screenshot UT.png          the main window after one read (the README's)
//   torvix-screenshot --handbok MAPP  the handbook's pictures, each named after its scene
// Run it with QT_QPA_PLATFORM=offscreen where no display is at hand, so
// that the pictures can be made again whenever the window changes.

#include "Application.h"
#include "CompareDialog.h"
#include "ComPort.h"
#include "Led.h"
#include "ParamMain.h"
#include "ParameterFile.h"
#include "PortChooser.h"
#include "SimulatorProcess.h"
#include "ui_ParamMain.h"

#include <QDir>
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

// The handbook's pictures; false when one could not be made.
bool handbook(const QString &folder, SimulatorProcess &simulator)
{
    QDir().mkpath(folder);
    const auto at = [&folder](const char *name) { return QDir(folder).filePath(QString::fromLatin1(name)); };
    bool made = true;

    // The port chooser as a first run shows it.
    {
        TComSelectForm chooser(nullptr, TPortQuestion::Invalid);
        chooser.Preselect(simulator.devicePath());
        chooser.show();
        made = save(chooser, at("portval.png")) && made;
    }
    // After a read: every value the controller's.
    auto window = readWindow(simulator);
    made = save(*window, at("fonster.png")) && made;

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

    // A read that found no controller: what was read before is grey.
    window = readWindow(simulator);
    simulator.stop();
    SetMessageSink([](TMessageKind, const QString &) {});
    window->ui->ButtonUpdateAll->click();
    SetMessageSink(nullptr);
    made = save(*window, at("inaktuell.png")) && made;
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
