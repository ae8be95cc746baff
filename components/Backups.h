#pragma once

#include "ParameterFile.h"

#include <QDateTime>
#include <QList>
#include <QString>

struct TPassReport;
class TSmIOList;

// Copies of a controller's values made before anything is written to it,
// and the journal of every change it confirmed: both in the user's data
// folder, shared by the window and torvix-cli.

// A copy: an ordinary parameter file whose first lines say what it is.
struct TBackup
{
    QString Path;
    QDateTime When;
    QString Port;
    QString Version;
    QString Site;
};

QString BackupFolder();

// Saves the values as a copy; false with the reason when it cannot be written.
bool SaveBackup(const QList<TParameterValue> &values, const QString &port, const QString &version,
                const QString &site, TBackup &saved, QString &error);

// The copies in the folder, newest first.
QList<TBackup> ListBackups();

// Whether the file is a copy made by Torvix; info gets what its first lines say.
bool ReadBackupInfo(const QString &path, TBackup *info = nullptr);

// One change the controller confirmed.
struct TChange
{
    QDateTime When;
    QString Port;
    QString Version;
    QString Key;
    QString Before; // as the window shows it; "okänt" when nobody knew
    QString After;
    QString Source; // the file's name, "inskrivet", "lysdiod", "återställning (...)"
};

QString ChangeJournalPath();

// The writes of a pass that the controller took, as changes.
QList<TChange> ConfirmedChanges(const TPassReport &report, const QString &port, const QString &version);

// Appends to the journal (made with its header line when new); false with
// the reason when it cannot be written.
bool AppendChanges(const QList<TChange> &changes, QString &error);

// The journal in the order written; lines it cannot read are left out.
QList<TChange> ReadChanges();

// The changes of one day to the controller on a port (of that version, where
// known), in the order made.
QList<TChange> ChangesOfVisit(const QDate &day, const QString &port, const QString &version);

// A change as a line of the journal, and the journal's header.
QString ChangeLine(const TChange &change);
QString ChangeJournalHeader();
