#pragma once

#include "Frames.h"

#include <QList>
#include <QString>

#include <array>

// Everything the program knows of the controller's 25 points, in one table:
// how the controller knows each, its key in a parameter file, and where and
// how the window shows it. Every other list of points is made from it.

enum IODir : quint8 { In = 0, Out = 1 };

// Seconds per raw unit of the time points.
inline constexpr double TimeScale = 0.065536;

struct TPointRow
{
    const char *Title; // UTF-8; what every part of the program names the point by
    char MsgCode;
    IOType Type;
    IODir Direction;
    double Scale;
    const char *Key;      // its key in a parameter file, or nullptr ("Version")
    int KeyOrder;         // its place among the file's keys
    const char *Label;    // what the window calls it (UTF-8)
    const char *Unit;     // the unit label (UTF-8), "" when none
};

// The 25 points in the order every transfer pass walks them.
const std::array<TPointRow, 25> &PointTable();

// The row of a point's title, or none.
const TPointRow *PointRowOf(const QString &title);

// The points that code names on its own, by their titles.
QString LarmMaskTitle(); // the alarms that stop the burner, shown by the LEDs
QString VersionTitle();  // the controller's program version, a text

// How the window presents the parameters: its groups from top to bottom, and
// in each the rows as they stand. A service record lists them the same way.
struct TPointCaption
{
    const char *Title; // the point
    const char *Label; // the row label (UTF-8)
    const char *Unit;  // the unit label, or "" (UTF-8)
};
struct TCaptionGroup
{
    const char *Title; // the group box's title (UTF-8)
    QList<TPointCaption> Rows;
};
const std::array<TCaptionGroup, 3> &ParameterGroups();

// The alarm-mask bits 0 to 7 by the names the window gives them.
const std::array<const char *, 8> &AlarmNames();

// The text a point shows for a raw value: a signed point's low 16 bits as a
// signed number, a scaled one in its unit rounded up to two decimals with
// the locale's decimal separator, else the number itself.
QString ShownText(IOType type, double scale, qint32 raw);
