/*
 * Runs a Qt file dialog for a TFileDialog and turns "Name|*.ext" filters into Qt's "Name (*.ext)"
 * form. Execute defers to ExecuteHook when one is set. Otherwise it sets the mode, filters,
 * default suffix, directory and name, and on acceptance stores the chosen file's absolute path in
 * FileName.
 */
#include "Dialogs.h"

#include <QFileDialog>
#include <QFileInfo>

QStringList TFileDialog::QtFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    // Parts are taken in pairs, and an unpaired last part is ignored. "Text|*.txt;*.csv" becomes
    // "Text (*.txt *.csv)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(u';', u' ');
        result << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns);
    }
    return result;
}

bool TFileDialog::Execute(QWidget *parent)
{
    if (ExecuteHook)
        return ExecuteHook(*this);
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(Saving() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setNameFilters(QtFilters(Filter));
    const QString extension = Extension();
    if (!extension.isEmpty())
        dialog.setDefaultSuffix(extension);
    if (!InitialDir.isEmpty())
        dialog.setDirectory(InitialDir);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    // On cancel, FileName keeps its old value.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
    return true;
}

QString TSaveDialog::Extension() const
{
    QString extension = DefaultExt;
    // "*.csv" and ".csv" both become "csv", the dot-less suffix Qt's setDefaultSuffix takes.
    while (extension.startsWith(u'*') || extension.startsWith(u'.'))
        extension.remove(0, 1);
    return extension;
}
