// Fil → Jämför med Parameterfil: the controller against a file, and what
// differs sent and confirmed.

#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Application.h"
#include "Backups.h"
#include "CompareDialog.h"
#include "FileQuestions.h"
#include "ParameterFile.h"
#include "ParameterPoints.h"
#include "Visit.h"
#include "SmIOList.h"

#include <QFileInfo>

void TFormMain::JamforParameterfil1Click(QObject *)
{
    if (!SettleChanges())
        return;
    TParameterFileResult file;
    if (!openParameterFile(file, TFileUse::Compare))
        return;
    compareWithFile(file, QFileInfo(file.Path).fileName(), QStringLiteral("Jämför med parameterfil"));
}

void TFormMain::compareWithFile(const TParameterFileResult &file, const QString &source, const QString &title)
{
    // One command from the reading to the last write: what is sent is
    // compared with the controller read for it, once.
    visit_->AsOneCommand([&] {
        // A comparison with values the controller did not give is worth nothing.
        const TCommandReport read = visit_->ReadAll();
        if (read.End != TPassEnd::Completed || !read.CopyFailure.isEmpty())
            return;
        // A copy of another controller goes back to this one only when the user says so.
        if (const std::optional<TBackup> copy = ReadBackupInfo(file.Path)) {
            if (!visit_->CopyIsOfThisController(file.Path, copy->Version)
                && AskQuestion(QStringLiteral("Kopian är av ett annat styrsystem än det som svarar nu (kopians version %1, "
                                              "styrsystemets %2, eller andra värden än den här pannans).\n\nVill du ändå "
                                              "jämföra den med det här styrsystemet och kunna skicka dess värden hit?")
                                   .arg(copy->Version, visit_->State().Controller.Version),
                               {QStringLiteral("Jämför ändå"), QStringLiteral("Avbryt")}, 1, 1)
                       != 0)
                return;
        }

        TCompareDialog dialog(file, visit_->Compare(file.Values),
                              KeyLabel, this);
        dialog.setWindowTitle(title);
        dialog.OnSend = [this, &file, &source](const QList<TKeyComparison> &differing) {
            QList<TParameterValue> values;
            for (const TKeyComparison &row : differing)
                values.append({row.Key->Key.toString(), row.Key->PointTitle.toString(), row.FileValue});
            const TCommandReport sent = visit_->SendValues(values, source, true);
            QList<TCompareDialog::TSentRow> after;
            for (const TKeyComparison &row : visit_->Compare(file.Values)) {
                for (const TKeyComparison &sentRow : differing) {
                    if (sentRow.Key != row.Key)
                        continue;
                    TWriteState state = TWriteState::NotSent;
                    for (const TWriteOutcome &write : sent.Writes)
                        if (write.Point == row.Point)
                            state = write.State;
                    after.append({row, state});
                }
            }
            return after;
        };
        if (CompareDialogHook)
            CompareDialogHook(dialog);
        else
            dialog.exec();
    });
}
