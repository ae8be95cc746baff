/*
 * Parses the command line first: help and version print to stdout and exit 0, errors go to stderr
 * with 1. Only a run builds the application, sets its name, translations and icon, shows the main
 * window with any suggested port, and runs the event loop; exceptions there are shown and the
 * status stays 0.
 */
#include "Application.h"
#include "CommandLine.h"
#include "ComPort.h"
#include "Console.h"
#include "Exceptions.h"
#include "ParamMain.h"
#include "QtTranslations.h"
#include "TorvixVersion.h"

#include <QIcon>

#include <cstdio>

int main(int argc, char *argv[])
{
    QuietQtMessages();
    // Read before the application object exists: --help and --version must
    // answer where there is no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TCommandLine commandLine = ParseCommandLine(arguments);
    switch (commandLine.Action) {
    case TCommandLine::Help:
    case TCommandLine::Version:
        WriteText(stdout, commandLine.Message);
        return 0;
    case TCommandLine::Error:
        WriteText(stderr, commandLine.Message);
        return 1;
    case TCommandLine::Run:
        break;
    }

    // Built outside the try so it still exists while the catch blocks report.
    TApplication application(argc, argv);
    try {
        TApplication::SetTitle(QStringLiteral("Torvix"));
        QCoreApplication::setApplicationVersion(QStringLiteral(TORVIX_VERSION));
        // Lets the desktop match the window to its menu entry and icon.
        QGuiApplication::setDesktopFileName(QStringLiteral("example.torvix.Torvix"));
        InstallQtTranslations();
        application.setWindowIcon(QIcon(QStringLiteral(":/layout/torvix.png")));
        TFormMain window;
        // Points at a local window, valid only until the try block ends.
        FormMain = &window;
        if (!commandLine.Port.isEmpty())
            window.ComPort1->SetSuggestedName(commandLine.Port);
        window.show();
        application.exec();
    } catch (const std::exception &error) {
        TApplication::ShowException(error);
    } catch (...) {
        TApplication::ShowException(Exception());
    }
    return 0;
}
