// The window on small screens with display scaling: CTest runs this on an
// offscreen screen of a laptop's size with QT_SCALE_FACTOR set (see
// tests/CMakeLists.txt). Everything must be reachable, and the LEDs and
// their labels must be drawn whole.

#include "Application.h"
#include "Led.h"
#include "ParamMain.h"
#include "ui_ParamMain.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QtMath>
#include <QtTest>


namespace {

// The device pixels wholly inside a widget's area (which may begin a
// fraction into a pixel).
QRect devicePixels(const QWidget *widget, const QWidget *window, qreal ratio)
{
    const QRectF area(QPointF(widget->mapTo(window, QPoint(0, 0))) * ratio, QSizeF(widget->size()) * ratio);
    const int left = qCeil(area.left() - 1e-6), top = qCeil(area.top() - 1e-6);
    return QRect(QPoint(left, top), QPoint(qFloor(area.right() + 1e-6) - 1, qFloor(area.bottom() + 1e-6) - 1));
}

bool dark(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

} // namespace

class TestScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TFormMain> form;

    QScrollArea *scrollArea() const { return form->ui->ScrollArea1; }

    // Every box, LED, button and group the user may need.
    QList<QWidget *> everything() const
    {
        QList<QWidget *> widgets;
        for (QLineEdit *edit : form->findChildren<QLineEdit *>())
            widgets << edit;
        for (TLed *led : form->findChildren<TLed *>())
            widgets << led;
        for (QGroupBox *group : form->findChildren<QGroupBox *>())
            widgets << group;
        widgets << form->ui->ButtonUpdateAll << form->ui->Button1;
        return widgets;
    }

private slots:
    void initTestCase()
    {
        form = std::make_unique<TFormMain>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY2(form->devicePixelRatioF() > 1.0, "run with QT_SCALE_FACTOR, as CTest does");
    }
    void cleanupTestCase() { form.reset(); }

    // The window lies wholly on the screen, the status bar with it, and it
    // is wide enough that only the height scrolls.
    void windowOnTheScreen()
    {
        const QRect available = form->screen()->availableGeometry();
        QVERIFY2(available.contains(form->frameGeometry()),
                 qPrintable(QStringLiteral("%1 x %2 on %3 x %4")
                                .arg(form->frameGeometry().width())
                                .arg(form->frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
        QStatusBar *bar = form->ui->StatusBar1;
        QVERIFY(bar->isVisible());
        QVERIFY(available.contains(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())));
        QVERIFY2(scrollArea()->verticalScrollBar()->maximum() > 0, "the screen is meant to be too low for the window");
        QCOMPARE(scrollArea()->horizontalScrollBar()->maximum(), 0);
    }

    // Scrolled to, each one lies wholly in view.
    void everythingCanBeReached()
    {
        QWidget *viewport = scrollArea()->viewport();
        QScrollBar *bar = scrollArea()->verticalScrollBar();
        const QRect onScreen(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
        QVERIFY(form->screen()->availableGeometry().contains(onScreen));
        for (QWidget *widget : everything()) {
            if (widget->height() > viewport->height())
                continue;
            const QRect inContent(widget->mapTo(form->ui->centralwidget, QPoint(0, 0)), widget->size());
            bar->setValue(qMin(inContent.top(), bar->maximum()));
            const QRect inView(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
            QVERIFY2(viewport->rect().contains(inView), qPrintable(widget->objectName()));
        }
    }

    // Tabbing through the boxes brings each into view.
    void tabbingScrolls()
    {
        scrollArea()->verticalScrollBar()->setValue(0);
        QWidget *viewport = scrollArea()->viewport();
        form->ui->EditDriftTid->setFocus(Qt::TabFocusReason);
        QWidget *focused = form->ui->EditDriftTid;
        for (int i = 0; i < 24; ++i) {
            QTest::keyClick(focused, Qt::Key_Tab);
            focused = QApplication::focusWidget();
            QVERIFY(focused);
            if (!qobject_cast<QLineEdit *>(focused))
                continue;
            const QRect inView(focused->mapTo(viewport, QPoint(0, 0)), focused->size());
            QVERIFY2(viewport->rect().contains(inView), qPrintable(focused->objectName()));
        }
    }

    // As drawn in the window, no alarm label's text is cut or reaches its
    // LED. (How each LED keeps its edges at any scale is tst_led's.)
    void labelsClearOfTheirLeds()
    {
        const qreal ratio = form->devicePixelRatioF();
        scrollArea()->ensureWidgetVisible(form->ui->GroupBox9, 0, 0);
        const QImage shot = form->grab().toImage();
        int labels = 0;
        for (QLabel *label : form->ui->GroupBox9->findChildren<QLabel *>()) {
            auto *led = qobject_cast<TLed *>(label->buddy());
            if (!led)
                continue;
            ++labels;
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
            const QRect text = devicePixels(label, form.get(), ratio);
            const int ledLeft = devicePixels(led, form.get(), ratio).left();
            int rightmost = text.left();
            for (int y = text.top(); y <= text.bottom(); ++y)
                for (int x = text.left(); x < ledLeft; ++x)
                    if (dark(shot, x, y))
                        rightmost = qMax(rightmost, x);
            QVERIFY2(ledLeft - rightmost - 1 >= 2,
                     qPrintable(QStringLiteral("%1: %2 pixels from its LED").arg(label->text()).arg(ledLeft - rightmost - 1)));
        }
        QCOMPARE(labels, 8);
    }
};

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TApplication::SetTitle(QStringLiteral("Torvix"));
    QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
    TestScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screens.moc"
