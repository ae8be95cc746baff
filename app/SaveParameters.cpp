// Fil → Spara Parametrar: what the controller confirmed, to a parameter file.

#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Application.h"
#include "ComPort.h"
#include "Dialogs.h"
#include "ParameterFile.h"
#include "ParameterPoints.h"
#include "SafeFile.h"
#include "SmIOList.h"

#include <QDir>
#include <QStatusBar>

// Does nothing if the file dialog is cancelled. With no value read it warns and writes nothing. If
// the write fails, any earlier file of that name is left untouched and the user is told why.
void TFormMain::SparaParametrar1Click(QObject *)
{
    // The destructor puts the dialog's previous default extension back on every way out of this
    // method, early returns and exceptions alike.
    struct Restore
    {
        TSaveDialog &dialog;
        QString extension;
        ~Restore() { dialog.DefaultExt = extension; }
    } restore{*SaveDialog1, SaveDialog1->DefaultExt};
    SaveDialog1->DefaultExt = QStringLiteral(".Txt");
    const QString path = chooseParameterFile(*SaveDialog1);
    if (path.isEmpty())
        return;

    // Only Values reach the file. LeftOut and Unconfirmed hold the names reported to the user
    // afterwards.
    const TConfirmedValues confirmed = visit_->ConfirmedValues();
    const QList<TParameterValue> &values = confirmed.Values;
    const QStringList &leftOut = confirmed.LeftOut;
    const QStringList &unconfirmed = confirmed.Unconfirmed;
    if (values.isEmpty()) {
        ::ShowMessage(QStringLiteral("Inga värden är lästa från styrsystemet, så det finns inget att spara. "
                                   "Läs först med \"Styrsystem ==> Formulär\"."));
        return;
    }
    // The file's comment lines carry the port name and the controller version beside the values.
    const QByteArray bytes =
        FormatParameterFile(SavedFileComments(ComPort1->ComName(), visit_->ControllerVersion()), values);
    const QString shownPath = QDir::toNativeSeparators(path);
    QString error;
    // WriteFileSafely fills error with the reason. The message pairs it with the path in the
    // system's own separators.
    if (!WriteFileSafely(path, bytes, error)) {
        ::ShowMessage(QStringLiteral("Parameterfilen kunde inte sparas:\n%1\n%2\n\nEn tidigare fil med samma namn "
                                   "är orörd.")
                        .arg(shownPath, error));
        return;
    }
    // A complete save gets only a passing status-bar message. A partial one gets a message box
    // with one paragraph per kind of gap: for example, two left-out names and no unconfirmed ones
    // give the heading plus one paragraph listing the two.
    if (leftOut.isEmpty() && unconfirmed.isEmpty()) {
        ui->StatusBar1->showMessage(QStringLiteral("Parametrarna är sparade i %1.").arg(shownPath), StatusMessageMs);
        return;
    }
    QString message = QStringLiteral("Parameterfilen är sparad:\n%1").arg(shownPath);
    if (!leftOut.isEmpty())
        message += QStringLiteral("\n\nDessa värden är inte lästa från styrsystemet och finns inte med i filen:\n%1")
                       .arg(leftOut.join(QStringLiteral(", ")));
    if (!unconfirmed.isEmpty())
        message += QStringLiteral("\n\nDessa värden är ändrade men inte bekräftade av styrsystemet; filen har "
                                  "styrsystemets värde:\n%1")
                       .arg(unconfirmed.join(QStringLiteral(", ")));
    ::ShowMessage(message);
}
