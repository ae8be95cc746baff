/*
 * Connects the point list with parameter files: values from a file are set on matching points and
 * queued as writes, values confirmed by the controller are gathered for saving, and pending writes
 * can be listed or discarded. Points are looked up by title through list.Find. Loops over all
 * points hold list.Items locked for their whole run. CompareWithFile matches every known parameter
 * key with the file, and DifferingValues keeps only the rows that differ, in the same form
 * ApplyParameterValues takes.
 */
#include "ParameterPoints.h"

#include "Conversions.h"
#include "SmIOList.h"
#include "Transfer.h"

#include <QDateTime>
#include <QSet>

// The first pass sets each matching point and maps its title to its value; values whose point is
// not found are skipped. With a title twice in the file, the last value is kept in named. The
// second pass queues the writes under the lock, so the returned points follow the list's order,
// not the file's.
QList<TSmIO *> ApplyParameterValues(TSmIOList &list, const QList<TParameterValue> &values, const QString &source)
{
    QHash<QString, const TParameterValue *> named;
    for (const TParameterValue &value : values) {
        if (TSmIO *point = list.Find(value.PointTitle)) {
            point->SetValueFrom(value.Value, source, value.Text);
            named.insert(point->Title, &value);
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
        // Sent even where the point held it already: asked as the file says.
        const TParameterValue &value = *named.value(point->Title);
        point->NoteChange(source, value.Text, value.Value);
        queued.append(point);
    }
    return queued;
}

// Each parameter key ends up either in Values or in LeftOut. It goes in Values when its point
// exists, the controller's value is known and ParameterText gives text for it. A value known but
// not from the controller is also listed in Unconfirmed.
TConfirmedValues ConfirmedValues(TSmIOList &list)
{
    TConfirmedValues confirmed;
    for (const TParameterKey &key : ParameterKeys()) {
        const QString title = key.PointTitle.toString();
        const TSmIO *point = list.Find(title);
        if (point && point->ControllerKnown() && !ParameterText(key, point->ControllerValue()).isEmpty()) {
            confirmed.Values.append({key.Key.toString(), title, point->ControllerValue()});
            if (!point->FromController())
                confirmed.Unconfirmed.append(key.Key.toString());
        } else {
            confirmed.LeftOut.append(key.Key.toString());
        }
    }
    return confirmed;
}

QList<TSmIO *> PendingChanges(TSmIOList &list)
{
    QList<TSmIO *> pending;
    TThreadList<TSmIO>::Locked items(list.Items);
    for (TSmIO *point : *items)
        if (point->ChangePending())
            pending.append(point);
    return pending;
}

// Only points with a write request are touched. The point takes back the controller's value
// without an event, or loses its value where none is known. Only those points without a value are
// returned.
QList<TSmIO *> DiscardChanges(TSmIOList &list)
{
    QList<TSmIO *> unknown;
    TThreadList<TSmIO>::Locked items(list.Items);
    for (TSmIO *point : *items) {
        if (!point->WriteRequest)
            continue;
        point->WriteRequest = false;
        point->WriteMsg.clear();
        point->ClearChange();
        if (point->ControllerKnown()) {
            point->UpdateWithNoEvent(point->ControllerValue());
        } else {
            point->ForgetValue();
            unknown.append(point);
        }
    }
    return unknown;
}

// Empty unless the version point's value came from the controller.
QString ControllerVersion(TSmIOList &list)
{
    const TSmIO *version = list.Find(VersionTitle());
    return version && version->FromController() ? version->TextValue : QString();
}

QStringList SavedFileComments(const QString &port, const QString &version)
{
    // Uses local time.
    const QString when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return {QStringLiteral("Parametrar lästa från styrsystemet med Torvix"), QStringLiteral("Datum: ") + when,
            QStringLiteral("Serieport: ") + port, QStringLiteral("Styrsystemets version: ") + version};
}

bool TKeyComparison::Known() const
{
    return Point && Point->ControllerKnown();
}

qint32 TKeyComparison::ControllerValue() const
{
    return Point ? Point->ControllerValue() : 0;
}

bool TKeyComparison::Differs() const
{
    // Only keys in the file can differ; an unknown controller value counts as different. A file
    // value of 5 against a known 5 gives false, against an unknown value true.
    return InFile && !(Known() && ControllerValue() == FileValue);
}

QList<TKeyComparison> CompareWithFile(TSmIOList &list, const QList<TParameterValue> &fileValues)
{
    QList<TKeyComparison> rows;
    for (const TParameterKey &key : ParameterKeys()) {
        TKeyComparison row;
        row.Key = &key;
        row.Point = list.Find(key.PointTitle.toString());
        // If the file holds a key more than once, the last occurrence wins.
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

QList<TParameterValue> DifferingValues(TSmIOList &list, const QList<TParameterValue> &fileValues)
{
    QList<TParameterValue> values;
    for (const TKeyComparison &row : CompareWithFile(list, fileValues))
        if (row.Differs())
            values.append({row.Key->Key.toString(), row.Key->PointTitle.toString(), row.FileValue});
    return values;
}

QString ShownValue(const TParameterKey &key, qint32 raw)
{
    return ShownText(key.PointType, key.Scale, raw);
}

QString ShownValueWithUnit(const TParameterKey &key, qint32 raw)
{
    const QString value = ShownValue(key, raw);
    // Only Decimal values get the seconds unit.
    return key.Kind == TParameterKind::Decimal ? value + QStringLiteral(" s") : value;
}

QString PointValueText(const TSmIO &point, qint32 raw)
{
    const TParameterKey *key = ParameterKeyOf(point.Title);
    // A point without a parameter key is shown as a plain integer.
    return key ? ShownValueWithUnit(*key, raw) : IntToStr(raw);
}
