// Fil → Skriv ut serviceprotokoll: a record of how the burner is set, as a
// PDF or on paper.

#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Application.h"
#include "Dialogs.h"
#include "Printing.h"
#include "ServiceRecord.h"
#include "ServiceRecordDialog.h"
#include "Settings.h"
#include "Visit.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QStatusBar>

// Asks for the record's names and notes, then prints it or saves it as a PDF. Cancelling the
// dialog, the print or the file dialog ends the command without a message.
void TFormMain::Serviceprotokoll1Click(QObject *)
{
    // The installer and recent sites come from the settings. The Print button is offered only when
    // a printer is available.
    TServiceRecordDialog dialog(TSettings::RecordInstaller(), TSettings::RecentSites(), PrinterAvailable(), this);
    // The visit at hand keeps its site; another customer's is no default.
    dialog.SiteEdit()->setText(visit_->Site());
    // Notes typed earlier in this window are offered again, and recordNotes_ changes only when the
    // user saves or prints.
    dialog.NotesEdit()->setPlainText(recordNotes_);
    // When RecordDialogHook is set, its result is taken as the choice instead of running the
    // dialog.
    const int choice = RecordDialogHook ? RecordDialogHook(dialog) : dialog.exec();
    // Cancelled and any other code end here, before the notes or the settings are changed.
    if (choice != TServiceRecordDialog::SavePdf && choice != TServiceRecordDialog::Print)
        return;
    recordNotes_ = dialog.Notes();
    TSettings::RememberRecord(dialog.Installer(), dialog.Site());

    const TServiceRecord record = TServiceRecord::OfVisit(*visit_, {dialog.Installer(), dialog.Site(), dialog.Notes()});
    if (choice == TServiceRecordDialog::Print) {
        TPrintedOn printed;
        if (!PrintPages(this, QStringLiteral("Serviceprotokoll"),
                        [&record](QPagedPaintDevice &printer) { record.Paint(printer); }, &printed))
            return;
        // A non-empty printed.File means the output went to a file, so the message names that file
        // rather than the printer.
        const QString where = printed.File.isEmpty() ? printed.Printer : QDir::toNativeSeparators(printed.File);
        if (printed.Failed)
            ::ShowMessage(QStringLiteral("Serviceprotokollet kunde inte skrivas ut på %1.").arg(where));
        else if (printed.File.isEmpty())
            ui->StatusBar1->showMessage(QStringLiteral("Serviceprotokollet är skickat till skrivaren %1.").arg(where),
                                        StatusMessageMs);
        else
            ui->StatusBar1->showMessage(QStringLiteral("Serviceprotokollet är sparat i %1.").arg(where), StatusMessageMs);
        return;
    }
    // A name is proposed from the record's date, in yyyy-MM-dd form, only while FileName is empty;
    // once it holds a name, that name is offered as it stands.
    if (RecordDialog->FileName.isEmpty())
        RecordDialog->FileName = QStringLiteral("serviceprotokoll-%1.pdf").arg(record.When.toString(QStringLiteral("yyyy-MM-dd")));
    if (!RecordDialog->Execute(this))
        return;
    const QString shownPath = QDir::toNativeSeparators(RecordDialog->FileName);
    const TOutcome written = record.WritePdf(RecordDialog->FileName);
    if (!written.Ok()) {
        ::ShowMessage(QStringLiteral("Serviceprotokollet kunde inte sparas:\n%1\n%2").arg(shownPath, written.Error));
        return;
    }
    ui->StatusBar1->showMessage(QStringLiteral("Serviceprotokollet är sparat i %1.").arg(shownPath), StatusMessageMs);
}
