#pragma once

#include "Journal.h"
#include "Outcome.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class TSmIOList;

// A dated record of how a burner is set, for the home owner after a visit:
// A4, black on white, the values as read from the controller. A value not
// read from the controller is never printed as a number.
struct TServiceRecord
{
    QString Installer;
    QString Site;
    QString Notes;
    QString Port;
    QDateTime When;
    // What the visit changed in the controller: each key's net change.
    QList<TChange> Changes;
    // Why the visit's story could not be read; the record then says so
    // instead of listing changes.
    QString ChangesError;
    // No visit: the controller was not read, so nobody knows what changed.
    bool NoVisit = false;

    // One thing the record says, in the order it says it.
    struct Item
    {
        enum Kind { Title, Meta, Heading, Row, Text };
        Kind kind;
        QString label;
        QString value;
        QString unit;
    };
    QList<Item> Items(TSmIOList &list) const;

    // The record's lines as text, in the order printed; what a reader of
    // the paper sees, for checking.
    QStringList Lines(TSmIOList &list) const;

    // Draws the record on a paged device (a PDF writer or a printer).
    void Paint(QPagedPaintDevice &device, TSmIOList &list) const;

    // Writes the record as a PDF file.
    TOutcome WritePdf(const QString &path, TSmIOList &list) const;

    static QString NotRead() { return QStringLiteral("ej läst"); }
};
