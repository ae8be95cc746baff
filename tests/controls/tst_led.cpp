/*
 * Exercises TLed: its defaults, how SetOn copies the stored on or off colour into the brush, and
 * why colour setters wait for the next SetOn while LOn and LOff change the brush without touching
 * the on flag. It also checks which writes cause a repaint, through CheckRepaint from
 * PaintCounter.h. Finally it checks that the outline stays visible when the LED is drawn scaled
 * and placed a fraction into a device pixel. Each *_data slot supplies rows to the test slot of
 * the same name.
 */
#include "Led.h"
#include "PaintCounter.h"

#include <QPainter>
#include <QtMath>
#include <QtTest>

#include <functional>

using LedAction = std::function<void(TLed &)>;
// Registering the std::function type lets the repaint table carry lambdas as row data.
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
    void wholeWhenScaled_data();
    void wholeWhenScaled();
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
    // The brush follows the last SetOn even when the state did not change, so "on twice" ends with
    // clLime and "off twice" with clYellow.
    QCOMPARE(led.BrushColor(), second ? clLime : clYellow);
}

void TestLed::colourChangeWaitsForSetOn()
{
    TLed led;
    led.SetOn(true);
    // Changing the on colour while lit leaves the brush red; only the next SetOn(true), even
    // though the state is unchanged, applies clLime.
    led.SetOnColor(clLime);
    QCOMPARE(led.BrushColor(), clRed);
    led.SetOn(true);
    QCOMPARE(led.BrushColor(), clLime);

    led.SetOnColor(clYellow);
    // LOn returns the on colour and also puts it on the brush at once, without waiting for SetOn.
    QCOMPARE(led.LOn(), clYellow);
    QCOMPARE(led.BrushColor(), clYellow);

    led.SetOn(false);
    led.SetOffColor(clWhite);
    // The off colour behaves the same way: the brush keeps clBtnFace until SetOn(false) is called
    // again.
    QCOMPARE(led.BrushColor(), clBtnFace);
    led.SetOn(false);
    QCOMPARE(led.BrushColor(), clWhite);
}

void TestLed::lOnLOffLeaveFlag()
{
    TLed led;
    // On a new LED, LOn lights it red while GetOn stays false, so the look and the flag can
    // disagree.
    QCOMPARE(led.LOn(), clRed);
    QCOMPARE(led.BrushColor(), clRed);
    QVERIFY(!led.GetOn());

    led.SetOn(true);
    // After SetOn(true), LOff darkens the brush but GetOn still reports true.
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
    // With the on colour equal to the default off colour, switching on and off never changes the
    // brush and causes no repaint, although the flag changes twice.
    row("same colour both ways", [](TLed &led) {
        led.SetOnColor(clBtnFace);
        led.SetOn(true);
        led.SetOn(false);
    }, false);
    // The brush goes from clBtnFace to clRed, so this repaints even though GetOn stays false.
    row("lit without the flag", [](TLed &led) { led.LOn(); }, true);
    row("shape changed", [](TLed &led) { led.SetShape(stSquare); }, true);
    row("shape unchanged", [](TLed &led) { led.SetShape(stCircle); }, false);
}

void TestLed::repaint()
{
    QFETCH(LedAction, action);
    QFETCH(bool, repaints);

    TLed led;
    CheckRepaint(led, action, repaints);
}

void TestLed::wholeWhenScaled_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("fraction"); // of a device pixel, where the LED begins
    QTest::addColumn<int>("shape");
    // A place in whole logical pixels begins where k times the ratio falls.
    for (const double ratio : {1.0, 1.25, 1.5, 2.0}) {
        QList<double> fractions;
        for (int k = 0; k < 4; ++k) {
            // This is the fractional part of k*ratio. At 1.25 the values for k=0..3 are 0, 0.25,
            // 0.5 and 0.75. At 1.5 they are 0, 0.5, 0 and 0.5, and at 2.0 all are 0, so the
            // duplicate check below keeps only distinct offsets.
            const double fraction = k * ratio - std::floor(k * ratio);
            if (!fractions.contains(fraction))
                fractions.append(fraction);
        }
        for (const double fraction : fractions)
            for (const TShapeType shape : {stSquare, stCircle})
                QTest::addRow("%g%%, %g into a pixel, %s", ratio * 100, fraction,
                              shape == stSquare ? "square" : "circle")
                    << ratio << fraction << int(shape);
    }
}

// Drawn as a window draws it on a scaled screen: its place scaled to device
// pixels, where it may begin a fraction into a pixel, and clipped to the
// whole pixels inside it. The outline shows on every side.
void TestLed::wholeWhenScaled()
{
    QFETCH(double, ratio);
    QFETCH(double, fraction);
    QFETCH(int, shape);
    TLed led;
    led.resize(14, 14);
    led.SetShape(TShapeType(shape));
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const QPointF start(5 + fraction, 5 + fraction); // device pixels
    // These are the whole device pixels inside the 14 logical pixels. At ratio 1.25 and fraction
    // 0.25 the LED runs from 5.25 to 22.75, so inside spans 6 to 21 on each axis.
    const QRect inside(QPoint(qCeil(start.x()), qCeil(start.y())),
                       QPoint(qFloor(start.x() + 14 * ratio) - 1, qFloor(start.y() + 14 * ratio) - 1));
    {
        QPainter painter(&image);
        // The clip drops the partly covered pixels at the border, so an outline that only touched
        // those pixels would vanish and fail the checks below.
        painter.setClipRect(inside);
        // Translating before scaling keeps start in device pixels while the LED draws in its own
        // logical coordinates.
        painter.translate(start);
        painter.scale(ratio, ratio);
        led.Draw(painter);
    }
    auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    // The middle third of a side, within its outermost two device pixels.
    auto edge = [&](bool column, int from, int to) {
        const int first = column ? inside.top() : inside.left();
        // The circle leaves the corners of its box white, so only the middle of each side is sure
        // to meet the outline for both shapes.
        const int third = (column ? inside.height() : inside.width()) / 3;
        for (int line = from; line <= to; ++line)
            for (int along = first + third; along < first + 2 * third; ++along)
                if (column ? dark(line, along) : dark(along, line))
                    return true;
        return false;
    };
    // With band 1, each side is searched in two lines: the outermost whole pixel and the one next
    // to it.
    const int band = 1;
    QVERIFY(edge(false, inside.top(), inside.top() + band));
    QVERIFY(edge(false, inside.bottom() - band, inside.bottom()));
    QVERIFY(edge(true, inside.left(), inside.left() + band));
    QVERIFY(edge(true, inside.right() - band, inside.right()));
}

QTEST_MAIN(TestLed)
#include "tst_led.moc"
