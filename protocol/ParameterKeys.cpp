#include "ParameterKeys.h"

const QString ParameterSection = QStringLiteral("Parametrar");

namespace {

// The table with the texts its views look into: made once, in place, and
// never copied, so that the views stay good for the whole run.
struct TKeyTable
{
    TKeyTable()
    {
        for (const TPointRow &row : PointTable()) {
            if (!row.Key)
                continue;
            const auto at = size_t(row.KeyOrder);
            keys[at] = QString::fromLatin1(row.Key);
            titles[at] = QString::fromUtf8(row.Title);
            table[at] = {keys[at], row.Scale == 1.0 ? TParameterKind::Integer : TParameterKind::Decimal, titles[at],
                         row.Type, row.Scale};
        }
    }
    TKeyTable(const TKeyTable &) = delete;
    TKeyTable &operator=(const TKeyTable &) = delete;

    std::array<QString, KeyCount> keys;
    std::array<QString, KeyCount> titles;
    std::array<TParameterKey, KeyCount> table{};
};

} // namespace

const std::array<TParameterKey, KeyCount> &ParameterKeys()
{
    static const TKeyTable made;
    return made.table;
}

QString KeyLabel(const TParameterKey &key)
{
    const TPointRow *row = PointRowOf(key.PointTitle.toString());
    return row ? QString::fromUtf8(row->Label) : key.PointTitle.toString();
}

const TParameterKey *ParameterKeyOf(const QString &pointTitle)
{
    for (const TParameterKey &key : ParameterKeys())
        if (key.PointTitle == pointTitle)
            return &key;
    return nullptr;
}
