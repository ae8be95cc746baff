/*
 * Tests TLedButton together with its TPen and TBrush: defaults, and the single shape call that
 * LastPaint records for each shape, pen width and size. It also checks rendered pixels of the
 * outline, the circle and the captions, and how mouse presses step LedState while DrawButtonState
 * and DrawButtonLedState turn state into pen and brush colours. Further tests cover which writes
 * repaint, the OnChange notifications, replaced mouse handlers and the properties Designer sets.
 * BlinkFlag is a static shared by all buttons, so cleanup clears it after each test and newButton
 * expects it false.
 */
#include "LedButton.h"
#include "PaintCounter.h"

#include <QImage>
#include <QtTest>

#include <functional>

using ButtonAction = std::function<void(TLedButton &)>;
Q_DECLARE_METATYPE(ButtonAction)
Q_DECLARE_METATYPE(TShapeType)
Q_DECLARE_METATYPE(TCanvasCall)

namespace {

// Records what an event delivers, standing in for a form's handler.
class Recorder : public QObject
{
public:
    // Matches the TNotifyEvent signature, so it can be bound to a pen's or a brush's OnChange.
    void Notify(QObject *sender)
    {
        ++notifications;
        lastSender = sender;
    }
    // Matches the TMouseEvent signature. The shift state is ignored, and the button and position
    // are kept for the checks in replacedMouseHandlers.
    void MouseDown(QObject *sender, TMouseButton button, TShiftState, int x, int y)
    {
        ++mouseDowns;
        lastSender = sender;
        lastButton = button;
        lastPos = QPoint(x, y);
    }

    int notifications = 0;
    int mouseDowns = 0;
    QObject *lastSender = nullptr;
    // Starts as mbRight, so a recorded left press is told apart from the initial value.
    TMouseButton lastButton = mbRight;
    QPoint lastPos;
};

// Paints the button alone: pixels it leaves untouched stay transparent.
QImage render(TLedButton &button)
{
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps the widget's background off the image. The tests read
    // LastPaint right after this call, so rendering is what fills it.
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Builds an expected shape record: From and To are the corners the button passes for its shape,
// and Corner is the rounding, 0 for shapes that have none.
TCanvasCall shape(TCanvasCall::TKind kind, QPoint from, QPoint to, int corner = 0)
{
    TCanvasCall call;
    call.Kind = kind;
    call.From = from;
    call.To = to;
    call.Corner = corner;
    return call;
}

// Captions set only From and Text, so the button's caption records must leave To and Corner at
// their defaults to compare equal.
TCanvasCall text(const QString &caption, QPoint at)
{
    TCanvasCall call;
    call.Kind = TCanvasCall::ckText;
    call.From = at;
    call.Text = caption;
    return call;
}

bool isDark(QRgb pixel)
{
    // Requiring full opacity keeps transparent and partly covered pixels out of the count. A gray
    // level below 100 picks out dark text on the yellow fill, whose gray is about 215.
    return qAlpha(pixel) == 255 && qGray(pixel) < 100;
}

} // namespace

// QTest calls this overload to print TCanvasCall values when a comparison fails. It frees the
// string with delete[], which is why qstrdup is used.
char *toString(const TCanvasCall &call)
{
    const QString s = QStringLiteral("{kind %1 (%2,%3)-(%4,%5) corner %6 \"%7\"}")
                          .arg(int(call.Kind))
                          .arg(call.From.x())
                          .arg(call.From.y())
                          .arg(call.To.x())
                          .arg(call.To.y())
                          .arg(call.Corner)
                          .arg(call.Text);
    return qstrdup(s.toUtf8().constData());
}

class TestLedButton : public QObject
{
    Q_OBJECT

private slots:
    // BlinkFlag is static, so a test that sets it must not leak the value into the next one.
    void cleanup() { TLedButton::BlinkFlag = false; }

    void newButton();
    void paintGeometry_data();
    void paintGeometry();
    void outlineFillsControl_data();
    void outlineFillsControl();
    void circleIsCentred_data();
    void circleIsCentred();
    void captions_data();
    void captions();
    void captionPixels();
    void stateMachine_data();
    void stateMachine();
    void pressAndRelease();
    void drawButtonLedState_data();
    void drawButtonLedState();
    void onColorShownOnlyByDraw();
    void repaintOnWrite_data();
    void repaintOnWrite();
    void penBrushNotifications();
    void replacedMouseHandlers();
    void designerProperties();
};

void TestLedButton::newButton()
{
    QVERIFY(!TLedButton::BlinkFlag);
    TLedButton button;
    QCOMPARE(button.size(), QSize(65, 65));
    QCOMPARE(button.Pen()->Width(), 4);
    QCOMPARE(button.Pen()->Color(), clBlack);
    QCOMPARE(button.Pen()->Style(), Qt::SolidLine);
    QCOMPARE(button.Brush()->Color(), clWhite);
    QCOMPARE(button.Brush()->Style(), Qt::SolidPattern);
    QCOMPARE(button.GetShape(), stRectangle);
    QVERIFY(button.GetCaptionRow1().isEmpty());
    QVERIFY(button.GetCaptionRow2().isEmpty());
    QCOMPARE(button.LedState, 0);
    QCOMPARE(button.GetOnColor(), clYellow);
    QCOMPARE(button.GetOffColor(), clBtnFace);
    QVERIFY(!button.ButtonState);
    QVERIFY(button.OnMouseDown);
    QVERIFY(button.OnMouseUp);

    // A white area with a four-pixel black frame and no captions.
    const QImage image = render(button);
    // The 4-pixel pen puts From at half a pen in, (2,2). To is 65 minus 2 plus 1, giving (64,64).
    QCOMPARE(button.LastPaint(), QList<TCanvasCall>{shape(TCanvasCall::ckRectangle, {2, 2}, {64, 64})});
    for (int i = 0; i < 4; ++i) {
        // Pixels 0 to 3 from each edge, along the middle row and column, must be fully black.
        QCOMPARE(image.pixel(i, 32), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(64 - i, 32), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(32, i), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(32, 64 - i), qRgb(0, 0, 0));
    }
    // Everything from 4 to 60 inside the frame is plain white fill.
    for (int y = 4; y <= 60; ++y)
        for (int x = 4; x <= 60; ++x)
            QCOMPARE(image.pixel(x, y), qRgb(255, 255, 255));
}

void TestLedButton::paintGeometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<TShapeType>("shapeType");
    QTest::addColumn<TCanvasCall>("expected");

    // From is the offset plus pen/2, and To is the offset plus side minus (pen+1)/2 plus 1, with
    // pen 0 counted as 1. For a circle at 100x60 with pen 4 the side is 60 and the offset is 20,
    // giving 22..79.
    QTest::newRow("default") << QSize(65, 65) << 4 << stRectangle
                             << shape(TCanvasCall::ckRectangle, {2, 2}, {64, 64});
    QTest::newRow("circle in a wide control") << QSize(100, 60) << 4 << stCircle
                                              << shape(TCanvasCall::ckEllipse, {22, 2}, {79, 59});
    QTest::newRow("pen 0") << QSize(30, 20) << 0 << stRectangle
                           << shape(TCanvasCall::ckRectangle, {0, 0}, {30, 20});
    QTest::newRow("pen 1") << QSize(30, 20) << 1 << stRectangle
                           << shape(TCanvasCall::ckRectangle, {0, 0}, {30, 20});
    QTest::newRow("square in a wide control") << QSize(100, 60) << 4 << stSquare
                                              << shape(TCanvasCall::ckRectangle, {22, 2}, {79, 59});
    // Both the 100x60 round rect and the 60-pixel round square get corner 14, so the corner
    // follows the short side.
    QTest::newRow("round rect corner from the short side")
        << QSize(100, 60) << 4 << stRoundRect << shape(TCanvasCall::ckRoundRect, {2, 2}, {99, 59}, 14);
    // The tall control shifts the square down by (100-60)/2 = 20, so From is (1,21) with pen 2.
    QTest::newRow("round square in a tall control")
        << QSize(60, 100) << 2 << stRoundSquare << shape(TCanvasCall::ckRoundRect, {1, 21}, {60, 80}, 14);
    QTest::newRow("ellipse, odd pen") << QSize(100, 60) << 3 << stEllipse
                                      << shape(TCanvasCall::ckEllipse, {1, 1}, {99, 59});
    // One pixel to spare: half of it rounds away instead of shifting the shape.
    QTest::newRow("circle, odd difference") << QSize(64, 65) << 5 << stCircle
                                            << shape(TCanvasCall::ckEllipse, {2, 2}, {62, 62});
    // A pen of 0 leaves no inset: the 11-pixel square, centred at x 5, spans 5 to 16.
    QTest::newRow("pen 0 circle") << QSize(21, 11) << 0 << stCircle
                                  << shape(TCanvasCall::ckEllipse, {5, 0}, {16, 11});
}

void TestLedButton::paintGeometry()
{
    QFETCH(QSize, size);
    QFETCH(int, penWidth);
    QFETCH(TShapeType, shapeType);
    QFETCH(TCanvasCall, expected);

    TLedButton button;
    button.resize(size);
    button.Pen()->SetWidth(penWidth);
    button.SetShape(shapeType);
    render(button);
    // With no captions, the shape call is the only record.
    QCOMPARE(button.LastPaint(), QList<TCanvasCall>{expected});
}

void TestLedButton::outlineFillsControl_data()
{
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<int>("lineWidth");

    QTest::newRow("pen 0 draws one pixel") << 0 << 1;
    QTest::newRow("pen 1") << 1 << 1;
    QTest::newRow("pen 2") << 2 << 2;
    QTest::newRow("pen 3") << 3 << 3;
    QTest::newRow("pen 4") << 4 << 4;
}

// The outline runs along the control's edges: nothing outside it is left unpainted
// and nothing of it spills into the fill.
void TestLedButton::outlineFillsControl()
{
    QFETCH(int, penWidth);
    QFETCH(int, lineWidth);

    TLedButton button;
    button.resize(30, 20);
    button.Pen()->SetWidth(penWidth);
    button.Pen()->SetColor(clRed);
    const QImage image = render(button);
    // The fill is the control less lineWidth on each side. With pen 3 the white area is x 3..26
    // and y 3..16.
    const QRect fill(lineWidth, lineWidth, 30 - 2 * lineWidth, 20 - 2 * lineWidth);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            // The comparisons are exact, so no border pixel may be blended between red and white.
            const QRgb expected = fill.contains(x, y) ? qRgb(255, 255, 255) : qRgb(255, 0, 0);
            if (image.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1,%2) is %3").arg(x).arg(y).arg(image.pixel(x, y), 8, 16)));
        }
    }
}

void TestLedButton::circleIsCentred_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<QRect>("square");

    QTest::newRow("wide, even pen") << QSize(100, 60) << 4 << QRect(20, 0, 60, 60);
    QTest::newRow("wide, odd pen") << QSize(100, 60) << 3 << QRect(20, 0, 60, 60);
    QTest::newRow("wide, thin pen") << QSize(100, 60) << 1 << QRect(20, 0, 60, 60);
    QTest::newRow("tall, even pen") << QSize(60, 100) << 4 << QRect(0, 20, 60, 60);
}

// The circle touches all four sides of the centred square and paints nothing outside it.
void TestLedButton::circleIsCentred()
{
    QFETCH(QSize, size);
    QFETCH(int, penWidth);
    QFETCH(QRect, square);

    TLedButton button;
    button.resize(size);
    button.Pen()->SetWidth(penWidth);
    button.SetShape(stCircle);
    const QImage image = render(button);
    // The centre must show the white fill, so the circle is filled and not just outlined.
    QCOMPARE(image.pixel(square.center()), qRgb(255, 255, 255));
    int left = 0, right = 0, top = 0, bottom = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            // Any alpha outside the square fails, even a faint smoothed pixel.
            if (!square.contains(x, y) && alpha != 0)
                QFAIL(qPrintable(QStringLiteral("pixel (%1,%2) painted").arg(x).arg(y)));
            // Keeps the strongest alpha found on each side of the square. For 100x60 these are
            // columns 20 and 79 and rows 0 and 59.
            left = qMax(left, x == square.left() ? alpha : 0);
            right = qMax(right, x == square.right() ? alpha : 0);
            top = qMax(top, y == square.top() ? alpha : 0);
            bottom = qMax(bottom, y == square.bottom() ? alpha : 0);
        }
    }
    // Smoothing may differ by a shade between opposite sides, but all four are reached.
    QVERIFY(left > 100 && right > 100 && top > 100 && bottom > 100);
}

void TestLedButton::captions_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<TShapeType>("shapeType");
    QTest::addColumn<QString>("row1");
    QTest::addColumn<QString>("row2");
    QTest::addColumn<QList<TCanvasCall>>("texts");

    // Captions are drawn at (5,5) and (5,20) whatever the width, as the 120-wide square row shows.
    const QList<TCanvasCall> both{text("Pump", {5, 5}), text("Till", {5, 20})};
    QTest::newRow("rectangle") << QSize(65, 65) << stRectangle << "Pump"
                               << "Till" << both;
    QTest::newRow("square keeps the corner places") << QSize(120, 65) << stSquare << "Pump"
                                                    << "Till" << both;
    // Only the rectangle and the square draw captions; the round rect, round square, ellipse and
    // circle record none.
    QTest::newRow("round rect") << QSize(65, 65) << stRoundRect << "Pump"
                                << "Till" << QList<TCanvasCall>{};
    QTest::newRow("round square") << QSize(65, 65) << stRoundSquare << "Pump"
                                  << "Till" << QList<TCanvasCall>{};
    QTest::newRow("ellipse") << QSize(65, 65) << stEllipse << "Pump"
                             << "Till" << QList<TCanvasCall>{};
    QTest::newRow("circle") << QSize(65, 65) << stCircle << "Pump"
                            << "Till" << QList<TCanvasCall>{};
    // A caption that is exactly "0" is skipped like an empty one, while "00" and "0 " are still
    // drawn.
    QTest::newRow("row 1 zero") << QSize(65, 65) << stRectangle << "0"
                                << "Till" << QList<TCanvasCall>{text("Till", {5, 20})};
    QTest::newRow("row 2 zero") << QSize(65, 65) << stRectangle << "Pump"
                                << "0" << QList<TCanvasCall>{text("Pump", {5, 5})};
    QTest::newRow("row 1 empty") << QSize(65, 65) << stRectangle << ""
                                 << "Till" << QList<TCanvasCall>{text("Till", {5, 20})};
    QTest::newRow("only a lone zero is hidden")
        << QSize(65, 65) << stRectangle << "00"
        << "0 " << QList<TCanvasCall>{text("00", {5, 5}), text("0 ", {5, 20})};
    // The text must come through unchanged, with no loss on non-ASCII characters.
    QTest::newRow("non-ASCII") << QSize(65, 65) << stRectangle << "Ström"
                               << "70°" << QList<TCanvasCall>{text("Ström", {5, 5}), text("70°", {5, 20})};
}

void TestLedButton::captions()
{
    QFETCH(QSize, size);
    QFETCH(TShapeType, shapeType);
    QFETCH(QString, row1);
    QFETCH(QString, row2);
    QFETCH(QList<TCanvasCall>, texts);

    TLedButton button;
    button.resize(size);
    button.SetShape(shapeType);
    button.SetCaptionRow1(row1);
    button.SetCaptionRow2(row2);
    render(button);
    // mid(1) drops the shape call, which always comes first, and leaves only the caption calls in
    // drawing order.
    QCOMPARE(button.LastPaint().mid(1), texts);
}

// Captions show on the fill at the top-left; a hidden one leaves the fill plain.
void TestLedButton::captionPixels()
{
    const auto darkIn = [](const QImage &image, const QRect &area) {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += isDark(image.pixel(x, y));
        return dark;
    };
    const QRect row1Area(5, 5, 40, 13);
    const QRect row2Area(5, 20, 40, 13);

    TLedButton button;
    // A yellow fill stays above the dark threshold, so only caption ink counts as dark.
    button.Brush()->SetColor(clYellow);
    button.SetCaptionRow1(QStringLiteral("MM"));
    button.SetCaptionRow2(QStringLiteral("0"));
    const QImage image = render(button);
    QVERIFY(darkIn(image, row1Area) > 0);
    // The hidden "0" must leave rows 24 to 32 of the second caption area without any dark pixel.
    QCOMPARE(darkIn(image, row2Area.adjusted(0, 4, 0, 0)), 0);

    // The round rect draws no captions, so clearing row 1 must leave the rendered image identical.
    button.SetShape(stRoundRect);
    const QImage withCaptions = render(button);
    button.SetCaptionRow1(QString());
    QCOMPARE(render(button), withCaptions);
}

void TestLedButton::stateMachine_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::addColumn<int>("after");

    // A left press steps 0 to 1, 1 to 2 and 2 back to 1, and sends any other value, such as 3 or a
    // negative, to 0. Right and middle presses always reset to 0.
    QTest::newRow("left: off -> on") << 0 << Qt::LeftButton << 1;
    QTest::newRow("left: on -> blinking") << 1 << Qt::LeftButton << 2;
    QTest::newRow("left: blinking -> on") << 2 << Qt::LeftButton << 1;
    QTest::newRow("left: 3 -> off") << 3 << Qt::LeftButton << 0;
    QTest::newRow("left: negative -> off") << -1 << Qt::LeftButton << 0;
    for (int before : {0, 1, 2, 3, -7}) {
        QTest::addRow("right: %d -> off", before) << before << Qt::RightButton << 0;
        QTest::addRow("middle: %d -> off", before) << before << Qt::MiddleButton << 0;
    }
}

void TestLedButton::stateMachine()
{
    QFETCH(int, before);
    QFETCH(Qt::MouseButton, mouseButton);
    QFETCH(int, after);

    TLedButton button;
    button.LedState = before;
    // The press sets both LedState and ButtonState; the release only clears ButtonState.
    QTest::mousePress(&button, mouseButton, Qt::ShiftModifier, QPoint(30, 40));
    QCOMPARE(button.LedState, after);
    QVERIFY(button.ButtonState);
    QTest::mouseRelease(&button, mouseButton, Qt::NoModifier, QPoint(30, 40));
    QCOMPARE(button.LedState, after);
    QVERIFY(!button.ButtonState);
}

void TestLedButton::pressAndRelease()
{
    TLedButton button;
    QTest::mousePress(&button, Qt::LeftButton);
    QVERIFY(button.ButtonState);
    // The handlers only change state: the look waits for the owner.
    QCOMPARE(button.Pen()->Color(), clBlack);
    QCOMPARE(button.Brush()->Color(), clWhite);
    // With the button held, this turns the pen red and leaves the brush white.
    button.DrawButtonState(nullptr);
    QCOMPARE(button.Pen()->Color(), clRed);
    QCOMPARE(button.Brush()->Color(), clWhite);
    // Pixel (0,0) lies on the outline, so the render shows the red pen.
    QCOMPARE(render(button).pixel(0, 0), qRgb(255, 0, 0));

    QTest::mouseRelease(&button, Qt::LeftButton);
    QVERIFY(!button.ButtonState);
    QCOMPARE(button.Pen()->Color(), clRed);
    button.DrawButtonState(nullptr);
    // After the release, the same call restores the black pen.
    QCOMPARE(button.Pen()->Color(), clBlack);

    // Left presses step 1, 2, 1, 2.
    QList<int> seen;
    for (int i = 0; i < 4; ++i) {
        // The earlier press left LedState at 1, so the clicks read 2, 1, 2, 1.
        QTest::mouseClick(&button, Qt::LeftButton);
        seen << button.LedState;
    }
    QCOMPARE(seen, (QList<int>{2, 1, 2, 1}));
}

void TestLedButton::drawButtonLedState_data()
{
    QTest::addColumn<int>("ledState");
    QTest::addColumn<bool>("buttonState");
    QTest::addColumn<bool>("blink");
    QTest::addColumn<TColor>("brush");
    QTest::addColumn<TColor>("pen");

    // The rows show the rules: state 0 takes the off colour and state 1 the on colour, while state
    // 2 takes one of them by BlinkFlag. Any other state keeps the white brush. The pen is red
    // while held and black otherwise, replacing the yellow set before.
    const TColor on = clLime;
    const TColor off = clRed;
    QTest::newRow("off") << 0 << false << true << off << clBlack;
    QTest::newRow("on") << 1 << false << false << on << clBlack;
    QTest::newRow("blinking, dark phase") << 2 << false << false << off << clBlack;
    QTest::newRow("blinking, lit phase") << 2 << false << true << on << clBlack;
    QTest::newRow("held down") << 1 << true << false << on << clRed;
    QTest::newRow("unknown state keeps the brush") << 5 << true << true << clWhite << clRed;
    QTest::newRow("negative state keeps the brush") << -1 << false << true << clWhite << clBlack;
}

void TestLedButton::drawButtonLedState()
{
    QFETCH(int, ledState);
    QFETCH(bool, buttonState);
    QFETCH(bool, blink);
    QFETCH(TColor, brush);
    QFETCH(TColor, pen);

    TLedButton button;
    button.SetOnColor(clLime);
    button.SetOffColor(clRed);
    button.Pen()->SetColor(clYellow);
    button.LedState = ledState;
    button.ButtonState = buttonState;
    TLedButton::BlinkFlag = blink;
    button.DrawButtonLedState(&button);
    QCOMPARE(button.Brush()->Color(), brush);
    QCOMPARE(button.Pen()->Color(), pen);
    // Drawing never changes LedState.
    QCOMPARE(button.LedState, ledState);

    const QImage image = render(button);
    // (32,32) lies in the fill and (1,1) in the 4-pixel outline, so the render must show both
    // chosen colours.
    QCOMPARE(QColor(image.pixel(32, 32)), ToQColor(brush));
    QCOMPARE(QColor(image.pixel(1, 1)), ToQColor(pen));
}

void TestLedButton::onColorShownOnlyByDraw()
{
    TLedButton button;
    button.LedState = 1;
    button.DrawButtonLedState(nullptr);
    // The default on colour is yellow, so state 1 makes the brush yellow.
    QCOMPARE(button.Brush()->Color(), clYellow);

    button.SetOnColor(clLime);
    // SetOnColor only stores the colour: neither the brush nor the rendered fill changes until the
    // next DrawButtonLedState.
    QCOMPARE(button.Brush()->Color(), clYellow);
    QCOMPARE(QColor(render(button).pixel(32, 32)), QColor(Qt::yellow));

    button.DrawButtonLedState(nullptr);
    QCOMPARE(button.Brush()->Color(), clLime);
    // clLime renders as pure green, equal to Qt::green.
    QCOMPARE(QColor(render(button).pixel(32, 32)), QColor(Qt::green));
}

void TestLedButton::repaintOnWrite_data()
{
    QTest::addColumn<ButtonAction>("action");
    QTest::addColumn<bool>("repaints");

    const auto row = [](const char *name, const ButtonAction &action, bool repaints) {
        QTest::newRow(name) << action << repaints;
    };
    // repaintOnWrite starts every button with captions "Pump" and "Till", so writing the same text
    // again must not repaint.
    row("caption 1 unchanged", [](TLedButton &b) { b.SetCaptionRow1(QStringLiteral("Pump")); }, false);
    row("caption 1 changed", [](TLedButton &b) { b.SetCaptionRow1(QStringLiteral("Fläkt")); }, true);
    row("caption 2 unchanged", [](TLedButton &b) { b.SetCaptionRow2(QStringLiteral("Till")); }, false);
    row("caption 2 changed", [](TLedButton &b) { b.SetCaptionRow2(QString()); }, true);
    row("shape unchanged", [](TLedButton &b) { b.SetShape(stRectangle); }, false);
    row("shape changed", [](TLedButton &b) { b.SetShape(stCircle); }, true);
    row("pen colour unchanged", [](TLedButton &b) { b.Pen()->SetColor(clBlack); }, false);
    row("pen colour changed", [](TLedButton &b) { b.Pen()->SetColor(clRed); }, true);
    row("pen width unchanged", [](TLedButton &b) { b.Pen()->SetWidth(4); }, false);
    row("pen width changed", [](TLedButton &b) { b.Pen()->SetWidth(2); }, true);
    row("pen style changed", [](TLedButton &b) { b.Pen()->SetStyle(Qt::DashLine); }, true);
    row("brush colour unchanged", [](TLedButton &b) { b.Brush()->SetColor(clWhite); }, false);
    row("brush colour changed", [](TLedButton &b) { b.Brush()->SetColor(clLime); }, true);
    row("brush style changed", [](TLedButton &b) { b.Brush()->SetStyle(Qt::NoBrush); }, true);
    // An equal pen means width 4 with the other fields at their defaults; the button compares its
    // values and does not repaint.
    row("equal pen assigned", [](TLedButton &b) {
        TPen pen;
        pen.SetWidth(4);
        b.SetPen(&pen);
    }, false);
    row("other pen assigned", [](TLedButton &b) {
        TPen pen;
        pen.SetWidth(4);
        pen.SetColor(clRed);
        b.SetPen(&pen);
    }, true);
    // A new default brush equals the button's white solid brush.
    row("equal brush assigned", [](TLedButton &b) {
        TBrush brush;
        b.SetBrush(&brush);
    }, false);
    row("other brush assigned", [](TLedButton &b) {
        TBrush brush;
        brush.SetStyle(Qt::Dense4Pattern);
        b.SetBrush(&brush);
    }, true);
    // Storing colours or state fields never repaints by itself; only a draw call that applies a
    // new look does.
    row("colours", [](TLedButton &b) {
        b.SetOnColor(clLime);
        b.SetOffColor(clRed);
    }, false);
    row("state fields", [](TLedButton &b) {
        b.LedState = 2;
        b.ButtonState = true;
    }, false);
    // A press changes only state, so no repaint follows.
    row("mouse press", [](TLedButton &b) { QTest::mousePress(&b, Qt::LeftButton); }, false);
    // At state 0 the white off colour equals the current white brush, so this draw changes
    // nothing.
    row("draw with nothing new", [](TLedButton &b) {
        b.SetOffColor(clWhite);
        b.DrawButtonLedState(nullptr);
    }, false);
    row("draw a new state", [](TLedButton &b) {
        b.LedState = 1;
        b.DrawButtonLedState(nullptr);
    }, true);
    // The first draw applies the white off colour, which changes nothing. With BlinkFlag set, the
    // second draw switches to the yellow on colour, which repaints.
    row("blink phase", [](TLedButton &b) {
        b.LedState = 2;
        b.SetOffColor(clWhite);
        b.DrawButtonLedState(nullptr);
        TLedButton::BlinkFlag = true;
        b.DrawButtonLedState(nullptr);
    }, true);
    // Released, the pen stays black, so nothing changes.
    row("draw state when released", [](TLedButton &b) { b.DrawButtonState(nullptr); }, false);
    row("draw state while held", [](TLedButton &b) {
        b.ButtonState = true;
        b.DrawButtonState(nullptr);
    }, true);
}

void TestLedButton::repaintOnWrite()
{
    QFETCH(ButtonAction, action);
    QFETCH(bool, repaints);

    TLedButton button;
    button.SetCaptionRow1(QStringLiteral("Pump"));
    button.SetCaptionRow2(QStringLiteral("Till"));
    // The captions are set before the action runs, so only the action's own writes are weighed.
    CheckRepaint(button, action, repaints);
}

void TestLedButton::penBrushNotifications()
{
    Recorder recorder;
    TBrush brush;
    brush.OnChange = TNotifyEvent(&recorder, &Recorder::Notify);

    // Every change reports the brush itself as the sender.
    brush.SetStyle(Qt::NoBrush);
    QCOMPARE(recorder.notifications, 1);
    QCOMPARE(recorder.lastSender, &brush);
    // The same colour on a cleared brush still changes it: it becomes solid.
    brush.SetColor(clWhite);
    QCOMPARE(brush.Style(), Qt::SolidPattern);
    QCOMPARE(recorder.notifications, 2);
    brush.SetColor(clWhite);
    QCOMPARE(recorder.notifications, 2);
    // The pattern style and the colour each notify once, and the colour turns the brush solid
    // again, making four.
    brush.SetStyle(Qt::CrossPattern);
    brush.SetColor(clRed);
    QCOMPARE(brush.Style(), Qt::SolidPattern);
    QCOMPARE(recorder.notifications, 4);

    TPen pen;
    pen.OnChange = TNotifyEvent(&recorder, &Recorder::Notify);
    // A negative width becomes 1 and a width of 0 is kept. Between them the two writes add exactly
    // one notification, giving five.
    pen.SetWidth(-3);
    QCOMPARE(pen.Width(), 1);
    pen.SetWidth(0);
    QCOMPARE(pen.Width(), 0);
    QCOMPARE(recorder.notifications, 5);
    QCOMPARE(recorder.lastSender, &pen);
}

void TestLedButton::replacedMouseHandlers()
{
    TLedButton button;
    Recorder recorder;
    // The replacement handler receives the press instead of the button's own, so neither LedState
    // nor ButtonState changes.
    button.OnMouseDown = TMouseEvent(&recorder, &Recorder::MouseDown);

    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(7, 9));
    QCOMPARE(button.LedState, 0);
    QVERIFY(!button.ButtonState);
    QCOMPARE(recorder.mouseDowns, 1);
    QCOMPARE(recorder.lastSender, &button);
    // The Qt left button reaches the handler as mbLeft, with the press position unchanged.
    QCOMPARE(recorder.lastButton, mbLeft);
    QCOMPARE(recorder.lastPos, QPoint(7, 9));
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(7, 9));

    // With no handler at all a press does nothing.
    button.OnMouseDown = TMouseEvent();
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(button.LedState, 0);

    // The own mouse-down with a foreign mouse-up keeps the button held.
    button.OnMouseDown = TMouseEvent(&button, &TLedButton::OnBtMouseDown);
    button.OnMouseUp = TMouseEvent();
    QTest::mouseClick(&button, Qt::LeftButton);
    // The own handler steps 0 to 1 and sets ButtonState, but with no mouse-up handler nothing
    // clears it.
    QCOMPARE(button.LedState, 1);
    QVERIFY(button.ButtonState);
}

void TestLedButton::designerProperties()
{
    TLedButton button;
    // Properties are set by name, as Designer does: the shape as an int and the colours as uint,
    // each accepted only if the property exists.
    QVERIFY(button.setProperty("Shape", int(stRoundSquare)));
    QVERIFY(button.setProperty("CaptionRow1", QStringLiteral("Pump")));
    QVERIFY(button.setProperty("CaptionRow2", QStringLiteral("Till")));
    QVERIFY(button.setProperty("LedState", 2));
    QVERIFY(button.setProperty("OnColor", uint(clLime)));
    QVERIFY(button.setProperty("OffColor", uint(clRed)));
    QCOMPARE(button.GetShape(), stRoundSquare);
    QCOMPARE(button.GetCaptionRow1(), QStringLiteral("Pump"));
    QCOMPARE(button.GetCaptionRow2(), QStringLiteral("Till"));
    QCOMPARE(button.LedState, 2);
    QCOMPARE(button.GetOnColor(), clLime);
    QCOMPARE(button.GetOffColor(), clRed);
    // LedState is also readable back as a property.
    QCOMPARE(button.property("LedState").toInt(), 2);
}

QTEST_MAIN(TestLedButton)
#include "tst_ledbutton.moc"
