/*
 * Asks the user for a file to open or save. Execute asks through ExecuteHook when one is set, else
 * through a QFileDialog, and on success remembers the chosen file's folder under SettingsKey,
 * which StartFolder prefers the next time. Filters come as name|patterns pairs and QtFilters turns
 * them into Qt's name filters.
 */
#include "Dialogs.h"

#include "Settings.h"

#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QStringList TFileDialog::QtFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    // Pairs are read two at a time and a trailing name without patterns is dropped, e.g.
    // "Text|*.txt;*.log" gives "Text (*.txt *.log)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(u';', u' ');
        // "Parameterfil(*.Txt)" names its patterns already; they are not shown twice.
        const QString &name = parts.at(i);
        if (name.trimmed().endsWith(u'(' + patterns + u')'))
            result << name.trimmed();
        else
            result << QStringLiteral("%1 (%2)").arg(name, patterns);
    }
    return result;
}

QString TFileDialog::StartFolder() const
{
    if (!SettingsKey.isEmpty()) {
        QString remembered = TSettings::LastFolder(SettingsKey);
        // A remembered folder that no longer exists is skipped, falling back to InitialDir, then
        // Documents, then the home folder.
        if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
            return remembered;
    }
    if (!InitialDir.isEmpty())
        return InitialDir;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

bool TFileDialog::Execute(QWidget *parent)
{
    const bool chosen = ExecuteHook ? ExecuteHook(*this) : ask(parent);
    // The folder is remembered after a hook's answer too, so the hook must leave the chosen path
    // in FileName.
    if (chosen && !SettingsKey.isEmpty())
        TSettings::SetLastFolder(SettingsKey, QFileInfo(FileName).absolutePath());
    return chosen;
}

bool TFileDialog::ask(QWidget *parent)
{
    QFileDialog dialog(parent);
    if (!Title.isEmpty())
        dialog.setWindowTitle(Title);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(Saving() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setNameFilters(QtFilters(Filter));
    const QString extension = Extension();
    if (!extension.isEmpty())
        dialog.setDefaultSuffix(extension);
    const QString folder = StartFolder();
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // Stored absolute so that Execute can take a real folder from it.
    FileName = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
    return true;
}

QString TSaveDialog::Extension() const
{
    QString extension = DefaultExt;
    // Leading stars and dots are stripped, so "*.txt" and ".txt" both give "txt".
    while (extension.startsWith(u'*') || extension.startsWith(u'.'))
        extension.remove(0, 1);
    return extension;
}
