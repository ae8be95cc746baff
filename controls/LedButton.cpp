/*
 * A square button drawn as a lamp shape with up to two caption rows, using its own pen and brush.
 * A left press cycles LedState through off, on and blinking, and any other button resets it to
 * off. DrawButtonLedState turns that state and the press into the pen and brush colours for the
 * next paint. Paint draws the shape, records each drawing call in lastPaint_, and draws the
 * captions.
 */
#include "LedButton.h"

#include "Application.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

TLedButton::TLedButton(QWidget *owner) : QWidget(owner), pen_(new TPen), brush_(new TBrush)
{
    // A 4-pixel outline by default. Any change to the pen or brush repaints through StyleChanged.
    pen_->SetWidth(4);
    pen_->OnChange = TNotifyEvent(this, &TLedButton::StyleChanged);
    brush_->OnChange = TNotifyEvent(this, &TLedButton::StyleChanged);
    // The button binds its own handlers to its mouse events, and they keep ButtonState and
    // LedState.
    OnMouseDown = TMouseEvent(this, &TLedButton::OnBtMouseDown);
    OnMouseUp = TMouseEvent(this, &TLedButton::OnBtMouseUp);
    resize(65, 65);
}

TLedButton::~TLedButton()
{
    // The pen and brush are owned here, created in the constructor.
    delete pen_;
    delete brush_;
}

void TLedButton::SetPen(const TPen *pen)
{
    // The settings are copied into the button's own pen, so the caller keeps its object. Null
    // changes nothing.
    if (pen)
        pen_->Assign(*pen);
}

void TLedButton::SetBrush(const TBrush *brush)
{
    if (brush)
        brush_->Assign(*brush);
}

void TLedButton::SetShape(TShapeType shape)
{
    if (shape_ == shape)
        return;
    shape_ = shape;
    update();
}

void TLedButton::SetCaptionRow1(const QString &caption)
{
    if (captionRow1_ == caption)
        return;
    captionRow1_ = caption;
    // A caption change repaints the same way a pen or brush change does.
    StyleChanged(this);
}

void TLedButton::SetCaptionRow2(const QString &caption)
{
    if (captionRow2_ == caption)
        return;
    captionRow2_ = caption;
    StyleChanged(this);
}

// The colours only matter to the next DrawButtonLedState, so nothing repaints here.
void TLedButton::SetOnColor(TColor color)
{
    onColor_ = color;
}

void TLedButton::SetOffColor(TColor color)
{
    offColor_ = color;
}

void TLedButton::StyleChanged(QObject *)
{
    update();
}

void TLedButton::OnBtMouseDown(QObject *, TMouseButton Button, TShiftState, int, int)
{
    // ButtonState turns true for any button, and only the left one steps LedState.
    ButtonState = true;
    if (Button != mbLeft) {
        LedState = 0;
        return;
    }
    // 0→1→2→1→2…: once on, a left press only switches between on and blinking. Any value outside 0
    // to 2 resets to 0.
    switch (LedState) {
    case 0:
    case 2:
        LedState = 1;
        break;
    case 1:
        LedState = 2;
        break;
    default:
        LedState = 0;
        break;
    }
}

void TLedButton::OnBtMouseUp(QObject *, TMouseButton, TShiftState, int, int)
{
    ButtonState = false;
}

void TLedButton::DrawButtonLedState(QObject *Sender)
{
    DrawButtonState(Sender);
    switch (LedState) {
    case 0:
        brush_->SetColor(offColor_);
        break;
    case 1:
        brush_->SetColor(onColor_);
        break;
    case 2:
        // Blinking follows BlinkFlag as it stands at each call, so the colour alternates only when
        // this is called again.
        brush_->SetColor(BlinkFlag ? onColor_ : offColor_);
        break;
    default:
        break;
    }
}

void TLedButton::DrawButtonState(QObject *)
{
    // A pressed button has a red outline, a released one a black outline.
    pen_->SetColor(ButtonState ? clRed : clBlack);
}

void TLedButton::Paint(QPainter &canvas)
{
    // Cleared on every paint, so it holds only this paint's calls.
    lastPaint_.clear();

    const int p = pen_->Width();
    const TShapeBounds b = ShapeBounds(shape_, width(), height(), p);
    const int x = b.x;
    const int y = b.y;
    const int w = b.w;
    const int h = b.h;
    const int s = b.s;

    // Width 0 is Qt's one-pixel cosmetic pen, the same line a zero-width pen gives elsewhere.
    canvas.setPen(QPen(ToQColor(pen_->Color()), p, pen_->Style(), Qt::SquareCap, Qt::MiterJoin));
    const QColor fill = ToQColor(brush_->Color());
    canvas.setBrush(QBrush(fill, brush_->Style()));

    TCanvasCall call;
    call.From = QPoint(x, y);
    call.To = QPoint(x + w, y + h);
    // The far corner lies outside the shape; Qt strokes one pixel beyond a rectangle's size.
    const QRect bounds(x, y, w - 1, h - 1);
    // Smoothed curves have to cover the same pixels: an odd or hairline pen is
    // centred on pixel centres, an even one on pixel edges.
    const qreal shift = p > 0 && p % 2 == 0 ? 0.0 : 0.5;
    // With pen 4, the shift is 0 and curves sit on pixel edges. With pen 1 or 0, the shift is 0.5
    // and curves sit on pixel centres, as the straight rectangle's lines do.
    const QRectF curveBounds = QRectF(bounds).translated(shift, shift);

    switch (shape_) {
    case stRectangle:
    case stSquare:
        call.Kind = TCanvasCall::ckRectangle;
        lastPaint_.append(call);
        canvas.drawRect(bounds);
        break;
    case stRoundRect:
    case stRoundSquare:
        call.Kind = TCanvasCall::ckRoundRect;
        // The recorded corner is a quarter of the side. The radius drawn is half of that, so s =
        // 60 gives corner 15 and radius 7.5.
        call.Corner = s / 4;
        lastPaint_.append(call);
        canvas.setRenderHint(QPainter::Antialiasing);
        canvas.drawRoundedRect(curveBounds, call.Corner / 2.0, call.Corner / 2.0);
        return;
    case stEllipse:
    case stCircle:
        call.Kind = TCanvasCall::ckEllipse;
        lastPaint_.append(call);
        canvas.setRenderHint(QPainter::Antialiasing);
        canvas.drawEllipse(curveBounds);
        return;
    }

    // The captions sit at fixed places, whatever the shape's centring did.
    const QFontMetrics metrics(canvas.font());
    const auto caption = [&](const QString &text, const QPoint &at) {
        // An empty caption, or one reading "0", draws nothing and is not recorded.
        if (text.isEmpty() || text == QLatin1String("0"))
            return;
        TCanvasCall textCall;
        textCall.Kind = TCanvasCall::ckText;
        textCall.From = at;
        textCall.Text = text;
        lastPaint_.append(textCall);
        // Text goes onto the brush colour, unless the brush is cleared.
        if (brush_->Style() != Qt::NoBrush)
            canvas.fillRect(QRect(at, QSize(metrics.horizontalAdvance(text), metrics.height())), fill);
        canvas.setPen(ToQColor(clWindowText));
        // The baseline sits one ascent below at, so the text's top lies on the given point.
        canvas.drawText(at.x(), at.y() + metrics.ascent(), text);
    };
    caption(captionRow1_, QPoint(5, 5));
    caption(captionRow2_, QPoint(5, 20));
}

void TLedButton::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    Paint(canvas);
}

void TLedButton::mousePressEvent(QMouseEvent *event)
{
    RunHandler([&] {
        OnMouseDown(this, ToMouseButton(event->button()), event->modifiers(), int(event->position().x()),
                    int(event->position().y()));
    });
}

void TLedButton::mouseReleaseEvent(QMouseEvent *event)
{
    RunHandler([&] {
        OnMouseUp(this, ToMouseButton(event->button()), event->modifiers(), int(event->position().x()),
                  int(event->position().y()));
    });
}
