// The window on small screens with display scaling: CTest runs this on an
// offscreen screen of a laptop's size with QT_SCALE_FACTOR set (see
// tests/CMakeLists.txt). Everything must be reachable, and the LEDs and
// their labels must be drawn whole. Every dialog fits the screen it opens
// on, with its buttons in view and every row of its table reachable.

#include "Application.h"
#include "ChangesDialog.h"
#include "CompareDialog.h"
#include "PortChooser.h"
#include "ServiceRecordDialog.h"
#include "SmIOList.h"
#include "TrafficLog.h"
#include "TrafficView.h"
#include "Led.h"
#include "ParamMain.h"
#include "ui_ParamMain.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTableWidget>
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
    // Both the widget's position in the window and its size are scaled to device pixels, so the
    // area may start and end partway into a pixel.
    const QRectF area(QPointF(widget->mapTo(window, QPoint(0, 0))) * ratio, QSizeF(widget->size()) * ratio);
    // The 1e-6 keeps float noise from pushing an exact edge to the next pixel. At ratio 1.5, x = 3
    // maps to 4.5, so left is 5; x = 2 maps to 3.0, so left stays 3.
    const int left = qCeil(area.left() - 1e-6), top = qCeil(area.top() - 1e-6);
    // The last whole pixel is floor(right) minus 1. At ratio 1.5, with x = 3 and width 10, the
    // area spans 4.5 to 19.5, so the pixels are 5 to 18.
    return QRect(QPoint(left, top), QPoint(qFloor(area.right() + 1e-6) - 1, qFloor(area.bottom() + 1e-6) - 1));
}

// A pixel with a gray level under 128 is counted as ink of the label's text.
bool dark(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

} // namespace

// One main window, shown once in initTestCase, is shared by every slot below. Slots that scroll it
// or change its state leave it that way for the next.
class TestScreens : public QObject
{
    Q_OBJECT

private:
    // The window is created in initTestCase and destroyed in cleanupTestCase.
    std::unique_ptr<TFormMain> form;

    QScrollArea *scrollArea() const { return form->ui->ScrollArea1; }

    // Every box, LED, button and group the user may need.
    QList<QWidget *> everything() const
    {
        // Widgets are gathered by type from the whole window, so any box, LED or group added later
        // is covered without changing this list.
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
        // With no scaling the layout is not tested at the sizes it must survive, so the whole test
        // stops here.
        QVERIFY2(form->devicePixelRatioF() > 1.0, "run with QT_SCALE_FACTOR, as CTest does");
    }
    void cleanupTestCase() { form.reset(); }

    // The window lies wholly on the screen, the status bar with it, and it
    // is wide enough that only the height scrolls.
    void windowOnTheScreen()
    {
        // The available geometry leaves out room the system keeps, such as panels. The frame must
        // fit within it, border included.
        const QRect available = form->screen()->availableGeometry();
        QVERIFY2(available.contains(form->frameGeometry()),
                 qPrintable(QStringLiteral("%1 x %2 on %3 x %4")
                                .arg(form->frameGeometry().width())
                                .arg(form->frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
        QStatusBar *bar = form->ui->StatusBar1;
        QVERIFY(bar->isVisible());
        // The status bar's own rectangle must lie on the screen too, not just the window's frame.
        QVERIFY(available.contains(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())));
        // A positive maximum proves the test screen really is lower than the content. Without it,
        // the scrolling checks below would pass without meaning anything.
        QVERIFY2(scrollArea()->verticalScrollBar()->maximum() > 0, "the screen is meant to be too low for the window");
        // A horizontal maximum of 0 means no part of the window needs sideways scrolling.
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
            // A widget taller than the viewport can never lie wholly in view, so it is skipped
            // rather than failed.
            if (widget->height() > viewport->height())
                continue;
            const QRect inContent(widget->mapTo(form->ui->centralwidget, QPoint(0, 0)), widget->size());
            // The widget's top, measured from centralwidget, becomes the scroll value, capped at
            // the bar's maximum for widgets near the bottom.
            bar->setValue(qMin(inContent.top(), bar->maximum()));
            const QRect inView(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
            QVERIFY2(viewport->rect().contains(inView), qPrintable(widget->objectName()));
        }
    }

    // Tabbing through the boxes brings each into view.
    void tabbingScrolls()
    {
        // Starting at the top means every box the tab order reaches after EditDriftTid has to be
        // scrolled into view by the focus change alone.
        scrollArea()->verticalScrollBar()->setValue(0);
        QWidget *viewport = scrollArea()->viewport();
        form->ui->EditDriftTid->setFocus(Qt::TabFocusReason);
        QWidget *focused = form->ui->EditDriftTid;
        // BoxCount presses of Tab walk the chain. Focus may land on widgets that are not line
        // edits, and those are skipped without a check.
        for (int i = 0; i < BoxCount; ++i) {
            QTest::keyClick(focused, Qt::Key_Tab);
            focused = QApplication::focusWidget();
            QVERIFY(focused);
            if (!qobject_cast<QLineEdit *>(focused))
                continue;
            const QRect inView(focused->mapTo(viewport, QPoint(0, 0)), focused->size());
            QVERIFY2(viewport->rect().contains(inView), qPrintable(focused->objectName()));
        }
    }

    // Each dialog lies wholly on the screen with every button in view; its
    // table scrolls, so that every row can be brought into view; Tab goes
    // from the table to the buttons.
    void dialogsFitTheScreen_data()
    {
        QTest::addColumn<QString>("dialog");
        // Seven dialogs, each opened fresh over the main window. "restore" reuses the compare
        // dialog under another title.
        for (const char *name : {"compare", "restore", "changes", "backups", "record", "chooser", "traffic"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void dialogsFitTheScreen()
    {
        QFETCH(QString, dialog);
        std::unique_ptr<QWidget> window;
        TParameterFileResult file;
        // A long path with non-ASCII letters tests whether a dialog that shows it grows wider than
        // the screen.
        file.Path = QStringLiteral("/home/installatör/Dokument/kunder/Storgatan 1 i Umeå/parametrar efter "
                                   "servicebesöket 2026-12-15.Txt");
        // One value for every parameter key, so the comparison table has a row for each key.
        for (const TParameterKey &key : ParameterKeys())
            file.Values.append({key.Key.toString(), key.PointTitle.toString(), 7, QStringLiteral("7")});
        QList<TChange> changes;
        QList<TBackup> backups;
        // Sixty changes and sixty backups make their tables taller than a small screen, so rows
        // have to scroll.
        for (int i = 0; i < 60; ++i) {
            // Four entries per day. Since i stays below 60, i % 60 is just i, giving each entry
            // its own minute.
            const QDateTime when(QDate(2026, 12, 1).addDays(i / 4), QTime(10, i % 60));
            TChange change;
            change.When = when;
            change.Port = QStringLiteral("/dev/ttyUSB0");
            change.Version = QStringLiteral("Kalo40-v2.3");
            change.Key = QStringLiteral("TempSet");
            change.Before = QStringLiteral("70");
            change.After = QStringLiteral("72");
            change.Source = QStringLiteral("parametrar efter besöket.Txt");
            changes.append(change);
            backups.append({QStringLiteral("/tmp/kopia-%1.Txt").arg(i), when, QStringLiteral("/dev/ttyUSB0"),
                            QStringLiteral("Kalo40-v2.3"), QStringLiteral("Storgatan %1, Umeå").arg(i)});
        }
        // The log is parented to the form, which deletes it. Its 400 alternating sent and received
        // entries fill the traffic window.
        auto *log = new TTrafficLog(TTrafficLog::DefaultCapacity, form.get());
        for (int i = 0; i < 400; ++i)
            log->Append(i % 2 ? TTrafficDirection::Received : TTrafficDirection::Sent, QByteArray(" RM\r"));
        if (dialog == QLatin1String("compare") || dialog == QLatin1String("restore")) {
            // The rows come from comparing the window's IOList with the file's values. The lambda
            // gives each key its display name.
            auto *compare = new TCompareDialog(file, CompareWithFile(*form->IOList, file.Values),
                                               [](const TParameterKey &key) { return key.Key.toString(); }, form.get());
            if (dialog == QLatin1String("restore"))
                compare->setWindowTitle(QStringLiteral("Återställ säkerhetskopia"));
            window.reset(compare);
        } else if (dialog == QLatin1String("changes")) {
            window = std::make_unique<TChangesDialog>(changes, [](const QString &key) { return key; }, form.get());
        } else if (dialog == QLatin1String("backups")) {
            window = std::make_unique<TBackupsDialog>(backups, form.get());
        } else if (dialog == QLatin1String("record")) {
            window = std::make_unique<TServiceRecordDialog>(QStringLiteral("Anna Andersson"), QStringList(), true,
                                                            form.get());
        } else if (dialog == QLatin1String("chooser")) {
            // The probe callback always fails and sets its detail to "inget svar". The search log
            // is shown so its height counts against the screen.
            auto *chooser = new TComSelectForm(form.get(), TPortQuestion::Invalid,
                                               [](const QString &, QString &detail) {
                                                   detail = QStringLiteral("inget svar");
                                                   return false;
                                               });
            chooser->SearchLog()->show();
            window.reset(chooser);
        } else {
            // The traffic window is built from the log filled above.
            window = std::make_unique<TFormTraffic>(*log, form.get());
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QRect available = window->screen()->availableGeometry();
        QVERIFY2(available.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1 x %2 at %3, %4 on %5 x %6")
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())
                                .arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())
                                .arg(available.width())
                                .arg(available.height())));
        // Across the middle of the window it belongs to, as far as the screen
        // lets it (give or take the room kept for borders the system may not report).
        const QRect frame = window->frameGeometry();
        // The expected left edge centers the dialog on the main window's frame, clamped so the
        // dialog stays on the screen. With the form's centre at x 700, a dialog 600 wide and a
        // screen from 0 to 1280, the result is 400.
        const int middle = std::clamp(form->frameGeometry().center().x() - frame.width() / 2, available.left(),
                                      available.left() + available.width() - frame.width());
        // Four pixels of slack allow for frame borders the system may not report.
        QVERIFY2(qAbs(frame.left() - middle) <= 4,
                 qPrintable(QStringLiteral("at %1, not %2").arg(frame.left()).arg(middle)));
        // Nothing squeezed below what it needs to show.
        QVERIFY(window->width() >= window->minimumSizeHint().width());
        QVERIFY(window->height() >= window->minimumSizeHint().height());
        const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
        for (QAbstractButton *button : buttons) {
            // Only visible buttons that sit in a QDialogButtonBox are checked; other buttons
            // inside the dialog may scroll away.
            if (!button->isVisibleTo(window.get()) || !qobject_cast<QDialogButtonBox *>(button->parentWidget()))
                continue;
            const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            // Each button has to lie both on the screen and inside the window's own rectangle, so
            // a button pushed past the window's edge fails too.
            QVERIFY2(available.contains(onScreen) && window->rect().contains(QRect(button->mapTo(window.get(), QPoint(0, 0)), button->size())),
                     qPrintable(button->text()));
        }
        // Every row is scrolled to and must then lie wholly in the table's viewport. Afterwards
        // one Tab from the table must land on a button.
        if (auto *table = window->findChild<QTableWidget *>()) {
            QVERIFY(table->rowCount() > 0);
            for (int r = 0; r < table->rowCount(); ++r) {
                table->scrollToItem(table->item(r, 0));
                const QRect row = table->visualItemRect(table->item(r, 0));
                QVERIFY2(table->viewport()->rect().contains(row), qPrintable(QString::number(r)));
            }
            table->setFocus();
            QTest::keyClick(table, Qt::Key_Tab);
            QVERIFY2(qobject_cast<QAbstractButton *>(QApplication::focusWidget()),
                     QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        }
        if (dialog == QLatin1String("traffic")) {
            auto *traffic = static_cast<TFormTraffic *>(window.get());
            traffic->Lines()->setFocus();
            // Escape is pressed in the text area itself, so that area must not swallow the key
            // meant to close the window.
            QTest::keyClick(traffic->Lines(), Qt::Key_Escape);
            QVERIFY(!traffic->isVisible());
        }
    }

    // The traffic window shown again after it grew larger than the screen's
    // free area (a larger screen, or more room, left it so): it fits once more.
    void trafficFitsWhenShownAgain()
    {
        // Triggering the menu action creates or shows FormTraffic, so it exists once the action
        // has run.
        form->ui->VisaTrafik1->trigger();
        QWidget *traffic = form->FormTraffic;
        QVERIFY(traffic);
        QVERIFY(QTest::qWaitForWindowExposed(traffic));
        traffic->close();
        const QRect available = traffic->screen()->availableGeometry();
        // The window is resized while hidden to 300 by 200 pixels beyond the free area. Showing it
        // again must shrink or place it to fit.
        traffic->resize(available.size() + QSize(300, 200));
        form->ui->VisaTrafik1->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(traffic));
        // The frame is read while the window is shown and then closed, so a failed check does not
        // leave it open for later slots.
        const QRect frame = traffic->frameGeometry();
        traffic->close();
        QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1 x %2 at %3, %4 on %5 x %6")
                                                           .arg(frame.width())
                                                           .arg(frame.height())
                                                           .arg(frame.x())
                                                           .arg(frame.y())
                                                           .arg(available.width())
                                                           .arg(available.height())));
    }

    // A passing message too long for the status bar is cut short, and its
    // tooltip holds the whole; one that fits, or none, has no tooltip.
    void passingMessageTooltip_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits") << QStringLiteral("Parametrarna är sparade.") << false;
        // The path repeated eight times makes the message far wider than any status bar on this
        // screen.
        QTest::newRow("too long")
            << QStringLiteral("Parametrarna är sparade i %1.")
                   .arg(QStringLiteral("/home/installatör/Dokument/kunder/Storgatan 1 i Umeå").repeated(8))
            << true;
    }
    void passingMessageTooltip()
    {
        QFETCH(QString, message);
        QFETCH(bool, cut);
        QStatusBar *bar = form->ui->StatusBar1;
        bar->showMessage(message);
        // The tooltip holds the full message only when the text had to be cut; otherwise it is
        // empty.
        QCOMPARE(bar->toolTip(), cut ? message : QString());
        bar->clearMessage();
        // Clearing the message must clear the tooltip too, or it would outlive the message it
        // described.
        QCOMPARE(bar->toolTip(), QString());
    }

    // As drawn in the window, no alarm label's text is cut or reaches its
    // LED. (How each LED keeps its edges at any scale is tst_led's.)
    void labelsClearOfTheirLeds()
    {
        const qreal ratio = form->devicePixelRatioF();
        // GroupBox9 is scrolled into view with no margins, so the grab below shows its labels and
        // LEDs as drawn.
        scrollArea()->ensureWidgetVisible(form->ui->GroupBox9, 0, 0);
        // Grabbing renders the window at its device pixel ratio, so the image's coordinates match
        // those that devicePixels gives.
        const QImage shot = form->grab().toImage();
        int labels = 0;
        for (QLabel *label : form->ui->GroupBox9->findChildren<QLabel *>()) {
            // Only labels whose buddy is a LED are checked. The count at the end confirms how many
            // were found.
            auto *led = qobject_cast<TLed *>(label->buddy());
            if (!led)
                continue;
            ++labels;
            // A size hint wider than the label means its text is elided or clipped.
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
            const QRect text = devicePixels(label, form.get(), ratio);
            const int ledLeft = devicePixels(led, form.get(), ratio).left();
            // Starting from the label's left edge, the scan records the rightmost ink pixel in any
            // row, up to the LED's left edge.
            int rightmost = text.left();
            for (int y = text.top(); y <= text.bottom(); ++y)
                for (int x = text.left(); x < ledLeft; ++x)
                    if (dark(shot, x, y))
                        rightmost = qMax(rightmost, x);
            // The gap is the run of blank pixels between the text and the LED. Ink at 100 with the
            // LED at 103 leaves 101 and 102, exactly the 2 required.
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
    // The Swedish locale becomes the default, so numbers and dates in the dialogs are shown as
    // installers would see them.
    QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
    TestScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screens.moc"
