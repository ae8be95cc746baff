#pragma once

#include "SmIO.h"

#include <array>

// One controller point: how the controller knows it and where the window shows it.
struct TPointRow
{
    const char *Title; // UTF-8
    char MsgCode;
    IOType Type;
    IODir Direction;
    double Scale;
    const char *EditName; // the value box, or nullptr
};

// The 25 points in the order every transfer pass walks them.
const std::array<TPointRow, 25> &PointTable();

// The LEDs of the alarm-mask bits 0 to 7.
const std::array<const char *, 8> &LarmLedNames();
