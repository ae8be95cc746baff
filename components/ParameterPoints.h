#pragma once

#include "ParameterFile.h"

#include <QList>
#include <QStringList>

class TSmIO;
class TSmIOList;

// The parameter file's keys against the points of a list.

// Takes the values of an accepted parameter file into the points and leaves a
// write pending for each point the file names, and for no other: a point the
// file does not name keeps its flags. source says where the values came from
// (the file's name). Returns the points that will be written, in list order.
QList<TSmIO *> ApplyParameterValues(TSmIOList &list, const QList<TParameterValue> &values, const QString &source);

// The values the controller confirmed, in key order, for saving: every key
// whose point's controller value is known and can be carried by a file.
struct TConfirmedValues
{
    QList<TParameterValue> Values;
    QStringList LeftOut;     // the keys without such a value
    QStringList Unconfirmed; // the keys whose point holds a change not confirmed (the file has the controller's value)
};
TConfirmedValues ConfirmedValues(TSmIOList &list);

// The points holding a change of the user's that waits to be sent, in list order.
QList<TSmIO *> PendingChanges(TSmIOList &list);

// Drops every pending write. A point whose controller value is known shows it
// again; the points without one are returned, for the caller to show as
// never read.
QList<TSmIO *> DiscardChanges(TSmIOList &list);

// The version text the controller gave, or empty when it has not.
QString ControllerVersion(TSmIOList &list);

// The lines a saved file starts with: when, from which port, which controller.
QStringList SavedFileComments(const QString &port, const QString &version);

// How a point stands against a file, key by key.
struct TKeyComparison
{
    const TParameterKey *Key = nullptr;
    TSmIO *Point = nullptr;
    bool InFile = false;
    qint32 FileValue = 0;

    // The controller's value is known: read, or confirmed by a write's
    // answer. Rows are only made after a read that answered every point.
    bool Known() const;
    qint32 ControllerValue() const;
    // The file names the key with a value the controller is not known to hold.
    bool Differs() const;
};

// Every key, in key order.
QList<TKeyComparison> CompareWithFile(TSmIOList &list, const QList<TParameterValue> &fileValues);

// The file's values that the controller is not known to hold, in key
// order: all that a restore sends.
QList<TParameterValue> DifferingValues(TSmIOList &list, const QList<TParameterValue> &fileValues);

// A raw value as the window shows it: seconds for a time, else the number.
QString ShownValue(const TParameterKey &key, qint32 raw);
// The same as messages give it, a time followed by " s".
QString ShownValueWithUnit(const TParameterKey &key, qint32 raw);
// A raw value of a point as messages give it; a point without a key as the number.
QString PointValueText(const TSmIO &point, qint32 raw);
