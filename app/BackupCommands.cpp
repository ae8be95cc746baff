// The copy before the first write, and the way back: Fil → Återställ
// säkerhetskopia and Fil → Visa ändringar.

#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Application.h"
#include "Backups.h"
#include "ChangesDialog.h"
#include "ComPort.h"
#include "Dialogs.h"
#include "ParameterFile.h"
#include "ParameterMessages.h"
#include "SmIOList.h"
#include "Store.h"

#include <QDir>
#include <QFileInfo>

// Lets the user pick one of the copies made before writing, and puts it through the same
// comparison as a parameter file. Pending changes are settled first, and a false answer from
// SettleChanges ends the command.
void TFormMain::AterstallKopia1Click(QObject *)
{
    if (!SettleChanges())
        return;
    const QList<TBackup> backups = ListBackups();
    if (backups.isEmpty()) {
        ::ShowMessage(QStringLiteral("Det finns inga säkerhetskopior än. Torvix gör en kopia av styrsystemets värden före "
                                   "den första skrivningen till det; kopiorna sparas i\n%1")
                        .arg(QDir::toNativeSeparators(BackupFolder())));
        return;
    }
    TBackupsDialog dialog(backups, this);
    // A set BackupsDialogHook stands in for the modal exec. Anything but Accepted ends the
    // command, and so does an accepted dialog whose ChosenPath is empty.
    const int choice = BackupsDialogHook ? BackupsDialogHook(dialog) : dialog.exec();
    if (choice != QDialog::Accepted || dialog.ChosenPath().isEmpty())
        return;
    // The copy is read like any parameter file. A non-empty ParameterFileMessage means it cannot
    // be used, so that message is shown instead.
    const TParameterFileResult file = ReadParameterFile(dialog.ChosenPath());
    const QString problem = ParameterFileMessage(file);
    if (!problem.isEmpty()) {
        ::ShowMessage(problem);
        return;
    }
    // RestoreSource(file.Path) becomes the source recorded with any value sent back.
    compareWithFile(file, RestoreSource(file.Path), QStringLiteral("Återställ säkerhetskopia"));
}

void TFormMain::VisaAndringar1Click(QObject *)
{
    // An unreadable story is not an empty one.
    const TChangesRead journal = ReadChanges();
    if (!journal.Ok()) {
        ::ShowMessage(QStringLiteral("Besökets historik kan inte läsas:\n%1").arg(journal.Error));
        return;
    }
    // The caption lookup scans ParameterKeys for the journal's key name. A name that is no longer
    // a known key gets an empty Benämning cell.
    TChangesDialog dialog(journal.Changes, [](const QString &name) {
        for (const TParameterKey &key : ParameterKeys())
            if (key.Key == name)
                return KeyLabel(key);
        return QString();
    }, this);
    if (ChangesDialogHook)
        ChangesDialogHook(dialog);
    else
        dialog.exec();
}


void TFormMain::ExporteraAndringar1Click(QObject *)
{
    // The save dialog is made once and kept, so its settings last between exports. Only the
    // suggested name is set anew each time, with today's date in yyyy-MM-dd form.
    if (!ExportDialog) {
        ExportDialog = std::make_unique<TSaveDialog>();
        ExportDialog->DefaultExt = QStringLiteral(".tsv");
        ExportDialog->Filter = QStringLiteral("Tabbseparerad text (*.tsv)|*.tsv|Alla filer (*)|*");
        ExportDialog->SettingsKey = QStringLiteral("export");
        ExportDialog->Title = QStringLiteral("Exportera ändringar");
    }
    ExportDialog->FileName =
        QStringLiteral("ändringar-%1.tsv").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    if (!ExportDialog->Execute(this))
        return;
    TStore store;
    // ExportTo runs only after Open succeeded, so one Error text covers both steps.
    TOutcome done = store.Open();
    if (done.Ok())
        done = store.ExportTo(ExportDialog->FileName);
    if (!done.Ok()) {
        ::ShowMessage(QStringLiteral("Ändringarna kunde inte exporteras:\n%1").arg(done.Error));
        return;
    }
    StatusText->setText(QStringLiteral("Alla ändringar ur besökens historik är exporterade till %1.")
                            .arg(QDir::toNativeSeparators(ExportDialog->FileName)));
}
