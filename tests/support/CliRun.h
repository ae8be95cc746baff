#pragma once

// torvix-cli run as a script would run it: no display, its copies and
// journal in a folder of the test's own, in Sweden unless told otherwise.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

struct CliRun
{
    int code = -1; // -2: it did not end by itself
    QByteArray out;
    QString err;
};

struct CliPlace
{
    QString dataHome; // XDG_DATA_HOME: the data folder is dataHome/Torvix
    QString locale = QStringLiteral("sv_SE.UTF-8");
    // A program torvix-cli runs under (prlimit, setpriv ...), with its arguments.
    QStringList under;
    QProcessEnvironment extra;
};

inline QProcessEnvironment CliEnvironment(const CliPlace &place)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), place.dataHome);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // As under a plain "su" or in a service: Qt would say so on standard error.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("LANG"), place.locale);
    env.insert(QStringLiteral("LC_ALL"), place.locale);
    env.insert(place.extra);
    return env;
}

// Starts torvix-cli without waiting for it.
inline void StartCli(QProcess &process, const QStringList &arguments, const CliPlace &place)
{
    process.setProcessEnvironment(CliEnvironment(place));
    if (place.under.isEmpty())
        process.start(QStringLiteral(TORVIX_CLI_PATH), arguments);
    else
        process.start(place.under.first(), place.under.mid(1) + QStringList{QStringLiteral(TORVIX_CLI_PATH)} + arguments);
}

inline CliRun FinishCli(QProcess &process)
{
    CliRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

inline CliRun RunCli(const QStringList &arguments, const CliPlace &place)
{
    QProcess process;
    StartCli(process, arguments, place);
    return FinishCli(process);
}
