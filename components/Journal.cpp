/*
 * Compares, flattens and formats journal changes. StoredText makes a text into one trimmed line.
 * ChangeExportLine writes a change as eleven tab-separated columns, and ParseChangeLine reads back
 * only the seven-column lines of the older journal.
 */
#include "Journal.h"

#include <QList>
#include <QStringList>

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

} // namespace

bool TChange::operator==(const TChange &other) const
{
    // All twelve fields take part, Note and Asked included, so two changes that differ only in how
    // they were confirmed are unequal.
    return When == other.When && Port == other.Port && Version == other.Version && Key == other.Key
           && Before == other.Before && After == other.After && Source == other.Source && Note == other.Note
           && Visit == other.Visit && Site == other.Site && Installer == other.Installer && Asked == other.Asked;
}

QString StoredText(const QString &text)
{
    QString stored = text;
    for (QChar &c : stored) {
        const QChar::Category kind = c.category();
        // Tab, CR and LF fall under Other_Control, so "a\tb\n" becomes "a b " and then "a b" after
        // trimming.
        if (kind == QChar::Other_Control || kind == QChar::Separator_Line || kind == QChar::Separator_Paragraph)
            c = u' ';
    }
    return stored.trimmed();
}

QString ConfirmedByReadingNote()
{
    return QStringLiteral("bekräftad vid avläsning");
}

QString ChangeExportHeader()
{
    return QStringLiteral("Tid\tSerieport\tVersion\tNyckel\tFöre\tEfter\tKälla\tBesök\tAnläggning\tInstallatör\tTid (UTC)");
}

QString ChangeExportLine(const TChange &change)
{
    // A note goes in parentheses after the source, e.g. "bench.Txt (bekräftad vid avläsning)". A
    // visit of 0 leaves its column empty.
    const QString source = change.Note.isEmpty() ? change.Source : QStringLiteral("%1 (%2)").arg(change.Source, change.Note);
    return QStringList{change.When.toString(TimeFormat),
                       StoredText(change.Port),
                       StoredText(change.Version),
                       StoredText(change.Key),
                       StoredText(change.Before),
                       StoredText(change.After),
                       StoredText(source),
                       change.Visit ? QString::number(change.Visit) : QString(),
                       StoredText(change.Site),
                       StoredText(change.Installer),
                       change.When.toUTC().toString(TimeFormat)}
        .join(u'\t');
}

bool ParseChangeLine(const QByteArray &line, TChange &change)
{
    QByteArray text = line;
    if (text.endsWith('\r'))
        text.chop(1);
    const QList<QByteArray> fields = text.split('\t');
    // Exactly seven fields: the current eleven-column lines are refused here.
    if (fields.size() != 7)
        return false;
    // The time is read without an offset, so it is taken as local time.
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(fields.at(0)), TimeFormat);
    if (!when.isValid())
        return false; // the header, or a line from elsewhere
    // Reset first, so Note, Visit, Site, Installer and Asked are empty or zero and nothing from
    // the caller's earlier value survives.
    change = TChange();
    change.When = when;
    change.Port = QString::fromUtf8(fields.at(1));
    change.Version = QString::fromUtf8(fields.at(2));
    change.Key = QString::fromUtf8(fields.at(3));
    change.Before = QString::fromUtf8(fields.at(4));
    change.After = QString::fromUtf8(fields.at(5));
    change.Source = QString::fromUtf8(fields.at(6));
    return true;
}

