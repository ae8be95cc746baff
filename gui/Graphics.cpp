/*
 * Converts the program's colour and mouse-button values to Qt's, and works out the rectangle a
 * shape control draws in for a given pen width.
 */
#include "Graphics.h"

#include <QGuiApplication>
#include <QPalette>

QColor ToQColor(TColor color)
{
    // A high byte of 0x80 marks a system colour, taken from the palette; one not listed here gets
    // the palette's window colour.
    if ((color & 0xFF000000u) == 0x80000000u) {
        const QPalette palette = QGuiApplication::palette();
        switch (color) {
        case clBtnFace:
            return palette.color(QPalette::Button);
        case clWindowText:
            return palette.color(QPalette::WindowText);
        case clWindow:
            return palette.color(QPalette::Base);
        default:
            return palette.color(QPalette::Window);
        }
    }
    // Otherwise the low three bytes are red, green and blue: clYellow, 0x0000FFFF, gives
    // QColor(255, 255, 0).
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

TMouseButton ToMouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return mbLeft;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbRight;
    }
}

TShapeBounds ShapeBounds(TShapeType shape, int width, int height, int penWidth)
{
    const int p = penWidth;
    // Width 100, height 60, pen 3: x = y = 1, w = 98, h = 58, s = 58; a square then moves right by
    // 20 to x = 21 and is 58 by 58. With no pen, w and h drop back to 100 and 60.
    TShapeBounds b{p / 2, p / 2, width - p + 1, height - p + 1, 0};
    if (p == 0) {
        --b.w;
        --b.h;
    }
    b.s = qMin(b.w, b.h);
    if (shape == stSquare || shape == stRoundSquare || shape == stCircle) {
        b.x += (b.w - b.s) / 2;
        b.y += (b.h - b.s) / 2;
        b.w = b.h = b.s;
    }
    return b;
}
