#pragma once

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

enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = Qt::KeyboardModifiers;

TMouseButton ToMouseButton(Qt::MouseButton button);
