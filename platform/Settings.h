#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

// What the program remembers between runs, in the platform's usual place for
// a user's settings (~/.config/Torvix/Torvix.conf on Linux).
namespace TSettings {

// The port the controller last answered on; empty when none.
QString LastPort();
void SetLastPort(const QString &device);

// The folder a file dialog was last left in; dialog names the dialog
// ("parameterfil", "trafik" ...). Empty when none.
QString LastFolder(const QString &dialog);
void SetLastFolder(const QString &dialog, const QString &folder);

// Where the user last moved the main window; none until the user moved it.
std::optional<QPoint> WindowPosition();
void SetWindowPosition(const QPoint &position);

// Who made the last service record: the installer, who makes the next one
// too. The customer's site starts empty each time; the latest sites are
// offered while one is typed. The notes are not kept.
QString RecordInstaller();
QStringList RecentSites();
void RememberRecord(const QString &installer, const QString &site);

// The user's data folder of Torvix, the same for every program of the
// project (~/.local/share/Torvix on Linux, AppData\Roaming\Torvix on Windows).
QString DataFolder();

// Keeps the settings in this file instead of the usual place; empty goes
// back to the usual place. Tests use it to leave the user's settings alone.
void SetFileName(const QString &path);
QString FileName();

} // namespace TSettings
