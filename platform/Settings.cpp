/*
 * Every accessor opens its own QSettings through open(), reads or writes one key and drops it at
 * once, so nothing is cached between calls and SetFileName takes effect at the next call.
 * RecentSites merges the site list with the single-site key, and RememberRecord writes the merged
 * list back and removes that key. DataFolder briefly renames the application to compute its path,
 * then restores the names.
 */
#include "Settings.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace {

// Empty means the platform's usual place; set only by SetFileName.
QString g_fileName;

// A new object is made per call; QSettings writes pending changes when it is destroyed, which for
// the one-statement callers is at the end of that statement.
std::unique_ptr<QSettings> open()
{
    if (!g_fileName.isEmpty())
        return std::make_unique<QSettings>(g_fileName, QSettings::IniFormat);
    // Named here, not through the application object, so that every program
    // of the project and its tests find the same place.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Torvix"),
                                       QStringLiteral("Torvix"));
}

QString folderKey(const QString &dialog)
{
    return QStringLiteral("Mappar/") + dialog;
}

} // namespace

namespace TSettings {

QString LastPort()
{
    return open()->value(QStringLiteral("Serieport/Senaste")).toString();
}

void SetLastPort(const QString &device)
{
    open()->setValue(QStringLiteral("Serieport/Senaste"), device);
}

QString LastFolder(const QString &dialog)
{
    return open()->value(folderKey(dialog)).toString();
}

void SetLastFolder(const QString &dialog, const QString &folder)
{
    open()->setValue(folderKey(dialog), folder);
}

std::optional<QPoint> WindowPosition()
{
    const QVariant value = open()->value(QStringLiteral("Fonster/Position"));
    // A missing key yields an invalid QVariant, and a value of another type also fails, so only a
    // stored QPoint gives a position.
    if (value.typeId() != QMetaType::QPoint)
        return std::nullopt;
    return value.toPoint();
}

void SetWindowPosition(const QPoint &position)
{
    open()->setValue(QStringLiteral("Fonster/Position"), position);
}

QString RecordInstaller()
{
    return open()->value(QStringLiteral("Serviceprotokoll/Installator")).toString();
}

QStringList RecentSites()
{
    const std::unique_ptr<QSettings> settings = open();
    QStringList sites = settings->value(QStringLiteral("Serviceprotokoll/SenasteAnlaggningar")).toStringList();
    // Earlier versions kept the last site alone.
    const QString last = settings->value(QStringLiteral("Serviceprotokoll/Anlaggning")).toString();
    // The single-site key is appended last and only when absent: list A, B with that key C gives
    // A, B, C; with that key A it stays A, B.
    if (!last.isEmpty() && !sites.contains(last))
        sites.append(last);
    return sites;
}

void RememberRecord(const QString &installer, const QString &site)
{
    constexpr qsizetype MaxSites = 10;
    QStringList sites = RecentSites();
    if (!site.isEmpty()) {
        sites.removeAll(site);
        // Site B with list A, B, C gives B, A, C; an empty site leaves the order as it is.
        sites.prepend(site);
    }
    const std::unique_ptr<QSettings> settings = open();
    settings->setValue(QStringLiteral("Serviceprotokoll/Installator"), installer);
    // Only the first ten are kept, so the oldest sites fall off the end.
    settings->setValue(QStringLiteral("Serviceprotokoll/SenasteAnlaggningar"), sites.mid(0, MaxSites));
    settings->remove(QStringLiteral("Serviceprotokoll/Anlaggning"));
}

QString DataFolder()
{
    // The folder follows the program's name; torvix-cli's must be the window's.
    const QString application = QCoreApplication::applicationName();
    const QString organization = QCoreApplication::organizationName();
    QCoreApplication::setApplicationName(QStringLiteral("Torvix"));
    // An empty organization keeps it out of the path, so the folder is named after the application
    // alone.
    QCoreApplication::setOrganizationName(QString());
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setApplicationName(application);
    QCoreApplication::setOrganizationName(organization);
    return folder;
}

void SetFileName(const QString &path)
{
    g_fileName = path;
}

QString FileName()
{
    return open()->fileName();
}

} // namespace TSettings
