// Clicks on the alarm LEDs, taken only while they show the controller's mask.

#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Led.h"
#include "SmIOList.h"

#include <QStatusBar>

bool TFormMain::LarmMaskKnown() const
{
    return visit_->AlarmMaskKnown();
}

void TFormMain::LarmLedMouseDown(QObject *sender, TMouseButton button, TShiftState shift, int, int)
{
    const qsizetype n = LarmLeds.indexOf(static_cast<TLed *>(sender));
    if (n < 0)
        return;
    if (visit_->ClickAlarmBit(*LarmBits.at(n), button, shift))
        return;
    // The LEDs show a file's mask that has not reached the controller.
    const QString file = visit_->AlarmMaskFromFile();
    ui->StatusBar1->showMessage(!file.isEmpty() ? QStringLiteral("Larmmasken från %1 är inte skickad än, så den kan inte "
                                                                 "ändras. Skicka den först med Fil → Skicka ändringar.")
                                                      .arg(file)
                                                : LarmMaskUnknownMessage(),
                                StatusMessageMs);
}

QString TFormMain::LarmMaskUnknownMessage()
{
    return QStringLiteral("Larmmaskens värde i styrsystemet är inte känt, så den kan inte ändras. "
                          "Läs först styrsystemet med \"Styrsystem ==> Formulär\".");
}
