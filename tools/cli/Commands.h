#pragma once

#include <QString>
#include <QStringList>

class CliSession;

// The commands of torvix-cli; each returns its exit code, or throws a
// Failure (CliSession.h) with the code and the line to print.
int CommandPorts(bool probe, const QStringList &named);
int CommandRead(CliSession &session, const QString &output, bool json);
int CommandWrite(CliSession &session, const QString &path, bool verify, bool quiet, const QString &site,
                 bool ignoreUnknown, bool otherController);
int CommandDiff(CliSession &session, const QString &path, bool ignoreUnknown);
int CommandRecord(CliSession &session, const QString &output, const QString &installer, const QString &site);
int CommandBackups();
int CommandLog(const QString &since);
