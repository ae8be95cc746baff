/*
 * Serves the point table at run time. The rows become a std::array at compile time. A row can be
 * found by its title. The window's caption groups and the alarm names are built once. A raw value
 * is formatted as the window shows it.
 */
#include "PointTable.h"

#include "Conversions.h"

#include <iterator>
#include <utility>

namespace {

// Expands one index per row, so the C array is copied into a std::array in a constant expression.
template <std::size_t... I> constexpr std::array<TPointRow, PointCount> RowsAsArray(std::index_sequence<I...>)
{
    return {{PointRows[I]...}};
}

} // namespace

const std::array<TPointRow, PointCount> &PointTable()
{
    static constexpr std::array<TPointRow, PointCount> table = RowsAsArray(std::make_index_sequence<PointCount>());
    return table;
}

const TPointRow *PointRowOf(const QString &title)
{
    // A linear search by the UTF-8 title; nullptr when no row matches.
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

const std::array<TCaptionGroup, GroupCount> &ParameterGroups()
{
    // Built on the first call. Each group's list is sized to its row count, then every row is set
    // at its Place. The header's static_asserts hold places to 0 up to the count less one, each
    // once, so every slot is filled.
    static const std::array<TCaptionGroup, GroupCount> groups = [] {
        constexpr const char *titles[] = {"Tider i sekvens styrning", "Reglerparametrar", "Driftbeteende"};
        static_assert(int(std::size(titles)) == GroupCount);
        std::array<TCaptionGroup, GroupCount> made{};
        for (int g = 0; g < GroupCount; ++g) {
            made[size_t(g)].Title = titles[g];
            made[size_t(g)].Rows.resize(qsizetype(GroupRowCount(TPointGroup(g))));
        }
        for (const TPointRow &row : PointRows)
            if (row.Group != NoGroup)
                made[size_t(row.Group)].Rows[row.Place] = {row.Title, row.Label, row.Unit};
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
    // A signed word's low 16 bits are read as signed: raw 0xFFFE shows -2.
    const qint32 n = type == SignsWord ? qint32(qint16(quint16(raw & 0xFFFF))) : raw;
    return scale == 1.0 ? IntToStr(n) : FloatToStr(ScaleRaw(n, scale));
}
