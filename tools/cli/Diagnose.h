#pragma once

#include <QStringList>

class QCommandLineParser;

// torvix-cli diagnose PORT [--json], its arguments checked against the
// command table: checks the line to the controller and says what it found;
// the exit code names the finding.
int CommandDiagnose(const QCommandLineParser &parser, const QStringList &arguments);
