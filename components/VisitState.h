#pragma once

#include "Outcome.h"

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

// A visit: one controller at one site, from the first time Torvix reads it
// for as long as the same controller answers, with no more than
// TVisit::IdleHours between commands. Kept in the data folder, so that runs
// of torvix-cli and of the window in turn belong to one visit.
struct TVisitState
{
    QDateTime Start;
    QDateTime Last; // the end of its latest command
    QString Site;
    QString Port;
    // The journal's size when the visit began: the visit's lines come after.
    qint64 JournalStart = 0;
    TControllerState Controller;

    bool IsValid() const { return Start.isValid(); }
    // The same visit in every part but the time of its latest command.
    bool SameApartFromLast(const TVisitState &other) const;
    static QString Path();
    // The visit kept, or an invalid one where none is kept or it cannot be read.
    static TVisitState Load();
    TOutcome Save() const;
};
