#pragma once

// Counts the paint events a widget gets, so that a test sees whether and
// when it repaints, without the widget keeping count for it.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTest>
#include <QWidget>

class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int Count() const { return count_; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count_;
        return false;
    }

private:
    int count_ = 0;
};

// Shows the widget and lets it paint, then checks that the action repaints
// it, or that it does not.
template <class Widget, class Action>
void CheckRepaint(Widget &widget, const Action &action, bool repaints)
{
    widget.show();
    PaintCounter paints(&widget);
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QTRY_VERIFY(paints.Count() > 0);
    QCoreApplication::processEvents();
    const int before = paints.Count();

    action(widget);
    if (repaints) {
        QTRY_VERIFY(paints.Count() > before);
    } else {
        // Twice: a repaint the action asked for may take a second round.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(paints.Count(), before);
    }
}
