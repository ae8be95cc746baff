#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

// torvix-cli file: a parameter file shown, changed or made, checked as the
// import checks it; only "file new --from" reaches a controller, and only to
// read it. Each returns its exit code, or throws a Failure (CliSession.h).
int CommandFileShow(const QString &path, bool json);
int CommandFileSet(const QString &path, const QStringList &assignments, const QString &output);
int CommandFileNew(const QString &output, const QString &port, const QString &copy);
// "file show", "file set" or "file new" with its arguments and options.
int CommandFile(const QString &command, const QStringList &arguments, const QCommandLineParser &parser);
