#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. Qt's own options (-platform, -style ...)
// are let through for the application object.
struct TCommandLine
{
    enum TAction { Run, Help, Version, Error };
    TAction Action = Run;
    // The port to preselect in the chooser; empty when none was given.
    QString Port;
    // The text to print: the help, the version line or what was wrong.
    QString Message;
};

// arguments as in argv, the program's name first. Needs no application object.
TCommandLine ParseCommandLine(const QStringList &arguments);
