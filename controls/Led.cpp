/*
 * Draws a small lamp shape in the brush colour, which SetOn switches between the on and off
 * colours. Drawing snaps the shape to whole device pixels at any display scale. The lamp reports
 * itself to screen readers as a check box. A one-time factory registration, done by every
 * constructor, maps TLed widgets to that accessible interface. Mouse presses go to the bound
 * OnMouseDown handler through RunHandler.
 */
#include "Led.h"

#include "Application.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace {

// Screen readers see an alarm LED as a check box that is lit or dark.
class LedAccessible : public QAccessibleWidget
{
public:
    explicit LedAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::CheckBox) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        // Lit when on_ is set, whatever colours are in use.
        s.checked = led()->GetOn();
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return led()->GetOn() ? QStringLiteral("Tänd") : QStringLiteral("Släckt");
        return QAccessibleWidget::text(t);
    }

private:
    TLed *led() const { return static_cast<TLed *>(widget()); }
};

QAccessibleInterface *ledFactory(const QString &className, QObject *object)
{
    // Answers only for TLed widgets. For any other class it returns null, so other factories and
    // the defaults handle them.
    if (className == QLatin1String("TLed") && object && object->isWidgetType())
        return new LedAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

void RegisterLedAccessibility()
{
    // Each TLed constructor calls this, but the factory is installed only once.
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(ledFactory);
        installed = true;
    }
}

TLed::TLed(QWidget *owner) : QWidget(owner), onColor_(clRed), offColor_(clBtnFace), brushColor_(clBtnFace)
{
    RegisterLedAccessibility();
    resize(10, 10);
    setFocusPolicy(Qt::NoFocus);
}

TLed::~TLed() = default;

void TLed::SetOn(bool on)
{
    on_ = on;
    if (on_)
        LOn();
    else
        LOff();
    // Sent even when the state did not change, because SetOn does not compare.
    stateChangedForAccessibility();
}

TColor TLed::LOn()
{
    SetBrushColor(onColor_);
    return onColor_;
}

TColor TLed::LOff()
{
    SetBrushColor(offColor_);
    return offColor_;
}

void TLed::SetBrushColor(TColor color)
{
    if (brushColor_ == color)
        return;
    brushColor_ = color;
    update();
}

void TLed::SetPenColor(TColor color)
{
    if (penColor_ == color)
        return;
    penColor_ = color;
    update();
}

void TLed::SetPenWidth(int width)
{
    if (penWidth_ == width)
        return;
    penWidth_ = width;
    update();
}

void TLed::SetShape(TShapeType shape)
{
    if (shape_ == shape)
        return;
    shape_ = shape;
    update();
}

void TLed::stateChangedForAccessibility()
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    // Only the checked flag is marked as changed, so screen readers re-read on/off alone.
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void TLed::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Draw(painter);
}

void TLed::Draw(QPainter &painter) const
{
    // Drawn on whole device pixels inside the widget: at 125 % or 150 % a pen
    // one logical pixel wide would lie half outside it, and a widget may
    // begin a fraction into a device pixel; either way an edge would be
    // lost. At 100 % nothing changes.
    const qreal scale = painter.deviceTransform().m11();
    // A scale of 0 or below falls back to 1, so the division on the next line stays finite.
    const qreal ratio = scale > 0 ? scale : 1.0;
    painter.scale(1 / ratio, 1 / ratio);
    const QTransform device = painter.deviceTransform();
    constexpr qreal slack = 1e-6;
    // Inner whole pixels only. At 150 % a 10-pixel widget starting at device x 12.5 gives left 13
    // and right floor(27.5) = 27. The slack keeps an exact edge such as 13.0000001 from losing a
    // pixel.
    const int left = qCeil(device.dx() - slack), top = qCeil(device.dy() - slack);
    const int right = qFloor(device.dx() + width() * ratio + slack);
    const int bottom = qFloor(device.dy() + height() * ratio + slack);
    painter.translate(left - device.dx(), top - device.dy());
    // The pen scales with the display and stays at least one pixel wide: width 1 at 150 % gives
    // qRound(1.5) = 2. Width 0 or less draws no outline.
    const int p = penWidth_ > 0 ? qMax(1, qRound(penWidth_ * ratio)) : 0;
    const TShapeBounds b = ShapeBounds(shape_, right - left, bottom - top, p);
    if (p > 0) {
        QPen pen(ToQColor(penColor_));
        pen.setWidth(p);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(ToQColor(brushColor_));
    // The outer edge is exclusive, as a shape's bounds are.
    const QRect bounds(b.x, b.y, b.w - 1, b.h - 1);
    switch (shape_) {
    case stRectangle:
    case stSquare:
        painter.drawRect(bounds);
        break;
    case stRoundRect:
    case stRoundSquare:
        // The corner radius is one eighth of the shape's side s.
        painter.drawRoundedRect(bounds, b.s / 8.0, b.s / 8.0);
        break;
    case stEllipse:
    case stCircle:
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(bounds);
        break;
    }
}

void TLed::mousePressEvent(QMouseEvent *event)
{
    // The bound handler may reach as far as the window's change handler.
    RunHandler([&] {
        OnMouseDown(this, ToMouseButton(event->button()), event->modifiers(), int(event->position().x()),
                    int(event->position().y()));
    });
}
