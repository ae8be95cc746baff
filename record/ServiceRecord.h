#pragma once

#include "Journal.h"
#include "Outcome.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class QPagedPaintDevice;
class TSmIOList;
class TVisit;

// What the one who makes a record names besides the controller's values.
struct TRecordNames
{
    QString Installer;
    // The site named now; none: the visit's own (torvix-cli names its site
    // before the reading).
    std::optional<QString> Site;
    QString Notes;
};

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
    // What the record says of these values, with its fields above.
    QList<Item> Items(TSmIOList &list) const;
    // What it says, made once: drawn, printed and checked from this.
    QList<Item> Content;

    // The record of the visit at hand, the one the window and torvix-cli
    // show: names the visit's site (where given) and installer, then says
    // what the controller confirmed and what the visit changed.
    static TServiceRecord OfVisit(TVisit &visit, const TRecordNames &names);

    // The content's lines as text, in the order printed; what a reader of
    // the paper sees, for checking.
    QStringList Lines() const;

    // Draws the content on a paged device (a PDF writer or a printer).
    void Paint(QPagedPaintDevice &device) const;

    // Writes the content as a PDF file.
    TOutcome WritePdf(const QString &path) const;

    static QString NotRead() { return QStringLiteral("ej läst"); }
    // A name as the record, the dialog and the store keep it: one line,
    // blanks made one.
    static QString OneLineName(const QString &name);
};
