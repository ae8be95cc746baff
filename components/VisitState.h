#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

class TSmIOList;

// A controller as Torvix last knew it: its version, and the values it
// confirmed, by parameter-file key.
struct TControllerState
{
    QString Version; // as StoredText keeps it
    QHash<QString, qint32> Values;

    bool IsEmpty() const { return Values.isEmpty(); }
    bool operator==(const TControllerState &other) const { return Version == other.Version && Values == other.Values; }
    // The same controller: the same version, and every value both know the
    // same, but for the keys in ignored (those the visit changed).
    bool SameController(const TControllerState &other, const QSet<QString> &ignored) const;
    // The points' confirmed values in a list.
    static TControllerState Of(TSmIOList &list);
};
