/*
 * Tests TLed, a widget whose brush colour follows its on/off flag. The cases check the defaults,
 * that SetOn paints the colour for the chosen state, that new colours wait for the next SetOn,
 * that LOn and LOff paint a colour without touching the flag, and that the widget repaints only
 * when its look changes, counted by PaintCount.
 */
#include "Led.h"

#include <QtTest>

#include <functional>

using LedAction = std::function<void(TLed &)>;
// Lets a std::function serve as a QTest data column, so each repaint row can carry its own action.
Q_DECLARE_METATYPE(LedAction)

class TestLed : public QObject
{
    Q_OBJECT

private slots:
    void newLed();
    void setOn_data();
    void setOn();
    void colourChangeWaitsForSetOn();
    void lOnLOffLeaveFlag();
    void repaint_data();
    void repaint();
};

void TestLed::newLed()
{
    TLed led;
    QCOMPARE(led.size(), QSize(10, 10));
    QCOMPARE(led.Shape(), stCircle);
    QCOMPARE(led.PenWidth(), 1);
    QCOMPARE(led.PenColor(), clBlack);
    QCOMPARE(led.BrushColor(), clBtnFace);
    QVERIFY(!led.GetOn());
    QCOMPARE(led.GetOnColor(), clRed);
    QCOMPARE(led.GetOffColor(), clBtnFace);
}

void TestLed::setOn_data()
{
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("second");

    QTest::newRow("on") << false << true;
    QTest::newRow("off after on") << true << false;
    QTest::newRow("on twice") << true << true;
    QTest::newRow("off twice") << false << false;
}

void TestLed::setOn()
{
    QFETCH(bool, first);
    QFETCH(bool, second);

    TLed led;
    led.SetOnColor(clLime);
    led.SetOffColor(clYellow);
    led.SetOn(first);
    led.SetOn(second);
    QCOMPARE(led.GetOn(), second);
    // The brush shows the colour matching the last call, even when both calls ask for the same
    // state.
    QCOMPARE(led.BrushColor(), second ? clLime : clYellow);
}

void TestLed::colourChangeWaitsForSetOn()
{
    TLed led;
    led.SetOn(true);
    // While lit, a new on colour leaves the brush red until SetOn is called again, even with an
    // unchanged state.
    led.SetOnColor(clLime);
    QCOMPARE(led.BrushColor(), clRed);
    led.SetOn(true);
    QCOMPARE(led.BrushColor(), clLime);

    led.SetOnColor(clYellow);
    // LOn returns the current on colour and paints it at once.
    QCOMPARE(led.LOn(), clYellow);
    QCOMPARE(led.BrushColor(), clYellow);

    led.SetOn(false);
    led.SetOffColor(clWhite);
    QCOMPARE(led.BrushColor(), clBtnFace);
    led.SetOn(false);
    QCOMPARE(led.BrushColor(), clWhite);
}

void TestLed::lOnLOffLeaveFlag()
{
    TLed led;
    QCOMPARE(led.LOn(), clRed);
    QCOMPARE(led.BrushColor(), clRed);
    QVERIFY(!led.GetOn());

    led.SetOn(true);
    // LOff paints the off colour while the flag stays on.
    QCOMPARE(led.LOff(), clBtnFace);
    QCOMPARE(led.BrushColor(), clBtnFace);
    QVERIFY(led.GetOn());
}

void TestLed::repaint_data()
{
    QTest::addColumn<LedAction>("action");
    QTest::addColumn<bool>("repaints");

    const auto row = [](const char *name, const LedAction &action, bool repaints) {
        QTest::newRow(name) << action << repaints;
    };
    row("switched on", [](TLed &led) { led.SetOn(true); }, true);
    row("switched off while dark", [](TLed &led) { led.SetOn(false); }, false);
    row("colours set", [](TLed &led) {
        led.SetOnColor(clLime);
        led.SetOffColor(clYellow);
    }, false);
    // clBtnFace is also the default off colour, so switching on and off never changes what is
    // painted.
    row("same colour both ways", [](TLed &led) {
        led.SetOnColor(clBtnFace);
        led.SetOn(true);
        led.SetOn(false);
    }, false);
    // A dark led turns red here, so it repaints although the flag stays off.
    row("lit without the flag", [](TLed &led) { led.LOn(); }, true);
    row("shape changed", [](TLed &led) { led.SetShape(stSquare); }, true);
    row("shape unchanged", [](TLed &led) { led.SetShape(stCircle); }, false);
}

void TestLed::repaint()
{
    QFETCH(LedAction, action);
    QFETCH(bool, repaints);

    TLed led;
    led.show();
    QVERIFY(QTest::qWaitForWindowExposed(&led));
    // Waits for the first paint and drains pending events, so before excludes paints from showing
    // the widget.
    QTRY_VERIFY(led.PaintCount() > 0);
    QCoreApplication::processEvents();
    const int before = led.PaintCount();

    action(led);
    if (repaints) {
        QTRY_VERIFY(led.PaintCount() > before);
    } else {
        // Two rounds of events give a queued update time to run before asserting that none came.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(led.PaintCount(), before);
    }
}

QTEST_MAIN(TestLed)
#include "tst_led.moc"
