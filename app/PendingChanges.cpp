// Changes the user made that wait to be sent: Fil → Skicka ändringar, the
// question before a command that would drop them, and how the window shows them.

#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Application.h"
#include "ParameterPoints.h"
#include "PointTable.h"
#include "Visit.h"
#include "SmIOList.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

// Deals with the user's changes that wait to be sent: the menu command sends them, a question
// settles them before a command that would drop them, and the window shows them by group and in a
// note. SendChanges and SettleChanges return true when the caller may go on. Discarding puts "***"
// back in the boxes and refreshes both the pending marks and the value states. showPendingChanges
// also runs whenever the commands are disabled or enabled around a pass, so the send item follows
// whether a pass runs.
void TFormMain::SkickaAndringar1Click(QObject *)
{
    SendChanges();
}

bool TFormMain::SendChanges()
{
    // When visit_->Writing() is false nothing is sent and the result is true; otherwise the
    // pending values are sent and the result says whether every one was taken.
    return !visit_->Writing() || visit_->SendPending().AllTaken();
}

bool TFormMain::SettleChanges()
{
    const QList<TSmIO *> pending = visit_->PendingChanges();
    // With nothing pending the caller goes on without a question.
    if (pending.isEmpty())
        return true;
    QStringList lines;
    for (const TSmIO *point : pending) {
        QString value = PointValueText(*point, point->Value());
        // A mask says more as the alarms that changed.
        const QList<QPair<int, bool>> changed = point->Title == LarmMaskTitle() ? visit_->ChangedAlarms() : QList<QPair<int, bool>>();
        if (!changed.isEmpty()) {
            QStringList alarms;
            for (const auto &[bit, stops] : changed)
                alarms << QString::fromUtf8(AlarmNames()[size_t(bit)])
                              + (stops ? QStringLiteral(" stoppar") : QStringLiteral(" stoppar inte"));
            value = alarms.join(QStringLiteral(", "));
        }
        lines.append(QStringLiteral("%1: %2").arg(PointCaption(*point), value));
    }
    const QString text = (pending.size() == 1 ? QStringLiteral("En ändring är inte skickad till styrsystemet:")
                                              : QStringLiteral("%1 ändringar är inte skickade till styrsystemet:")
                                                    .arg(pending.size()))
                         + QStringLiteral("\n\n") + lines.join(u'\n')
                         + (pending.size() == 1 ? QStringLiteral("\n\nSkicka den först, eller släng den?")
                                                : QStringLiteral("\n\nSkicka dem först, eller släng dem?"));
    enum { Send, Discard, Cancel };
    const bool one = pending.size() == 1;
    // Send lets the caller go on only if every value was taken; Discard drops the changes and goes
    // on; Cancel stops the caller.
    switch (AskQuestion(text, {one ? QStringLiteral("Skicka ändringen") : QStringLiteral("Skicka ändringarna"),
                               one ? QStringLiteral("Släng ändringen") : QStringLiteral("Släng ändringarna"),
                               QStringLiteral("Avbryt")},
                        Cancel, Cancel)) {
    case Send:
        return SendChanges();
    case Discard:
        discardChanges();
        return true;
    default:
        return false;
    }
}

void TFormMain::discardChanges()
{
    // Each discarded point that has a box shows "***" in place of the value that was thrown away.
    for (TSmIO *point : visit_->DiscardChanges())
        if (QLineEdit *box = Box(point))
            box->setText(QStringLiteral("***"));
    showPendingChanges();
    showValueStates();
}

void TFormMain::showPendingChanges()
{
    ui->SkickaAndringar1->setEnabled(visit_->Writing() && !visit_->PassRunning());

    // Each group shows, in bold with a star, that it holds a change not sent yet.
    const QList<TSmIO *> changes = visit_->PendingChanges();
    for (QGroupBox *group : valueGroups()) {
        bool changed = false;
        for (const TSmIO *point : changes) {
            // A group counts as changed when it holds a pending point's box; the alarm mask has no
            // box and counts for GroupBox9.
            const bool here = Box(point) ? group->isAncestorOf(Box(point))
                                                 : group == ui->GroupBox9 && point->Title == LarmMaskTitle();
            changed = changed || here;
        }
        // The title without the star is stored once, so adding and removing the star never stacks
        // stars.
        if (!group->property("baseTitle").isValid())
            group->setProperty("baseTitle", group->title());
        // A group whose state has not changed is skipped, and its title, font and tooltip stay as
        // they are.
        if (group->property("pending").toBool() == changed)
            continue;
        group->setProperty("pending", changed);
        const QString title = group->property("baseTitle").toString();
        group->setTitle(changed ? title + QStringLiteral(" *") : title);
        QFont font = group->font();
        font.setBold(changed);
        group->setFont(font);
        const QString note = changed ? QStringLiteral("Ändrat, inte skickat än: Fil → Skicka ändringar.") : QString();
        group->setToolTip(note);
        group->setAccessibleDescription(note);
    }

    if (changes.isEmpty()) {
        PendingText->hide();
        return;
    }
    // The shortcut is written in the platform's notation and left out when the menu item has none.
    const QString shortcut = ui->SkickaAndringar1->shortcut().toString(QKeySequence::NativeText);
    const QString how = shortcut.isEmpty() ? QStringLiteral("Fil → Skicka ändringar")
                                           : QStringLiteral("Fil → Skicka ändringar (%1)").arg(shortcut);
    PendingText->setText(changes.size() == 1 ? QStringLiteral("1 ändring väntar på att skickas: %1").arg(how)
                                             : QStringLiteral("%1 ändringar väntar på att skickas: %2")
                                                   .arg(changes.size())
                                                   .arg(how));
    PendingText->show();
}
