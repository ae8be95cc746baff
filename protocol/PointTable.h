#pragma once

#include "Frames.h"

#include <QList>
#include <QString>

#include <array>
#include <iterator>

// Everything the program knows of the controller's points, in one table:
// how the controller knows each, its key in a parameter file, where and how
// the window shows it, and what a controller holds when it leaves the
// factory. The keys, the window's boxes and captions, the service record's
// rows and the simulator's points are all made from it; the window's form
// cannot be, and a test holds it to the table.

enum IODir : quint8 { In = 0, Out = 1 };

// Seconds per raw unit of the time points.
inline constexpr double TimeScale = 0.065536;

// The window's groups of values, top to bottom.
enum TPointGroup : qint8 { NoGroup = -1, TimesGroup, RegulatorGroup, OperationGroup };
inline constexpr int GroupCount = 3;

struct TPointRow
{
    const char *Title; // UTF-8; what every part of the program names the point by
    char MsgCode;
    IOType Type;
    IODir Direction;
    double Scale;
    const char *Key; // its key in a parameter file, or nullptr ("Version")
    int KeyOrder;    // its place among the file's keys, -1 without a key
    const char *Box; // the window's value box by its name in the form, or nullptr (the LEDs show "LarmMask")
    TPointGroup Group; // the window's group of its row, or NoGroup
    int Place;         // its row's place in that group, top first; -1 without a group
    const char *Label; // what the window calls it (UTF-8)
    const char *Unit;  // the unit label (UTF-8), "" when none
    quint16 Factory;   // the raw value a new controller holds (the simulator's); a text point's is its own
};

// The points in the order every transfer pass walks them. The arrays of the
// program take their sizes from this one, so a row added here is counted
// everywhere.
inline constexpr TPointRow PointRows[] = {
    // clang-format off
    {"T1", 'M', sWord, In, TimeScale, "T1", 0, "Edit7", TimesGroup, 0, "T1", "s (Startdos Skruv/rotor)", 152},
    {"T2", 'N', sWord, In, TimeScale, "T2", 1, "Edit8", TimesGroup, 4, "T2", "s (Uppstart, RotorTill/ körs 4 ggr med T2B)", 458},
    {"T2B", 'Q', sWord, In, TimeScale, "T2B", 2, "Edit9", TimesGroup, 5, "T2B", "s (Uppstart, Rotor Från)", 229},
    {"T3", 'O', sWord, In, TimeScale, "T3", 3, "Edit10", TimesGroup, 3, "T3", "s (Uppstart, Tid mellan varmluft och Rotor", 916},
    {"T4", 'P', sWord, In, TimeScale, "T4", 4, "Edit11", TimesGroup, 6, "T4", "s (Rotor till innan andra varmluftspulsen)", 305},
    {"T6", '5', sWord, In, TimeScale, "Periodtid", 5, "Edit13", TimesGroup, 7, "Period", "s", 153},
    {"T7", 'S', sWord, In, TimeScale, "T7", 6, "Edit14", TimesGroup, 9, "T7", "s (Tid innan återstart kan ske)", 76},
    {"T8", 'T', sWord, In, TimeScale, "T8", 7, "Edit15", TimesGroup, 8, "T8", "s (Tid som fläkt och rotor går efter termostatfrånslag)", 458},
    {"VMax", 'R', sWord, In, TimeScale, "VMax", 8, "Edit16", TimesGroup, 1, "VMax", "s (Maxtid som varmluft får köras innan låga detekterad)", 4578},
    {"VTill", '9', sWord, In, TimeScale, "VTill", 9, "Edit17", TimesGroup, 2, "VTill", "s (Tid som varmluft går efter låga detekterad)", 1831},
    {"EEN_FelInnanLarm", 'K', sByte, In, 1.0, "N_FelInnanLarm", 12, "EditFelInnanLarm", OperationGroup, 0, "Max antal startförsök", "ggr", 3},
    {"EETempSet", 'U', sWord, In, 1.0, "TempSet", 17, "EditTempSetpoint", RegulatorGroup, 0, "Önskad Temp", "°C", 70},
    {"EEPulsKvotMax", '1', sByte, In, 1.0, "PulsKvotMax", 13, "EditPulskvotMax", RegulatorGroup, 4, "PulskvotMax", "%", 80},
    {"EEPulsKvotMin", '2', sByte, In, 1.0, "PulsKvotMin", 14, "EditPulskvotMin", RegulatorGroup, 3, "PulskvotMin", "%", 10},
    {"EEReduceringstid", '3', sWord, In, TimeScale, "Reduceringstid", 10, "EditReduceringsTid", OperationGroup, 2, "Reduceringstid", "s", 2747},
    {"EEReduceringsprocent", '4', sByte, In, 1.0, "Reduceringsprocent", 11, "EditReduceringsProcent", OperationGroup, 3, "Reduceringsproc.", "%", 50},
    {"EEDriftTid", '7', sWord, In, 1.0, "DriftTid", 15, "EditDriftTid", OperationGroup, 6, "Drifttid", "minuter", 1250},
    {"EEDriftGrans", '8', sWord, In, 1.0, "DriftGrans", 16, "EditDriftGrans", OperationGroup, 1, "Driftgräns", "minuter(0=Av)", 65},
    {"K-Värde Nämnare", 'b', sByte, In, 1.0, "PN", 19, "EditPN", RegulatorGroup, 2, "K-Värde Nämnare", "", 4},
    {"K-Värde Täljare", 'c', sByte, In, 1.0, "PT", 18, "EditPT", RegulatorGroup, 1, "K-Värde Täljare", "", 3},
    {"Integrator", 'd', sWord, In, 1.0, "Integrator", 20, "EditIntegrator", RegulatorGroup, 5, "Ti.Integrator", "", 120},
    {"Version", 'V', sString, In, 1.0, nullptr, -1, "EditVersion", NoGroup, -1, "Program Version", "", 0},
    {"LarmMask", 'g', sByte, Out, 1.0, "LarmMask", 21, nullptr, NoGroup, -1, "Stanna vid larm", "", 0x3F},
    {"EELarmTemp", 'h', sWord, In, 1.0, "LarmTemp", 22, "EditLarmTemp", OperationGroup, 4, "LarmTemperatur", "°C", 95},
    {"EEMaxtid", 'i', sWord, In, 1.0, "MaxTid", 23, "EditMaxTid", OperationGroup, 5, "MaxTid/Körning", "minuter", 240},
    // clang-format on
};

inline constexpr int PointCount = int(std::size(PointRows));

namespace PointTableCheck {

constexpr bool SameText(const char *a, const char *b)
{
    if (!a || !b)
        return a == b;
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

template <typename Has> constexpr int CountRows(Has has)
{
    int n = 0;
    for (const TPointRow &row : PointRows)
        n += has(row) ? 1 : 0;
    return n;
}

// Whether the numbers that rows give themselves, where they give one, are 0
// to the count less one, each once.
template <typename Number> constexpr bool Numbered(int count, Number number)
{
    for (int n = 0; n < count; ++n)
        if (CountRows([&](const TPointRow &row) { return number(row) == n; }) != 1)
            return false;
    return CountRows([&](const TPointRow &row) { return number(row) >= count; }) == 0;
}

constexpr bool Distinct()
{
    for (int i = 0; i < PointCount; ++i)
        for (int j = i + 1; j < PointCount; ++j) {
            const TPointRow &a = PointRows[i];
            const TPointRow &b = PointRows[j];
            if (a.MsgCode == b.MsgCode || SameText(a.Title, b.Title) || (a.Key && SameText(a.Key, b.Key))
                || (a.Box && SameText(a.Box, b.Box)))
                return false;
        }
    return true;
}

} // namespace PointTableCheck

inline constexpr int KeyCount = PointTableCheck::CountRows([](const TPointRow &r) { return r.Key != nullptr; });
inline constexpr int BoxCount = PointTableCheck::CountRows([](const TPointRow &r) { return r.Box != nullptr; });

// The rows of one of the window's groups.
constexpr int GroupRowCount(TPointGroup group)
{
    return PointTableCheck::CountRows([group](const TPointRow &r) { return r.Group == group; });
}

namespace PointTableCheck {

constexpr bool Placed()
{
    for (int g = 0; g < GroupCount; ++g)
        if (!Numbered(GroupRowCount(TPointGroup(g)), [g](const TPointRow &r) { return r.Group == g ? r.Place : -1; }))
            return false;
    return CountRows([](const TPointRow &r) { return r.Group >= GroupCount || (r.Group != NoGroup && !r.Box); }) == 0;
}

} // namespace PointTableCheck

// A row added with a code, title, key or box another has, or a key's or a
// row's place twice or not at all, does not compile.
static_assert(PointTableCheck::Distinct(), "two points share a code, a title, a key or a box");
static_assert(PointTableCheck::Numbered(KeyCount, [](const TPointRow &r) { return r.Key ? r.KeyOrder : -1; }),
              "the keys' places are not 0 to the number of keys less one, each once");
static_assert(PointTableCheck::Placed(), "a group's rows are not placed 0 to their number less one, each with a box");

// The table as an array.
const std::array<TPointRow, PointCount> &PointTable();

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
const std::array<TCaptionGroup, GroupCount> &ParameterGroups();

// The alarm-mask bits 0 to 7 by the names the window gives them.
const std::array<const char *, 8> &AlarmNames();

// The text a point shows for a raw value: a signed point's low 16 bits as a
// signed number, a scaled one in its unit rounded up to two decimals with
// the locale's decimal separator, else the number itself.
QString ShownText(IOType type, double scale, qint32 raw);
