// How each box shows whether its value is the controller's.

#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Led.h"
#include "SmIOList.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>

void TFormMain::showValueStates()
{
    for (TSmIO *point : Points) {
        QLineEdit *edit = Box(point);
        if (!edit)
            continue;
        enum State { Plain, Stale, Waiting, Unconfirmed } state = Plain;
        switch (visit_->ValueState(*point)) {
        case TValueState::Stale:
            state = Stale;
            break;
        case TValueState::Waiting:
            state = Waiting;
            break;
        case TValueState::Unconfirmed:
            state = Unconfirmed;
            break;
        case TValueState::None:
        case TValueState::Confirmed:
            break;
        }
        // The font goes first: a group's title turning bold or back re-fonts the boxes in it.
        QFont font = edit->font();
        font.setItalic(state == Waiting || state == Unconfirmed);
        edit->setFont(font);
        if (edit->property("valueState").toInt() == state)
            continue;
        edit->setProperty("valueState", int(state));
        edit->setProperty("stale", state == Stale);
        QPalette palette = edit->palette();
        const QPalette normal = QApplication::palette(edit);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            QColor color = normal.color(group, QPalette::Text);
            if (state == Stale)
                color = normal.color(group, QPalette::PlaceholderText);
            else if (state == Waiting || state == Unconfirmed)
                color = UnconfirmedColor();
            palette.setColor(group, QPalette::Text, color);
        }
        edit->setPalette(palette);
        QString note;
        switch (state) {
        case Stale:
            note = QStringLiteral("Inte läst vid senaste försöket: värdet kan vara inaktuellt.");
            break;
        case Waiting:
            note = QStringLiteral("Ändrat, men inte skickat till styrsystemet än: inte bekräftat.");
            break;
        case Unconfirmed:
            note = QStringLiteral("Inte bekräftat av styrsystemet: det kan ha ett annat värde.");
            break;
        case Plain:
            break;
        }
        edit->setToolTip(note);
        edit->setAccessibleDescription(note);
    }
    showMaskState();
}

void TFormMain::showMaskState()
{
    // The LEDs keep their colours; the doubt is told in their tooltips and
    // their group's title, as a grey box's is in its tooltip.
    const bool stale = visit_->AlarmMaskStale();
    const QString note =
        stale ? QStringLiteral("Inte läst vid senaste försöket: larmmasken kan vara inaktuell.") : QString();
    for (TLed *led : LarmLeds) {
        led->setToolTip(note);
        led->setAccessibleDescription(note);
    }
    // The pending star is the group title's too: only the ending is this one's.
    const QString ending = StaleGroupEnding();
    QString title = ui->GroupBox9->title();
    if (title.endsWith(ending))
        title.chop(ending.size());
    ui->GroupBox9->setTitle(stale ? title + ending : title);
    // A pending change's note on the group comes first.
    if (!ui->GroupBox9->property("pending").toBool() && ui->GroupBox9->toolTip() != note
        && (stale || ui->GroupBox9->toolTip().contains(QStringLiteral("larmmasken kan vara inaktuell"))))
        ui->GroupBox9->setToolTip(note);
}
