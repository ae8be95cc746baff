#pragma once

#include "Event.h"
#include "Graphics.h"

#include <QWidget>

class QObject;
class QPainter;

using TMouseEvent = TEvent<QObject *, TMouseButton, TShiftState, int, int>;

// A small lamp: a filled circle or square showing OnColor or OffColor.
class TLed : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(uint OnColor READ GetOnColor WRITE SetOnColor)
    Q_PROPERTY(uint OffColor READ GetOffColor WRITE SetOffColor)
    Q_PROPERTY(uint BrushColor READ BrushColor WRITE SetBrushColor)
    Q_PROPERTY(bool On READ GetOn WRITE SetOn)
    Q_PROPERTY(int Shape READ Shape WRITE SetShapeIndex)

public:
    explicit TLed(QWidget *owner = nullptr);
    ~TLed() override;

    void SetOn(bool on);
    bool GetOn() const { return on_; }
    TColor LOn();
    TColor LOff();

    void SetOnColor(TColor color) { onColor_ = color; }
    TColor GetOnColor() const { return onColor_; }
    void SetOffColor(TColor color) { offColor_ = color; }
    TColor GetOffColor() const { return offColor_; }

    // The shape control's brush, pen and shape; a change repaints.
    TColor BrushColor() const { return brushColor_; }
    void SetBrushColor(TColor color);
    TColor PenColor() const { return penColor_; }
    void SetPenColor(TColor color);
    int PenWidth() const { return penWidth_; }
    void SetPenWidth(int width);
    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType shape);
    void SetShapeIndex(int shape) { SetShape(TShapeType(shape)); }

    // The mouse-down event; a new handler replaces the old one.
    TMouseEvent OnMouseDown;

    QSize sizeHint() const override { return QSize(10, 10); }

    // Draws the LED with a painter set up for it as a paint event sets one
    // up: its device's scale and the LED's place on the device included.
    void Draw(QPainter &painter) const;


protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void stateChangedForAccessibility();

    TColor onColor_;
    TColor offColor_;
    TColor brushColor_;
    TColor penColor_ = clBlack;
    int penWidth_ = 1;
    TShapeType shape_ = stCircle;
    bool on_ = false;
};

void RegisterLedAccessibility();
