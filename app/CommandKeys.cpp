/*
 * Gives the read button a menu item and names the commands' shortcuts in tooltips. The menu item
 * works by clicking the button. A small event filter parented to the button copies the button's
 * enabled state to the action whenever it changes, for as long as the button exists.
 */
#include "CommandKeys.h"

#include "ui_ParamMain.h"

#include "Application.h"

#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QPushButton>

namespace {

// The menu item of a button's command is there exactly while the button is.
class FollowEnabled : public QObject
{
public:
    // Parented to the button, so it is destroyed with it. The starting state is copied here
    // because the filter only sees later changes.
    FollowEnabled(QPushButton *button, QAction *action) : QObject(button), action_(action)
    {
        button->installEventFilter(this);
        action_->setEnabled(button->isEnabled());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            RunHandler([&] { action_->setEnabled(static_cast<QWidget *>(watched)->isEnabled()); });
        // Returns false, so the event still reaches the button after the action has been updated.
        return false;
    }

private:
    QAction *action_;
};

QString withShortcut(const QString &text, const QAction *action)
{
    // The result is the text followed by the action's shortcut in the platform's own notation, in
    // parentheses. An action without a shortcut gives empty parentheses.
    return QStringLiteral("%1 (%2)").arg(text, action->shortcut().toString(QKeySequence::NativeText));
}

} // namespace

void SetUpCommandKeys(Ui::FormMain &ui)
{
    QPushButton *read = ui.ButtonUpdateAll;
    // A click on the button, so that the command runs as from the button.
    QObject::connect(ui.LasStyrsystem1, &QAction::triggered, read, Guarded([read] { read->click(); }));
    new FollowEnabled(read, ui.LasStyrsystem1);

    // Both the button and its menu item show the menu item's shortcut, because the button itself
    // has none.
    const QString reading = withShortcut(QStringLiteral("Läser alla värden från styrsystemet"), ui.LasStyrsystem1);
    read->setToolTip(reading);
    ui.LasStyrsystem1->setToolTip(reading);
    const QString sending =
        withShortcut(QStringLiteral("Väljer en parameterfil och skickar dess värden till styrsystemet"), ui.LaddaParametrar1);
    ui.Button1->setToolTip(sending);
    ui.LaddaParametrar1->setToolTip(sending);
    ui.SkickaAndringar1->setToolTip(
        withShortcut(QStringLiteral("Skickar de ändrade värdena till styrsystemet och läser tillbaka dem"),
                     ui.SkickaAndringar1));
}
