// The window while the visit's pass runs: its commands disabled meanwhile,
// and the doors its form names into the pass.

#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Led.h"
#include "TrafficView.h"
#include "Visit.h"
#include "Win1252.h"

#include <QLabel>
#include <QLineEdit>

void TFormMain::setCommandsEnabled(bool enabled)
{
    if (!enabled) {
        // Disabling a focused button would hand the focus to the next value
        // box, and leaving that box later would try to read "***" back.
        QWidget *focused = focusWidget();
        if (focused == ui->ButtonUpdateAll || focused == ui->Button1) {
            focusBeforePass_ = focused;
            focused->clearFocus();
        }
    }
    ui->ButtonUpdateAll->setEnabled(enabled);
    ui->Button1->setEnabled(enabled);
    ui->LaddaParametrar1->setEnabled(enabled);
    ui->SparaParametrar1->setEnabled(enabled);
    ui->JamforParameterfil1->setEnabled(enabled);
    ui->BytSerieport1->setEnabled(enabled);
    ui->FelsokForbindelsen1->setEnabled(enabled);
    ui->Serviceprotokoll1->setEnabled(enabled);
    ui->AterstallKopia1->setEnabled(enabled);
    showPendingChanges();
    // Choosing a file would hold up the pass.
    if (FormTraffic)
        FormTraffic->SaveButton()->setEnabled(enabled);
    if (enabled && focusBeforePass_) {
        // A dialog that closed meanwhile (the port chooser, a message) left
        // the focus to the first control that took it: a value box.
        if (!focusWidget() || qobject_cast<QLineEdit *>(focusWidget()))
            focusBeforePass_->setFocus();
        focusBeforePass_ = nullptr;
    }
}

void TFormMain::TransferPoints(QObject *)
{
    visit_->Transfer();
}

void TFormMain::passStarted()
{
    // One pass at a time: the commands wait while it runs.
    setCommandsEnabled(false);
}

void TFormMain::passFinished()
{
    setCommandsEnabled(true);
    showPendingChanges();
    showValueStates();
}

bool TFormMain::SendMsg(QByteArray frame)
{
    return visit_->SendFrame(frame);
}
