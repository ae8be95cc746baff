#include "ScreenFit.h"

#include "Application.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QRect FitInside(const QRect &frame, const QRect &available)
{
    if (available.isEmpty())
        return frame;
    const QSize size = frame.size().boundedTo(available.size());
    const int x = std::clamp(frame.left(), available.left(), available.left() + available.width() - size.width());
    const int y = std::clamp(frame.top(), available.top(), available.top() + available.height() - size.height());
    return QRect(QPoint(x, y), size);
}

namespace {

class OnScreen : public QObject
{
public:
    explicit OnScreen(QWidget *window) : QObject(window), window_(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Before the window is mapped, so that it never shows beyond the edge.
        if (watched == window_ && event->type() == QEvent::Show)
            RunHandler([this] { fit(); });
        return false;
    }

private:
    void fit()
    {
        const QScreen *screen = window_->screen();
        if (!screen)
            return;
        // The frame is known once the window has been mapped; before that,
        // its parent's, or room for a caption bar and borders.
        const QMargins guess(4, 32, 4, 4);
        QMargins reported = guess;
        const QWidget *owner = window_->parentWidget() ? window_->parentWidget()->window() : nullptr;
        const QWidget *framed = owner;
        if (window_->isVisible() && window_->frameGeometry() != window_->geometry())
            framed = window_;
        if (framed && framed->isVisible() && framed->frameGeometry() != framed->geometry()) {
            const QRect outer = framed->frameGeometry(), inner = framed->geometry();
            reported = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                                outer.bottom() - inner.bottom());
        }
        // Qt takes the side and bottom borders for Windows 10's invisible
        // ones and leaves them out of the frame; Wine draws them. Room for
        // them all the same.
        const QMargins frame(std::max(reported.left(), guess.left()), reported.top(),
                             std::max(reported.right(), guess.right()), std::max(reported.bottom(), guess.bottom()));
        const QRect available = screen->availableGeometry();
        QRect wanted = window_->geometry().marginsAdded(frame);
        // Where Qt placed it, it goes over the middle of its owner once it
        // fits (Qt puts one too large for the screen at its edge).
        if (owner && owner->isVisible() && !window_->testAttribute(Qt::WA_Moved)) {
            wanted.setSize(wanted.size().boundedTo(available.size()));
            wanted.moveCenter(owner->frameGeometry().center());
        }
        const QRect placed = FitInside(wanted, available);
        const QRect inner = placed.marginsRemoved(frame);
        // The layout's smallest size must give way too.
        window_->setMinimumSize(window_->minimumSize().boundedTo(inner.size()));
        if (window_->size() != inner.size())
            window_->resize(inner.size());
        // Qt places the frame it knows of. Placed even where it is, so that
        // Qt does not place it again as it maps it, nor the next time it shows.
        window_->move(inner.topLeft() - QPoint(reported.left(), reported.top()));
    }

    QWidget *window_;
};

} // namespace

void KeepOnScreen(QWidget *window)
{
    new OnScreen(window);
}
