// Fil → Ny parameterfil, Redigera parameterfil and Ändra värden: a parameter
// file in an editor of its own, sent through the comparison.

#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Application.h"
#include "ComPort.h"
#include "Dialogs.h"
#include "ParameterEditor.h"
#include "ParameterFile.h"
#include "ParameterMessages.h"
#include "ParameterPoints.h"
#include "SmIOList.h"
#include "Visit.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// Both editors opened on an existing file and editors opened on the controller's values carry this
// text as their source. A blank new file, including one named in the dialog but not yet on disk,
// gets "Ny parameterfil" instead.
QString changedValuesSource()
{
    return QStringLiteral("Ändra värden");
}

} // namespace

// Connects the three editor menu commands, each wrapped in Guarded. After every command the visit
// ends, it also brings Ändra värden's enabled state and each open editor's marks up to date.
void TFormMain::setUpEditorCommands()
{
    connect(ui->NyParameterfil1, &QAction::triggered, this, Guarded([this] { NyParameterfil1Click(ui->NyParameterfil1); }));
    connect(ui->RedigeraParameterfil1, &QAction::triggered, this,
            Guarded([this] { RedigeraParameterfil1Click(ui->RedigeraParameterfil1); }));
    connect(ui->AndraVarden1, &QAction::triggered, this, Guarded([this] { AndraVarden1Click(ui->AndraVarden1); }));
    ui->NyParameterfil1->setToolTip(QStringLiteral("Gör en ny parameterfil, utan styrsystem"));
    ui->RedigeraParameterfil1->setToolTip(QStringLiteral("Öppnar en parameterfil för att ändra den, utan styrsystem"));
    ui->AndraVarden1->setToolTip(QStringLiteral("Ändrar styrsystemets värden i en ny fil och skickar det som skiljer"));
    // Once the controller has confirmed values there is something to change,
    // and an open editor marks where its file differs from them.
    connect(visit_.get(), &TVisit::CommandEnded, this, [this](const TCommandReport &) {
        RunHandler([this] {
            ui->AndraVarden1->setEnabled(!visit_->ConfirmedValues().Values.isEmpty());
            // findChildren finds the editors because each one is created with this window as its
            // parent.
            for (TParameterEditor *editor : findChildren<TParameterEditor *>())
                editor->ShowControllerMarks();
        });
    });
}

// Stops at the first visible editor that refuses to close and returns false. Editors checked
// before it are already closed by then, and closeEvent then ignores the window's close.
bool TFormMain::closeEditors()
{
    // Each editor asks about its own changes; one that stays keeps the window.
    for (TParameterEditor *editor : findChildren<TParameterEditor *>())
        if (editor->isVisible() && !editor->close())
            return false;
    return true;
}

void TFormMain::openEditor(TParameterEditor *editor)
{
    // The editor gets a function, not a copy. Each call reads the visit's confirmed values as they
    // are at that moment, so a later read from the controller shows in the editor without
    // reopening it.
    editor->ControllerValues = [this] {
        QHash<QString, qint32> values;
        for (const TParameterValue &value : visit_->ConfirmedValues().Values)
            values.insert(value.Key, value.Value);
        return values;
    };
    editor->OnSend = [this](const TParameterFileResult &file, const QString &source) { sendFromEditor(file, source); };
    // Marks are shown once at opening; after that, the CommandEnded handler refreshes them.
    editor->ShowControllerMarks();
    // When a hook is set, it takes the editor in place of showing it. Nothing is raised or focused
    // then.
    if (EditorHook) {
        EditorHook(*editor);
        return;
    }
    editor->show();
    editor->raise();
    editor->activateWindow();
    // Focus goes to T1's box when the editor has one; a null return leaves the focus where it was.
    if (QLineEdit *first = editor->ValueBox(QStringLiteral("T1")))
        first->setFocus();
}

void TFormMain::NyParameterfil1Click(QObject *)
{
    openEditor(new TParameterEditor(TParameterDocument(), QString(), QStringLiteral("Ny parameterfil"), this));
}

void TFormMain::RedigeraParameterfil1Click(QObject *)
{
    // The title is set on each use because OpenDialog1 is shared with the load and compare
    // commands, which set their own titles.
    OpenDialog1->Title = QStringLiteral("Redigera parameterfil");
    const QString path = chooseParameterFile(*OpenDialog1);
    if (path.isEmpty())
        return;
    // A file the import refuses for its values opens, to be mended; one
    // that is no parameter file at all does not.
    const TParameterFileResult checked = ReadParameterFile(path);
    switch (checked.Refusal) {
    case TFileRefusal::Missing:
        // A name typed in the dialog: the file is made when it is saved.
        openEditor(new TParameterEditor(TParameterDocument(), QFileInfo(path).absoluteFilePath(),
                                        QStringLiteral("Ny parameterfil"), this));
        return;
    case TFileRefusal::NotRegular:
    case TFileRefusal::TooLarge:
    case TFileRefusal::Unreadable:
        ::ShowMessage(ParameterFileMessage(checked).section(QStringLiteral("\n\nIngenting har skickats."), 0, 0));
        return;
    // Any other outcome, including values the import refuses, opens the file so that it can be
    // mended.
    default:
        break;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ::ShowMessage(QStringLiteral("Parameterfilen kan inte läsas:\n%1").arg(checked.Path));
        return;
    }
    // At most MaxParameterFileBytes + 1 bytes are read, so a file that grew after the check is
    // never read whole.
    const QByteArray bytes = file.read(MaxParameterFileBytes + 1);
    // The path is made absolute so that it does not depend on the process's current directory.
    openEditor(new TParameterEditor(TParameterDocument::FromBytes(bytes), QFileInfo(path).absoluteFilePath(),
                                    changedValuesSource(), this));
}

void TFormMain::AndraVarden1Click(QObject *)
{
    const TConfirmedValues confirmed = visit_->ConfirmedValues();
    if (confirmed.Values.isEmpty()) {
        ::ShowMessage(QStringLiteral("Inga värden är lästa från styrsystemet än. Läs först med \"Styrsystem ==> "
                                     "Formulär\"."));
        return;
    }
    // The text is built from the confirmed values, with the comments a saved file gets (the port
    // name and the controller version). It opens with no path, so it is not yet a file on disk.
    const QByteArray bytes =
        FormatParameterFile(SavedFileComments(ComPort1->ComName(), visit_->ControllerVersion()), confirmed.Values);
    openEditor(new TParameterEditor(TParameterDocument::FromBytes(bytes), QString(), changedValuesSource(), this));
}

// Refuses while a pass runs, then settles the form's pending changes; either one can end the
// command. Only after both does the file go to the comparison.
void TFormMain::sendFromEditor(const TParameterFileResult &file, const QString &source)
{
    if (PassRunning()) {
        ::ShowMessage(QStringLiteral("Styrsystemet läses eller skrivs just nu. Skicka när det är klart."));
        return;
    }
    if (!SettleChanges())
        return;
    compareWithFile(file, source, QStringLiteral("Skicka till styrsystemet"));
}
