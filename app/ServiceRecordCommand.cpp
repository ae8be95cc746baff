// Fil → Skriv ut serviceprotokoll: a record of how the burner is set, as a
// PDF or on paper.

#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Application.h"
#include "ComPort.h"
#include "Dialogs.h"
#include "ParameterPoints.h"
#include "Printing.h"
#include "ServiceRecord.h"
#include "ServiceRecordDialog.h"
#include "Settings.h"
#include "Visit.h"

#include <QDateTime>
#include <QDir>
#include <QStatusBar>

void TFormMain::Serviceprotokoll1Click(QObject *)
{
    TServiceRecordDialog dialog(TSettings::RecordInstaller(), TSettings::RecentSites(), PrinterAvailable(), this);
    // The visit at hand keeps its site; another customer's is no default.
    dialog.SiteEdit()->setText(visit_->Site());
    const int choice = RecordDialogHook ? RecordDialogHook(dialog) : dialog.exec();
    if (choice != TServiceRecordDialog::SavePdf && choice != TServiceRecordDialog::Print)
        return;
    TSettings::RememberRecord(dialog.Installer(), dialog.Site());

    TServiceRecord record;
    record.Installer = dialog.Installer();
    record.Site = dialog.Site();
    record.Notes = dialog.Notes();
    visit_->NameSite(dialog.Site());
    visit_->NameInstaller(dialog.Installer());
    record.Port = ComPort1->ComName();
    record.When = QDateTime::currentDateTime();
    const TVisitChanges changes = visit_->Changes();
    record.Changes = changes.Changes;
    record.ChangesError = changes.Error;
    record.NoVisit = changes.NoVisit;
    if (choice == TServiceRecordDialog::Print) {
        PrintPages(this, QStringLiteral("Serviceprotokoll"),
                   [this, &record](QPagedPaintDevice &printer) { record.Paint(printer, *IOList); });
        return;
    }
    if (RecordDialog->FileName.isEmpty())
        RecordDialog->FileName = QStringLiteral("serviceprotokoll-%1.pdf").arg(record.When.toString(QStringLiteral("yyyy-MM-dd")));
    if (!RecordDialog->Execute(this))
        return;
    const QString shownPath = QDir::toNativeSeparators(RecordDialog->FileName);
    const TOutcome written = record.WritePdf(RecordDialog->FileName, *IOList);
    if (!written.Ok()) {
        ::ShowMessage(QStringLiteral("Serviceprotokollet kunde inte sparas:\n%1\n%2").arg(shownPath, written.Error));
        return;
    }
    ui->StatusBar1->showMessage(QStringLiteral("Serviceprotokollet är sparat i %1.").arg(shownPath), StatusMessageMs);
}
