/*
 * Defines the 25 controller points: the code each is asked and answered by, its value type,
 * direction, display scale and the box that shows it, in the order each transfer pass walks them.
 * CreatePoints turns the rows into TSmIO objects in that same order and adds them to a list. The
 * LEDs for the bits of the one output point are named by LarmLedNames.
 */
#include "PointTable.h"

#include "SmIOList.h"

namespace {

// The Scale of every time point; every other row carries 1.0.
constexpr double TimeScale = 0.065536;

} // namespace

const std::array<TPointRow, 25> &PointTable()
{
    static const std::array<TPointRow, 25> table{{
        {"T1", 'M', sWord, In, TimeScale, "Edit7"},
        {"T2", 'N', sWord, In, TimeScale, "Edit8"},
        {"T2B", 'Q', sWord, In, TimeScale, "Edit9"},
        {"T3", 'O', sWord, In, TimeScale, "Edit10"},
        {"T4", 'P', sWord, In, TimeScale, "Edit11"},
        {"T6", '5', sWord, In, TimeScale, "Edit13"},
        {"T7", 'S', sWord, In, TimeScale, "Edit14"},
        {"T8", 'T', sWord, In, TimeScale, "Edit15"},
        {"VMax", 'R', sWord, In, TimeScale, "Edit16"},
        {"VTill", '9', sWord, In, TimeScale, "Edit17"},
        {"EEN_FelInnanLarm", 'K', sByte, In, 1.0, "EditFelInnanLarm"},
        {"EETempSet", 'U', sWord, In, 1.0, "EditTempSetpoint"},
        {"EEPulsKvotMax", '1', sByte, In, 1.0, "EditPulskvotMax"},
        {"EEPulsKvotMin", '2', sByte, In, 1.0, "EditPulskvotMin"},
        {"EEReduceringstid", '3', sWord, In, TimeScale, "EditReduceringsTid"},
        {"EEReduceringsprocent", '4', sByte, In, 1.0, "EditReduceringsProcent"},
        {"EEDriftTid", '7', sWord, In, 1.0, "EditDriftTid"},
        {"EEDriftGrans", '8', sWord, In, 1.0, "EditDriftGrans"},
        {"K-Värde Nämnare", 'b', sByte, In, 1.0, "EditPN"},
        {"K-Värde Täljare", 'c', sByte, In, 1.0, "EditPT"},
        {"Integrator", 'd', sWord, In, 1.0, "EditIntegrator"},
        {"Version", 'V', sString, In, 1.0, "EditVersion"},
        {"LarmMask", 'g', sByte, Out, 1.0, nullptr},
        {"EELarmTemp", 'h', sWord, In, 1.0, "EditLarmTemp"},
        {"EEMaxtid", 'i', sWord, In, 1.0, "EditMaxTid"},
    }};
    return table;
}

// Index n names the LED of bit n.
const std::array<const char *, 8> &LarmLedNames()
{
    static const std::array<const char *, 8> names{
        {"Led30", "Led31", "Led32", "Led33", "Led34", "Led35", "Led36", "Led37"}};
    return names;
}

TPointSet CreatePoints(QObject *owner, TSmIOList &list)
{
    TPointSet set;
    for (const TPointRow &row : PointTable()) {
        auto *point = new TSmIO(owner, QString::fromUtf8(row.Title), row.MsgCode, row.Type, row.Direction);
        // The constructor already sets a scale of 1.0, so only the time points need it set here.
        if (row.Scale != 1.0)
            point->Scale = row.Scale;
        list.AddIO(point);
        set.Points.append(point);
        // AddBit makes these bits clickable, because LarmMask is the only Out row.
        if (qstrcmp(row.Title, "LarmMask") == 0) {
            for (int n = 0; n < 8; ++n) {
                auto *bit = new TSmBit(point, QString(), n);
                point->AddBit(bit);
                set.LarmBits.append(bit);
            }
        }
    }
    return set;
}
