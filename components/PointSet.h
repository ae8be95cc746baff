#pragma once

#include "PointTable.h"
#include "SmIO.h"

#include <QList>

class TSmIOList;

// The points of the table, made and added to a list in table order.
struct TPointSet
{
    QList<TSmIO *> Points;
    QList<TSmBit *> LarmBits; // bits 0 to 7 of "LarmMask"
};

// Makes the table's points with owner as their owner, adds each to the list
// (whose change handler should already be in place) and gives "LarmMask" its
// eight bits. Whoever shows them binds its controls afterwards.
TPointSet CreatePoints(QObject *owner, TSmIOList &list);
