#pragma once

#include "Event.h"
#include "Graphics.h"
#include "PenBrush.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

class QPainter;

using TMouseEvent = TEvent<QObject *, TMouseButton, TShiftState, int, int>;

// One primitive drawn by TLedButton::Paint. Shapes run from From to To with To
// just outside the shape; text starts at From (its top-left corner).
struct TCanvasCall
{
    enum TKind { ckRectangle, ckRoundRect, ckEllipse, ckText };

    TKind Kind = ckRectangle;
    QPoint From;
    QPoint To;
    int Corner = 0; // width and height of a rounded corner's ellipse
    QString Text;

    bool operator==(const TCanvasCall &other) const
    {
        return Kind == other.Kind && From == other.From && To == other.To && Corner == other.Corner &&
               Text == other.Text;
    }
};

// A push-button with two caption rows whose fill is a status LED: off, on or
// blinking. Mouse presses only step the state; the look follows the state when
// the owner calls DrawButtonLedState or DrawButtonState.
class TLedButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Shape READ GetShapeIndex WRITE SetShapeIndex)
    Q_PROPERTY(QString CaptionRow1 READ GetCaptionRow1 WRITE SetCaptionRow1)
    Q_PROPERTY(QString CaptionRow2 READ GetCaptionRow2 WRITE SetCaptionRow2)
    Q_PROPERTY(int LedState MEMBER LedState)
    Q_PROPERTY(uint OnColor READ GetOnColor WRITE SetOnColor)
    Q_PROPERTY(uint OffColor READ GetOffColor WRITE SetOffColor)

public:
    explicit TLedButton(QWidget *owner = nullptr);
    ~TLedButton() override;

    TPen *Pen() const { return pen_; }
    void SetPen(const TPen *pen);
    TBrush *Brush() const { return brush_; }
    void SetBrush(const TBrush *brush);

    TShapeType GetShape() const { return shape_; }
    void SetShape(TShapeType shape);
    QString GetCaptionRow1() const { return captionRow1_; }
    void SetCaptionRow1(const QString &caption);
    QString GetCaptionRow2() const { return captionRow2_; }
    void SetCaptionRow2(const QString &caption);
    TColor GetOnColor() const { return onColor_; }
    void SetOnColor(TColor color);
    TColor GetOffColor() const { return offColor_; }
    void SetOffColor(TColor color);

    // 0 off, 1 on, 2 blinking; shown only by DrawButtonLedState.
    qint32 LedState = 0;
    // True from mouse-down to mouse-up, whatever the button.
    bool ButtonState = false;

    // Blink phase shared by every button, so all blinking buttons blink in step.
    inline static bool BlinkFlag = false;

    // Filled with the control's own handlers; assigning another handler
    // replaces the state machine.
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

    void OnBtMouseDown(QObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void OnBtMouseUp(QObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // Draws the button on canvas and keeps the list of what it drew.
    void Paint(QPainter &canvas);
    const QList<TCanvasCall> &LastPaint() const { return lastPaint_; }

    QSize sizeHint() const override { return QSize(65, 65); }

public slots:
    void StyleChanged(QObject *Sender = nullptr);
    void DrawButtonLedState(QObject *Sender = nullptr);
    void DrawButtonState(QObject *Sender = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int GetShapeIndex() const { return int(shape_); }
    void SetShapeIndex(int shape) { SetShape(TShapeType(shape)); }

    TPen *pen_;
    TBrush *brush_;
    TShapeType shape_ = stRectangle;
    QString captionRow1_;
    QString captionRow2_;
    TColor onColor_ = clYellow;
    TColor offColor_ = clBtnFace;
    QList<TCanvasCall> lastPaint_;
};
