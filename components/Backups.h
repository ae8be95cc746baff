#pragma once

#include "Journal.h"
#include "ParameterFile.h"

#include <QDateTime>
#include <QList>
#include <QString>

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

// Saves the values as a copy under a name no other copy has or can take
// meanwhile, whole or not at all; false with the reason when it cannot be
// written.
bool SaveBackup(const QList<TParameterValue> &values, const QString &port, const QString &version,
                const QString &site, TBackup &saved, QString &error);

// The copies in the folder, newest first.
QList<TBackup> ListBackups();

// Whether the file is a copy made by Torvix; info gets what its first lines say.
bool ReadBackupInfo(const QString &path, TBackup *info = nullptr);

// The source of a change that restores a copy, as the journal names it.
QString RestoreSource(const QString &copyPath);
