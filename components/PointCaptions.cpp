/*
 * Fixed caption tables for the parameter rows, grouped as the window lays them out, and the names
 * of the eight alarm-mask bits. Each group points into one static array and carries its row count,
 * so callers walk Rows from 0 to Count with no terminator. Row order here is the window's reading
 * order, not the transfer order of PointTable(); Title is what ties a caption to its point.
 */
#include "PointCaptions.h"

namespace {

const TPointCaption times[] = {
    {"T1", "T1", "s (Startdos Skruv/rotor)"},
    {"VMax", "VMax", "s (Maxtid som varmluft får köras innan låga detekterad)"},
    {"VTill", "VTill", "s (Tid som varmluft går efter låga detekterad)"},
    {"T3", "T3", "s (Uppstart, Tid mellan varmluft och Rotor"},
    {"T2", "T2", "s (Uppstart, RotorTill/ körs 4 ggr med T2B)"},
    {"T2B", "T2B", "s (Uppstart, Rotor Från)"},
    {"T4", "T4", "s (Rotor till innan andra varmluftspulsen)"},
    {"T6", "Period", "s"},
    {"T8", "T8", "s (Tid som fläkt och rotor går efter termostatfrånslag)"},
    {"T7", "T7", "s (Tid innan återstart kan ske)"},
};

const TPointCaption regulator[] = {
    {"EETempSet", "Önskad Temp", "°C"},
    {"K-Värde Täljare", "K-Värde Täljare", ""},
    {"K-Värde Nämnare", "K-Värde Nämnare", ""},
    {"EEPulsKvotMin", "PulskvotMin", "%"},
    {"EEPulsKvotMax", "PulskvotMax", "%"},
    {"Integrator", "Ti.Integrator", ""},
};

const TPointCaption operation[] = {
    {"EEN_FelInnanLarm", "Max antal startförsök", "ggr"},
    {"EEDriftGrans", "Driftgräns", "minuter(0=Av)"},
    {"EEReduceringstid", "Reduceringstid", "s"},
    {"EEReduceringsprocent", "Reduceringsproc.", "%"},
    {"EELarmTemp", "LarmTemperatur", "°C"},
    {"EEMaxtid", "MaxTid/Körning", "minuter"},
    {"EEDriftTid", "Drifttid", "minuter"},
};

} // namespace

// The groups are built once, on the first call, and returned by reference; each count is taken
// from its array, so adding a row to an array needs no change here.
const std::array<TCaptionGroup, 3> &ParameterGroups()
{
    static const std::array<TCaptionGroup, 3> groups{{
        {"Tider i sekvens styrning", times, int(std::size(times))},
        {"Reglerparametrar", regulator, int(std::size(regulator))},
        {"Driftbeteende", operation, int(std::size(operation))},
    }};
    return groups;
}

const std::array<const char *, 8> &AlarmNames()
{
    static const std::array<const char *, 8> names{{"Förregling", "Uraskning", "Pellets Slut", "IngenLågaDet.",
                                                    "Maxtemperatur", "Rökdetektor", "Ej definerat", "Ej definierat"}};
    return names;
}
