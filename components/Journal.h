#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A change the controller confirmed, as the visit's story keeps it and its
// spreadsheet copy (ändringar.tsv) and `torvix-cli log` show it.
struct TChange
{
    // Local time where it happened: the offset it had then.
    QDateTime When;
    QString Port;
    QString Version;
    QString Key;
    QString Before; // as the window shows it; "okänt" when nobody knew
    QString After;
    QString Source; // the file's name, "inskrivet", "lysdiod", "återställning (...)", "avläsning"
    // How it was confirmed, where it was not by the write's own answer.
    QString Note;
    // The visit it belongs to (0: from before the store), its site and installer.
    qint64 Visit = 0;
    QString Site;
    QString Installer;
    // What the user wrote for the value sent (a file's "30" for a time the
    // controller stores as 29,95 s); empty where nobody wrote one, or no
    // send made the change.
    QString Asked;

    bool operator==(const TChange &other) const;
};

// What a reading that found a value sent adds to its change.
QString ConfirmedByReadingNote();

// A text as the store and the copies keep it: a line of its own, no tab or
// control character in it. What is compared with a kept text is made so
// first, so that the two compare equal.
QString StoredText(const QString &text);

// A change as a line of the spreadsheet copy: the seven columns the journal
// always had (local time first), then the visit, site, installer and the
// time in UTC.
QString ChangeExportLine(const TChange &change);
QString ChangeExportHeader();
// A line of an earlier version's journal as a change, its time local;
// false for the header or a line from elsewhere.
bool ParseChangeLine(const QByteArray &line, TChange &change);
