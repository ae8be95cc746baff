/*
 * Keeps windows and controls within view. FitWindow clamps a frame into a screen's free area;
 * placeWindow feeds it the remembered or default position grown by assumed frame margins, and
 * showEvent later adds once any height the central widget lacks. The two helpers below hook parent
 * resizes and application focus changes.
 */
#include "WindowPlacement.h"

#include "Application.h"
#include "ParamMain.h"
#include "Settings.h"
#include "ui_ParamMain.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <QtGlobal>

// Example: frame 800x900 at (100,100) in a 1920x800 area at the origin, extent 16: width grows to
// 816, size bounds to 816x800, x stays 100 and y drops to 0.
QRect FitWindow(const QRect &frame, const QRect &available, int scrollBarExtent)
{
    // An empty area, as placeWindow passes when no screen is found, leaves the frame as it is.
    if (available.isEmpty())
        return frame;
    QSize wanted = frame.size();
    if (wanted.height() > available.height())
        wanted.rwidth() += scrollBarExtent;
    const QSize size = wanted.boundedTo(available.size());
    // Bounding the size first keeps each upper limit at or above its lower one, as qBound
    // requires.
    const int x = qBound(available.left(), frame.left(), available.left() + available.width() - size.width());
    const int y = qBound(available.top(), frame.top(), available.top() + available.height() - size.height());
    return QRect(QPoint(x, y), size);
}

namespace {

class SpanWidth : public QObject
{
public:
    // Owned by the bar; the bar must already have a parent widget. Sized once here, since no
    // resize event has come yet.
    explicit SpanWidth(QWidget *bar) : QObject(bar), bar_(bar)
    {
        bar->parentWidget()->installEventFilter(this);
        bar_->resize(bar->parentWidget()->width(), bar_->height());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            RunHandler([&] { bar_->resize(static_cast<QWidget *>(watched)->width(), bar_->height()); });
        // Returning false lets the parent still handle its own resize.
        return false;
    }

private:
    QWidget *bar_;
};

} // namespace

void SpanParentWidth(QWidget *bar)
{
    new SpanWidth(bar);
}

void ShowFocusedWhole(QScrollArea *area)
{
    QObject::connect(qApp, &QApplication::focusChanged, area, Guarded([area](QWidget *, QWidget *now) {
        QWidget *content = area->widget();
        if (!now || !content || !content->isAncestorOf(now))
            return;
        const QPoint centre = now->mapTo(content, now->rect().center());
        // Margins of half the size plus one around the centre show the whole control.
        area->ensureVisible(centre.x(), centre.y(), now->width() / 2 + 1, now->height() / 2 + 1);
    }));
}

void TFormMain::placeWindow()
{
    const std::optional<QPoint> remembered = TSettings::WindowPosition();
    const QPoint wanted = remembered.value_or(QPoint(215, 139));
    QScreen *screen = QGuiApplication::screenAt(wanted);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The frame is not known before the window is shown: allow for a
    // caption bar and borders.
    const QMargins frame(4, 32, 4, 4);
    const QRect placed = FitWindow(QRect(wanted, size().grownBy(frame)), screen ? screen->availableGeometry() : QRect(),
                                   style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    resize(placed.size().shrunkBy(frame));
    move(placed.topLeft());
    placedAt_ = placed.topLeft();
}

void TFormMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Where this system draws the menu or the status bar taller than the
    // form reckons, the window grows by as much, once: at the usual scale
    // the whole form shows unscrolled.
    if (grownToForm_)
        return;
    grownToForm_ = true;
    const int more = ui->centralwidget->minimumHeight() - centralWidget()->height();
    const QScreen *shown = screen();
    // Grows only where the frame so enlarged still fits the screen's free height.
    if (more > 0 && shown && frameGeometry().height() + more <= shown->availableGeometry().height())
        resize(width(), height() + more);
}
