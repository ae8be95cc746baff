/*
 * Builds the table's points into a list and returns them, giving the point whose title equals
 * LarmMaskTitle() eight bits, one per mask bit, each with that point as its QObject owner.
 */
#include "PointSet.h"

#include "SmIOList.h"

TPointSet CreatePoints(QObject *owner, TSmIOList &list)
{
    TPointSet set;
    for (const TPointRow &row : PointTable()) {
        auto *point = new TSmIO(owner, QString::fromUtf8(row.Title), row.MsgCode, row.Type, row.Direction);
        if (row.Scale != 1.0)
            point->Scale = row.Scale;
        list.AddIO(point);
        set.Points.append(point);
        if (LarmMaskTitle() == QString::fromUtf8(row.Title)) {
            for (int n = 0; n < 8; ++n) {
                auto *bit = new TSmBit(point, QString(), n);
                point->AddBit(bit);
                set.LarmBits.append(bit);
            }
        }
    }
    return set;
}
