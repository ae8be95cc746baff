// ParameterFil ==>Styrsystem and Fil → Ladda Parametrar: a parameter file,
// checked whole, sent key by key; and the file dialogs that choose one.

#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Application.h"
#include "Dialogs.h"
#include "FileQuestions.h"
#include "ParameterFile.h"
#include "ParameterMessages.h"
#include "Visit.h"

#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTime>

void TFormMain::Button1Click(QObject *)
{
    LaddaParametrar1Click(this);
}

QString TFormMain::chooseParameterFile(TFileDialog &dialog)
{
    // The dialog gets its own settings back however the command ends.
    struct Restore
    {
        TFileDialog &dialog;
        QString filter;
        ~Restore() { dialog.Filter = filter; }
    } restore{dialog, dialog.Filter};
    dialog.Filter = QStringLiteral("Parameterfil(*.Txt)|*.Txt");
    return dialog.Execute(this) ? dialog.FileName : QString();
}

bool TFormMain::openParameterFile(TParameterFileResult &file, TFileUse use)
{
    OpenDialog1->Title = use == TFileUse::Send ? QStringLiteral("Ladda parameterfil")
                                               : QStringLiteral("Jämför med parameterfil");
    // Sending starts with no file named, only in the folder last used: a
    // name typed in already would go to the controller on a mere Enter.
    if (use == TFileUse::Send)
        OpenDialog1->FileName.clear();
    const QString path = chooseParameterFile(*OpenDialog1);
    if (path.isEmpty())
        return false;
    // The whole file is checked first: a value that cannot be meant as
    // written must not reach the burner, nor any other value of that file.
    file = ReadParameterFile(path);
    const QString problem = ParameterFileMessage(file);
    if (!problem.isEmpty())
        ::ShowMessage(problem);
    else if (AcceptUnknownKeys(file, use))
        return true;
    // A file that was not taken is not offered again.
    OpenDialog1->FileName.clear();
    // The bar's last result was an earlier command's: this one did nothing.
    ui->StatusBar1->clearMessage();
    StatusText->setToolTip(QString());
    StatusText->setText(QStringLiteral("%1 kl. %2: %3.")
                            .arg(use == TFileUse::Send ? QStringLiteral("Inget skickat") : QStringLiteral("Inget jämfört"),
                                 QTime::currentTime().toString(QStringLiteral("HH:mm")),
                                 problem.isEmpty()
                                     ? QStringLiteral("filen %1 har nycklar som Torvix inte känner till")
                                           .arg(QFileInfo(path).fileName())
                                     : QStringLiteral("filen %1 godtogs inte").arg(QFileInfo(path).fileName())));
    return false;
}

void TFormMain::LaddaParametrar1Click(QObject *)
{
    if (!SettleChanges())
        return;
    TParameterFileResult file;
    if (!openParameterFile(file, TFileUse::Send))
        return;
    visit_->SendValues(file.Values, QFileInfo(file.Path).fileName(), false);
}
