/*
 * Keeps a window, with its frame, inside its screen's available area. KeepOnScreen attaches an
 * OnScreen filter that the window owns. Each Show event runs fit through RunHandler. fit estimates
 * the frame margins, clamps the framed rectangle with FitInside, then shrinks the minimum size,
 * resizes and moves the window so its frame lands on the result.
 */
#include "ScreenFit.h"

#include "Application.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QRect FitInside(const QRect &frame, const QRect &available)
{
    // With no known area, the frame stays as it is.
    if (available.isEmpty())
        return frame;
    // Capping the size keeps each clamp's upper bound at or above its lower one. For example, a
    // frame 800 wide at x=500 in an area 1024 wide gets x = clamp(500, 0, 224) = 224; a frame 1200
    // wide becomes 1024 wide at x=0.
    const QSize size = frame.size().boundedTo(available.size());
    const int x = std::clamp(frame.left(), available.left(), available.left() + available.width() - size.width());
    const int y = std::clamp(frame.top(), available.top(), available.top() + available.height() - size.height());
    return QRect(QPoint(x, y), size);
}

namespace {

class OnScreen : public QObject
{
public:
    // Owned by the window, so it is deleted with it.
    explicit OnScreen(QWidget *window) : QObject(window), window_(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Before the window is mapped, so that it never shows beyond the edge.
        if (watched == window_ && event->type() == QEvent::Show)
            RunHandler([this] { fit(); });
        // The Show event still goes on to the window.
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
        QMargins frame(4, 32, 4, 4);
        const QWidget *parent = window_->parentWidget() ? window_->parentWidget()->window() : nullptr;
        // The frame and the geometry differ only once the window has its decorations. The window's
        // own frame is preferred, then its parent's top-level window's frame.
        if (window_->isVisible() && window_->frameGeometry() != window_->geometry())
            parent = window_;
        if (parent && parent->isVisible() && parent->frameGeometry() != parent->geometry()) {
            const QRect outer = parent->frameGeometry(), inner = parent->geometry();
            frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                             outer.bottom() - inner.bottom());
        }
        // For example, geometry (10,10) 200×100 with the default margins gives a frame at (6,-22),
        // 208×136. The clamp moves it to (6,0), so the inner window goes to (10,32).
        const QRect placed = FitInside(window_->geometry().marginsAdded(frame), screen->availableGeometry());
        const QRect inner = placed.marginsRemoved(frame);
        // The layout's smallest size must give way too.
        window_->setMinimumSize(window_->minimumSize().boundedTo(inner.size()));
        if (window_->size() != inner.size())
            window_->resize(inner.size());
        if (window_->pos() != placed.topLeft())
            window_->move(placed.topLeft());
    }

    QWidget *window_;
};

} // namespace

void KeepOnScreen(QWidget *window)
{
    new OnScreen(window);
}
