#pragma once

#include "Journal.h"
#include "ParameterFile.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Copies of a controller's values made before anything is written to it,
// in the user's data folder, shared by the window and torvix-cli.

// A copy: an ordinary parameter file whose first lines say what it is.
struct TBackup
{
    QString Path;
    QDateTime When;
    QString Port;
    QString Version;
    QString Site;
    // Copies made within one second: 1 for the first, then 2, 3 ...
    int Sequence = 1;
};

QString BackupFolder();

// A copy saved, or why it could not be.
struct TSavedCopy
{
    TBackup Copy;
    QString Error;
    bool Ok() const { return Error.isEmpty(); }
};

// Saves the values as a copy under a name no other copy has or can take
// meanwhile, whole or not at all.
TSavedCopy SaveBackup(const QList<TParameterValue> &values, const QString &port, const QString &version,
                      const QString &site);

// The copies in the folder, newest first.
QList<TBackup> ListBackups();

// What the first lines of a copy made by Torvix say; none for any other file.
std::optional<TBackup> ReadBackupInfo(const QString &path);

// The source of a change that restores a copy, as the journal names it.
QString RestoreSource(const QString &copyPath);
