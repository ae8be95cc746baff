#pragma once

#include "Event.h"

#include <QColor>
#include <QtGlobal>

// A colour as 0x00BBGGRR, or a system colour when the high byte is 0x80.
using TColor = quint32;

constexpr TColor clBlack = 0x00000000;
constexpr TColor clRed = 0x000000FF;
constexpr TColor clLime = 0x0000FF00;
constexpr TColor clYellow = 0x0000FFFF;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clWindowText = 0x80000008;
constexpr TColor clWindow = 0x80000005;

// The on-screen colour; system colours come from the application's palette.
QColor ToQColor(TColor color);

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// Where a shape control draws its shape: from (x, y) to (x + w, y + h), the
// far corner exclusive, inside the outline of a pen of the given width; the
// square shapes take the largest centred square.
struct TShapeBounds
{
    int x;
    int y;
    int w;
    int h;
    int s; // the smaller of the width and height before centring
};
TShapeBounds ShapeBounds(TShapeType shape, int width, int height, int penWidth);

TMouseButton ToMouseButton(Qt::MouseButton button);
