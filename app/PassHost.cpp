// The window as the pass's host: its commands disabled while a pass runs,
// its connection LED, the frame label, and where the pass's message goes.

#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Led.h"
#include "Session.h"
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

TPassResult TFormMain::aroundPass(const std::function<TPassResult()> &pass)
{
    // One pass at a time: a nested one would make the outer pass report a
    // false loss of contact.
    struct Guard
    {
        TFormMain &form;
        explicit Guard(TFormMain &f) : form(f)
        {
            if (form.passDepth_++ == 0)
                form.setCommandsEnabled(false);
        }
        ~Guard()
        {
            if (--form.passDepth_ != 0)
                return;
            form.setCommandsEnabled(true);
            form.showPendingChanges();
            form.showValueStates();
        }
    };
    Guard guard(*this);
    return pass();
}

bool TFormMain::SendMsg(QByteArray frame)
{
    return session_->Transfer().SendMsg(frame);
}

void TFormMain::SetConnected(bool on)
{
    ui->LedConnected->SetOn(on);
}

bool TFormMain::Connected() const
{
    return ui->LedConnected->GetOn();
}

void TFormMain::ShowFrame(const QByteArray &frame)
{
    ui->Label98->setText(FromWin1252(frame));
    ui->Label98->adjustSize();
}

void TFormMain::ShowMessage(const QString &)
{
    // The pass's no-contact message comes in the command's one message, once
    // the window shows how the command ended (showCommandResult).
}
