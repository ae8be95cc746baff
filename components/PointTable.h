#pragma once

#include "SmIO.h"

#include <QList>

#include <array>

class TSmIOList;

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

// The points of the table, made and added to a list in table order.
struct TPointSet
{
    QList<TSmIO *> Points;
    QList<TSmBit *> LarmBits; // bits 0 to 7 of "LarmMask"
};

// Makes the 25 points with owner as their owner, adds each to the list (whose
// change handler should already be in place) and gives "LarmMask" its eight
// bits. Whoever shows them binds its controls afterwards.
TPointSet CreatePoints(QObject *owner, TSmIOList &list);
