#include "PointTable.h"

#include "Conversions.h"

namespace {

// The groups of the window, top to bottom.
enum { Times, Regulator, Operation };

// Rows within a group stand in the window's order, which is neither the
// pass's order nor the file's.
struct TPlace
{
    const char *Title;
    int Group;
};
const TPlace places[] = {
    {"T1", Times},
    {"VMax", Times},
    {"VTill", Times},
    {"T3", Times},
    {"T2", Times},
    {"T2B", Times},
    {"T4", Times},
    {"T6", Times},
    {"T8", Times},
    {"T7", Times},
    {"EETempSet", Regulator},
    {"K-Värde Täljare", Regulator},
    {"K-Värde Nämnare", Regulator},
    {"EEPulsKvotMin", Regulator},
    {"EEPulsKvotMax", Regulator},
    {"Integrator", Regulator},
    {"EEN_FelInnanLarm", Operation},
    {"EEDriftGrans", Operation},
    {"EEReduceringstid", Operation},
    {"EEReduceringsprocent", Operation},
    {"EELarmTemp", Operation},
    {"EEMaxtid", Operation},
    {"EEDriftTid", Operation},
};

} // namespace

const std::array<TPointRow, 25> &PointTable()
{
    constexpr double t = TimeScale;
    static const std::array<TPointRow, 25> table{{
        {"T1", 'M', sWord, In, t, "T1", 0, "T1", "s (Startdos Skruv/rotor)"},
        {"T2", 'N', sWord, In, t, "T2", 1, "T2", "s (Uppstart, RotorTill/ körs 4 ggr med T2B)"},
        {"T2B", 'Q', sWord, In, t, "T2B", 2, "T2B", "s (Uppstart, Rotor Från)"},
        {"T3", 'O', sWord, In, t, "T3", 3, "T3", "s (Uppstart, Tid mellan varmluft och Rotor"},
        {"T4", 'P', sWord, In, t, "T4", 4, "T4", "s (Rotor till innan andra varmluftspulsen)"},
        {"T6", '5', sWord, In, t, "Periodtid", 5, "Period", "s"},
        {"T7", 'S', sWord, In, t, "T7", 6, "T7", "s (Tid innan återstart kan ske)"},
        {"T8", 'T', sWord, In, t, "T8", 7, "T8", "s (Tid som fläkt och rotor går efter termostatfrånslag)"},
        {"VMax", 'R', sWord, In, t, "VMax", 8, "VMax", "s (Maxtid som varmluft får köras innan låga detekterad)"},
        {"VTill", '9', sWord, In, t, "VTill", 9, "VTill", "s (Tid som varmluft går efter låga detekterad)"},
        {"EEN_FelInnanLarm", 'K', sByte, In, 1.0, "N_FelInnanLarm", 12, "Max antal startförsök", "ggr"},
        {"EETempSet", 'U', sWord, In, 1.0, "TempSet", 17, "Önskad Temp", "°C"},
        {"EEPulsKvotMax", '1', sByte, In, 1.0, "PulsKvotMax", 13, "PulskvotMax", "%"},
        {"EEPulsKvotMin", '2', sByte, In, 1.0, "PulsKvotMin", 14, "PulskvotMin", "%"},
        {"EEReduceringstid", '3', sWord, In, t, "Reduceringstid", 10, "Reduceringstid", "s"},
        {"EEReduceringsprocent", '4', sByte, In, 1.0, "Reduceringsprocent", 11, "Reduceringsproc.", "%"},
        {"EEDriftTid", '7', sWord, In, 1.0, "DriftTid", 15, "Drifttid", "minuter"},
        {"EEDriftGrans", '8', sWord, In, 1.0, "DriftGrans", 16, "Driftgräns", "minuter(0=Av)"},
        {"K-Värde Nämnare", 'b', sByte, In, 1.0, "PN", 19, "K-Värde Nämnare", ""},
        {"K-Värde Täljare", 'c', sByte, In, 1.0, "PT", 18, "K-Värde Täljare", ""},
        {"Integrator", 'd', sWord, In, 1.0, "Integrator", 20, "Ti.Integrator", ""},
        {"Version", 'V', sString, In, 1.0, nullptr, -1, "Program Version", ""},
        {"LarmMask", 'g', sByte, Out, 1.0, "LarmMask", 21, "Stanna vid larm", ""},
        {"EELarmTemp", 'h', sWord, In, 1.0, "LarmTemp", 22, "LarmTemperatur", "°C"},
        {"EEMaxtid", 'i', sWord, In, 1.0, "MaxTid", 23, "MaxTid/Körning", "minuter"},
    }};
    return table;
}

const TPointRow *PointRowOf(const QString &title)
{
    for (const TPointRow &row : PointTable())
        if (title == QString::fromUtf8(row.Title))
            return &row;
    return nullptr;
}

QString LarmMaskTitle()
{
    return QStringLiteral("LarmMask");
}

QString VersionTitle()
{
    return QStringLiteral("Version");
}

const std::array<TCaptionGroup, 3> &ParameterGroups()
{
    static const std::array<TCaptionGroup, 3> groups = [] {
        std::array<TCaptionGroup, 3> made{{{"Tider i sekvens styrning", {}},
                                           {"Reglerparametrar", {}},
                                           {"Driftbeteende", {}}}};
        for (const TPlace &place : places) {
            const TPointRow *row = PointRowOf(QString::fromUtf8(place.Title));
            made[size_t(place.Group)].Rows.append({row->Title, row->Label, row->Unit});
        }
        return made;
    }();
    return groups;
}

const std::array<const char *, 8> &AlarmNames()
{
    static const std::array<const char *, 8> names{{"Förregling", "Uraskning", "Pellets Slut", "IngenLågaDet.",
                                                    "Maxtemperatur", "Rökdetektor", "Ej definerat", "Ej definierat"}};
    return names;
}

QString ShownText(IOType type, double scale, qint32 raw)
{
    const qint32 n = type == SignsWord ? qint32(qint16(quint16(raw & 0xFFFF))) : raw;
    return scale == 1.0 ? IntToStr(n) : FloatToStr(ScaleRaw(n, scale));
}
