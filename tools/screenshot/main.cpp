// Renders the main window, after one read from the controller simulator, into
// a PNG for the README: torvix-screenshot OUT.png
// Run it with QT_QPA_PLATFORM=offscreen where no display is at hand.

#include "Application.h"
#include "ComPort.h"
#include "ParamMain.h"
#include "SimulatorProcess.h"

#include <QLocale>
#include <QPixmap>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "användning: torvix-screenshot UT.png\n");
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
    TFormMain window;
    window.show();
    window.ComPort1->SetComName(simulator.devicePath());
    window.ButtonUpdateAllClick(&window);
    QCoreApplication::processEvents();

    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!window.grab().save(out)) {
        std::fprintf(stderr, "kunde inte skriva %s\n", argv[1]);
        return 1;
    }
    return 0;
}
