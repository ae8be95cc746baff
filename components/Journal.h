#pragma once

#include "Outcome.h"
#include "SafeFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QFile;

// The journal of every change a controller confirmed, in the user's data
// folder, shared by the window and torvix-cli: one tab-separated line per
// change, added as the change is confirmed and never rewritten.

// One change the controller confirmed.
struct TChange
{
    QDateTime When;
    QString Port;
    QString Version;
    QString Key;
    QString Before; // as the window shows it; "okänt" when nobody knew
    QString After;
    QString Source; // the file's name, "inskrivet", "lysdiod", "återställning (...)", "avläsning"

    bool operator==(const TChange &other) const;
};

// A text as the journal and the copies keep it: a line of its own, no tab
// or control character in it. What is compared with a kept text is made so
// first, so that the two compare equal.
QString StoredText(const QString &text);

QString ChangeJournalPath();
// A change as a line of the journal (its fields made StoredText), and the
// journal's header.
QString ChangeLine(const TChange &change);
QString ChangeJournalHeader();
// A line of the journal as a change; false for the header or a line from elsewhere.
bool ParseChangeLine(const QByteArray &line, TChange &change);

// Adds changes to the journal for one command: opened once (made, with its
// header, when there is none yet), each line in the file before Append
// returns, and on the disk by Close.
class TJournal
{
public:
    TJournal() = default;
    ~TJournal();
    TJournal(const TJournal &) = delete;
    TJournal &operator=(const TJournal &) = delete;

    // A failure says why: the path and the system's words.
    TOutcome Open();
    bool IsOpen() const { return file_.IsOpen(); }
    TOutcome Append(const TChange &change);
    // Syncs and closes; fails when the lines may not be on the disk.
    TOutcome Close();

    // The journal's size now: where the next line goes. 0 when there is none.
    static qint64 Size();

private:
    QString failure(const QString &why) const;

    TAppendFile file_;
    bool lineEndOwed_ = false;
    bool written_ = false;
};

// The journal read from a place on: the changes in the order written, or why
// it cannot be read. A journal that does not exist holds no changes.
struct TJournalRead
{
    QList<TChange> Changes;
    QString Error;
    bool Ok() const { return Error.isEmpty(); }
};

// Reads lines of the journal without taking all of it into memory: from
// the first change of a day on (found by halving, as the journal is written
// in time order), or from a place in it.
class TJournalReader
{
public:
    TJournalReader();
    ~TJournalReader();
    TJournalReader(const TJournalReader &) = delete;
    TJournalReader &operator=(const TJournalReader &) = delete;

    // A journal that does not exist opens empty.
    TOutcome Open();
    qint64 Size() const { return size_; }
    // The place of the first change made on that day or later.
    qint64 FindDay(const QDate &day) const;
    // Every change from a place (a line's start) to the end, in order;
    // stops when visit returns false.
    void ForEach(qint64 from, const std::function<bool(const TChange &)> &visit) const;

private:
    qint64 lineStartFrom(qint64 at) const;
    qint64 lineEnd(qint64 start) const;

    std::unique_ptr<QFile> file_;
    QByteArray owned_; // where the file cannot be mapped
    const char *data_ = nullptr;
    qint64 size_ = 0;
    qint64 first_ = 0; // after the byte-order mark
};

// The whole journal, and the part from a place on.
TJournalRead ReadChanges(qint64 from = 0);
