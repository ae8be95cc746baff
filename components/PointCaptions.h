#pragma once

#include <array>

// How the window presents the 24 parameters: its groups from top to bottom,
// and in each the rows as they stand, with the row label and the unit label.
// A service record lists them the same way, also where there is no window.

struct TPointCaption
{
    const char *Title; // the point
    const char *Label; // the row label (UTF-8)
    const char *Unit;  // the unit label, or "" (UTF-8)
};

struct TCaptionGroup
{
    const char *Title; // the group box's title (UTF-8)
    const TPointCaption *Rows;
    int Count;
};

const std::array<TCaptionGroup, 3> &ParameterGroups();

// The alarm-mask bits 0 to 7 by the names the window gives them.
const std::array<const char *, 8> &AlarmNames();
