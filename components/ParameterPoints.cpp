#include "ParameterPoints.h"

#include "Conversions.h"
#include "SmIOList.h"
#include "Transfer.h"

#include <QDateTime>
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

QList<TParameterValue> HeldValues(TSmIOList &list, QStringList *leftOut)
{
    QList<TParameterValue> values;
    for (const TParameterKey &key : ParameterKeys()) {
        const QString title = key.PointTitle.toString();
        const TSmIO *point = list.Find(title);
        if (point && point->HasValue && !ParameterText(key, point->Value()).isEmpty())
            values.append({key.Key.toString(), title, point->Value()});
        else if (leftOut)
            leftOut->append(key.Key.toString());
    }
    return values;
}

QStringList SavedFileComments(const QString &port, const QString &version)
{
    const QString when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return {QStringLiteral("Parametrar lästa från styrsystemet med Torvix"), QStringLiteral("Datum: ") + when,
            QStringLiteral("Serieport: ") + port, QStringLiteral("Styrsystemets version: ") + version};
}

bool TKeyComparison::Known() const
{
    return Point && Point->HasValue && !Point->UpdateRequest;
}

bool TKeyComparison::Differs() const
{
    return InFile && !(Known() && Point->Value() == FileValue);
}

QList<TKeyComparison> CompareWithFile(TSmIOList &list, const QList<TParameterValue> &fileValues)
{
    QList<TKeyComparison> rows;
    for (const TParameterKey &key : ParameterKeys()) {
        TKeyComparison row;
        row.Key = &key;
        row.Point = list.Find(key.PointTitle.toString());
        for (const TParameterValue &value : fileValues) {
            if (value.Key == key.Key) {
                row.InFile = true;
                row.FileValue = value.Value;
            }
        }
        rows.append(row);
    }
    return rows;
}

QString ShownValue(const TParameterKey &key, qint32 raw)
{
    if (key.Kind == TParameterKind::Decimal)
        return FloatToStr(ScaleRaw(raw, key.Scale));
    return IntToStr(raw);
}
