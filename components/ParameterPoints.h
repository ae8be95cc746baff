#pragma once

#include "ParameterFile.h"

#include <QList>
#include <QStringList>

class TSmIO;
class TSmIOList;

// The parameter file's keys against the points of a list.

// Takes the values of an accepted parameter file into the points and leaves a
// write pending for each point the file names, and for no other: a point the
// file does not name keeps its flags. Returns the points that will be
// written, in list order.
QList<TSmIO *> ApplyParameterValues(TSmIOList &list, const QList<TParameterValue> &values);

// The values the points hold now, in key order, for saving: every key whose
// point holds a known value that a file can carry. The keys left out are
// added to leftOut.
QList<TParameterValue> HeldValues(TSmIOList &list, QStringList *leftOut = nullptr);

// The lines a saved file starts with: when, from which port, which controller.
QStringList SavedFileComments(const QString &port, const QString &version);

// How a point stands against a file, key by key.
struct TKeyComparison
{
    const TParameterKey *Key = nullptr;
    TSmIO *Point = nullptr;
    bool InFile = false;
    qint32 FileValue = 0;

    // The point holds a value read from the controller.
    bool Known() const;
    // The file names the key with a value the controller does not hold.
    bool Differs() const;
};

// The 24 keys in key order.
QList<TKeyComparison> CompareWithFile(TSmIOList &list, const QList<TParameterValue> &fileValues);

// A raw value as the window shows it: seconds for a time, else the number.
QString ShownValue(const TParameterKey &key, qint32 raw);
