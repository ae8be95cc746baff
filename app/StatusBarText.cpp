/*
 * Cuts status-bar text to the room it has instead of letting it widen the window. TElidedLabel
 * paints its own text through ShownText, elided to its current contents width, and on a tooltip
 * event shows the whole text when it was cut. ElideStatusMessages gives a QStatusBar an
 * ElideMessages object that it owns. While a passing message shows, that object paints the bar
 * itself, drawing the message elided left of the permanent items, and keeps the bar's tooltip set
 * to the message whenever it does not fit.
 */
#include "StatusBarText.h"

#include "Application.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>

QSize TElidedLabel::minimumSizeHint() const
{
    // Room for the ellipsis alone: the label gives way before the window grows.
    const QSize whole = QLabel::minimumSizeHint();
    // With an ellipsis 10 px wide and a margin of 2, the label may shrink to 14 px. The min keeps
    // a shorter whole text at its own width.
    return QSize(std::min(whole.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) + 2 * margin()),
                 whole.height());
}

QString TElidedLabel::ShownText() const
{
    // In a very narrow label room goes negative, so it is clamped to 0 before elidedText gets it.
    const int room = contentsRect().width() - 2 * margin();
    return fontMetrics().elidedText(text(), ElideMode, std::max(room, 0));
}

QString TElidedLabel::FullToolTip() const
{
    return ShownText() != text() ? text() : toolTip();
}

void TElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // This is the same margin inset ShownText measures with, so the drawn text fits the width it
    // was elided to.
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, int(alignment()) | Qt::TextSingleLine, option.palette, isEnabled(),
                          ShownText(), foregroundRole());
}

bool TElidedLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QString tip = FullToolTip();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, this);
        // Every tooltip event is taken here, so QLabel never shows its own tooltip. An empty tip
        // hides one left showing.
        return true;
    }
    return QLabel::event(event);
}

namespace {

// Draws the bar as Qt does, with its passing message cut to fit.
class ElideMessages : public QObject
{
public:
    explicit ElideMessages(QStatusBar *bar) : QObject(bar), bar_(bar)
    {
        bar->installEventFilter(this);
        // The tooltip follows each message change: it holds the message only while it does not
        // fit, and is set only when it differs.
        connect(bar, &QStatusBar::messageChanged, this, Guarded([this](const QString &message) {
                    const QString tip = fits(message) ? QString() : message;
                    if (bar_->toolTip() != tip)
                        bar_->setToolTip(tip);
                }));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // With no message, Qt paints the bar unchanged. While one shows, the filter paints and
        // returns true, so Qt never draws the uncut message.
        if (watched != bar_ || event->type() != QEvent::Paint || bar_->currentMessage().isEmpty())
            return false;
        RunHandler([&] { paint(); });
        return true;
    }

private:
    // Where Qt puts the message, short of the permanent items on its right.
    QRect messageArea() const
    {
        // Starting 15 px in from each side, each visible child other than the size grip pulls the
        // right edge to 4 px before it. On a bar 600 px wide with a label at x=450, the area runs
        // from 15 to 446.
        QRect area = bar_->rect().adjusted(15, 0, -15, 0);
        for (QWidget *item : bar_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (item->isVisible() && !qobject_cast<QSizeGrip *>(item) && item->x() > area.left())
                area.setRight(std::min(area.right(), item->x() - 4));
        return area;
    }
    bool fits(const QString &message) const
    {
        return bar_->fontMetrics().horizontalAdvance(message) <= messageArea().width();
    }

    void paint()
    {
        QPainter painter(bar_);
        QStyleOption option;
        option.initFrom(bar_);
        bar_->style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, bar_);
        // The permanent items stay in view beside the message.
        for (QWidget *item : bar_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!item->isVisible() || qobject_cast<QSizeGrip *>(item))
                continue;
            QStyleOption frame(0);
            // Each frame reaches 2 px beyond its item on either side and 1 px above and below.
            frame.rect = item->geometry().adjusted(-2, -1, 2, 1);
            frame.palette = bar_->palette();
            frame.state = QStyle::State_None;
            bar_->style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &painter, item);
        }
        const QRect area = messageArea();
        painter.setPen(bar_->palette().windowText().color());
        // AlignLeading starts the message at the right in a right-to-left layout.
        painter.drawText(area, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                         bar_->fontMetrics().elidedText(bar_->currentMessage(), Qt::ElideRight, area.width()));
    }

    QStatusBar *bar_;
};

} // namespace

void ElideStatusMessages(QStatusBar *bar)
{
    new ElideMessages(bar);
}
