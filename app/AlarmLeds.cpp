// Clicks on the alarm LEDs, taken only while they show the controller's mask.

#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Led.h"
#include "SmIOList.h"

#include <QStatusBar>

bool TFormMain::LarmMaskKnown() const
{
    const TSmIO *mask = Point(LarmMaskTitle());
    return mask->ControllerKnown && !mask->UpdateRequest
           && (mask->FromController || (mask->WriteRequest && mask->ChangeSource == LedSource()));
}

void TFormMain::LarmLedMouseDown(QObject *sender, TMouseButton button, TShiftState shift, int x, int y)
{
    for (int n = 0; n < LarmBits.size(); ++n) {
        TSmBit *bit = LarmBits.at(n);
        if (LarmLeds.at(n) != sender)
            continue;
        // Bits set on an unknown mask would send zeros for every other alarm.
        TSmIO *mask = Point(LarmMaskTitle());
        if (!LarmMaskKnown()) {
            // The LEDs show a file's mask that has not reached the controller.
            const bool fromFile = mask->ChangePending() && mask->ChangeSource != LedSource();
            ui->StatusBar1->showMessage(fromFile ? QStringLiteral("Larmmasken från %1 är inte skickad än, så den kan inte "
                                                                  "ändras. Skicka den först med Fil → Skicka ändringar.")
                                                       .arg(mask->ChangeSource)
                                                 : LarmMaskUnknownMessage(),
                                        StatusMessageMs);
            return;
        }
        const QString before = mask->ChangeSource;
        mask->ChangeSource = LedSource();
        bit->LedOnMouseDown(sender, button, shift, x, y);
        if (!mask->WriteRequest)
            mask->ChangeSource = before;
    }
}

QString TFormMain::LarmMaskUnknownMessage()
{
    return QStringLiteral("Larmmaskens värde i styrsystemet är inte känt, så den kan inte ändras. "
                          "Läs först styrsystemet med \"Styrsystem ==> Formulär\".");
}
