// The copy before the first write, and the way back: Fil → Återställ
// säkerhetskopia and Fil → Visa ändringar.

#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Backups.h"
#include "ChangesDialog.h"
#include "ComPort.h"
#include "ParameterFile.h"
#include "Session.h"
#include "SmIOList.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

void TFormMain::AterstallKopia1Click(QObject *)
{
    if (!SettleChanges())
        return;
    const QList<TBackup> backups = ListBackups();
    if (backups.isEmpty()) {
        ShowMessage(QStringLiteral("Det finns inga säkerhetskopior än. Torvix gör en kopia av styrsystemets värden före "
                                   "den första skrivningen till det; kopiorna sparas i\n%1")
                        .arg(QDir::toNativeSeparators(BackupFolder())));
        return;
    }
    TBackupsDialog dialog(backups, this);
    const int choice = BackupsDialogHook ? BackupsDialogHook(dialog) : dialog.exec();
    if (choice != QDialog::Accepted || dialog.ChosenPath().isEmpty())
        return;
    const TParameterFileResult file = ReadParameterFile(dialog.ChosenPath());
    const QString problem = ParameterFileMessage(file);
    if (!problem.isEmpty()) {
        ShowMessage(problem);
        return;
    }
    compareWithFile(file, QStringLiteral("återställning (%1)").arg(QFileInfo(file.Path).fileName()),
                    QStringLiteral("Återställ säkerhetskopia"));
}

void TFormMain::VisaAndringar1Click(QObject *)
{
    TChangesDialog dialog(ReadChanges(), [this](const QString &name) {
        for (const TParameterKey &key : ParameterKeys())
            if (key.Key == name)
                return KeyCaption(key);
        return QString();
    }, this);
    if (ChangesDialogHook)
        ChangesDialogHook(dialog);
    else
        dialog.exec();
}

bool TFormMain::needsCopy() const
{
    const bool writing = std::any_of(Points.cbegin(), Points.cend(), [](const TSmIO *p) { return p->WriteRequest; });
    return writing && !copiedPorts_.contains(ComPort1->ComName());
}

bool TFormMain::makeCopy()
{
    TBackup copy;
    QString why;
    if (session_->MakeCopy(lastSite_, copy, why) != TSession::TCopy::Saved) {
        // Nothing to say when the window is closing.
        if (!why.isEmpty())
            copyFailed(why);
        return false;
    }
    copiedPorts_.insert(ComPort1->ComName());
    ui->StatusBar1->showMessage(QStringLiteral("Styrsystemets värden är sparade i en säkerhetskopia: %1")
                                    .arg(QDir::toNativeSeparators(copy.Path)),
                                StatusMessageMs);
    return true;
}

void TFormMain::copyFailed(const QString &why)
{
    batch_.any = true;
    batch_.end = TPassEnd::NotOpened;
    batch_.notOpened = QStringLiteral("ingen säkerhetskopia kunde göras");
    batch_.notRead = std::count_if(Points.cbegin(), Points.cend(), [](const TSmIO *p) { return p->UpdateRequest; });
    batch_.notSent = std::count_if(Points.cbegin(), Points.cend(), [](const TSmIO *p) { return p->WriteRequest; });
    batch_.contactMessage = QStringLiteral("Ingen säkerhetskopia kunde göras av styrsystemets värden, så ingenting har "
                                           "skickats.\n\n")
                            + why;
}
