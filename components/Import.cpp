/*
 * Puts a parameter file's values into the points it names, then clears each pending read and
 * queues a write, walking the locked list so the result follows list order. Unknown titles are
 * skipped; a title named twice keeps its last value and is queued once.
 */
#include "Import.h"

#include "SmIOList.h"
#include "Transfer.h"

#include <QSet>

QList<TSmIO *> ApplyParameterValues(TSmIOList &list, const QList<TParameterValue> &values)
{
    QSet<QString> named;
    for (const TParameterValue &value : values) {
        if (TSmIO *point = list.Find(value.PointTitle)) {
            point->SetValue(value.Value);
            named.insert(point->Title);
        }
    }

    QList<TSmIO *> queued;
    TThreadList<TSmIO>::Locked items(list.Items);
    for (TSmIO *point : *items) {
        if (!named.contains(point->Title))
            continue;
        // A pending read would go first and bring back the old value.
        point->UpdateRequest = false;
        QueueWrite(*point);
        queued.append(point);
    }
    return queued;
}
