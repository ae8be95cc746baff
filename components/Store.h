#pragma once

#include "Exceptions.h"
#include "Journal.h"
#include "Sqlite.h"
#include "Outcome.h"
#include "VisitState.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>


// The visit's story could not be kept or read: why, in Swedish, with the
// place and what to do. Nothing more is sent once it is thrown.
class EStoreError : public Exception
{
public:
    using Exception::Exception;
};

// A visit as the store keeps it: one controller at one site.
struct TStoredVisit
{
    qint64 Id = 0;
    qint64 ControllerId = 0;
    // The controller as last known: its version and confirmed values.
    TControllerState Controller;
    QString Site;
    QString Installer;
    QString Port;
    QDateTime Start; // UTC
    QDateTime Last;  // UTC: the end of its latest command

    bool IsValid() const { return Id != 0; }
};

// A write sent and waiting for the controller's word on it.
struct TStoredSend
{
    qint64 Id = 0;
    qint64 VisitId = 0;
    QString Key;
    qint32 Sent = 0;
    bool BeforeKnown = false;
    qint32 Before = 0;
    QString Source;
    QString Asked; // what the user wrote for the value, where written
};

// The story of every visit in one SQLite database in the data folder: the
// controllers, the sites, the visits, each write sent (committed before its
// frame goes out) and each change the controller confirmed, and which
// controller each copy is of. Shared by the window and any number of
// torvix-cli at once. What fails throws EStoreError.
class TStore
{
public:
    TStore();
    ~TStore();
    TStore(const TStore &) = delete;
    TStore &operator=(const TStore &) = delete;

    static QString Path();
    // Where the spreadsheet copy of the changes goes.
    static QString ExportPath();

    // Opens the store, making it and taking in an earlier version's journal
    // once. A corrupt database is left as it is: Corrupt() says so, and only
    // StartAnew replaces it.
    TOutcome Open();
    bool IsOpen() const;
    bool Corrupt() const { return corrupt_; }
    // Keeps the corrupt database aside under a name of its own and starts an
    // empty one; says where the old one went.
    TOutcome StartAnew(QString *keptAs = nullptr);
    // What the first start took in from an earlier version's files, in
    // words; empty when nothing was.
    QString ImportNote() const { return importNote_; }

    // The visits whose latest command was at most idleHours before now, or
    // after it (a clock set back), newest first.
    QList<TStoredVisit> OpenVisits(const QDateTime &now, int idleHours);
    TStoredVisit StartVisit(const TControllerState &controller, const QString &site, const QString &port,
                            const QDateTime &now);
    // The visit's command ended: its controller as now known, on the disk
    // (synced) when durable.
    void EndCommand(const TStoredVisit &visit, const QDateTime &now, bool durable);
    void NameSite(qint64 visit, const QString &site);
    void NameInstaller(qint64 visit, const QString &installer);
    // The keys the visit changed or sent and still waits for.
    QSet<QString> ChangedKeys(qint64 visit);
    // The value each key was last journaled with in the visit, as shown.
    QHash<QString, QString> LastJournaled(qint64 visit);

    // Committed before the frame goes out.
    // asked: the value as the user wrote it, where written.
    qint64 AddSend(qint64 visit, const QString &key, qint32 sent, bool beforeKnown, qint32 before, const QString &source,
                   const QString &asked = QString());
    // Its answer or a reading settled it; change is what it made (none when not taken).
    void SettleSend(qint64 send, bool taken, const TChange *change, qint64 visit);
    // Every write to the controller still waiting for its word, oldest first.
    QList<TStoredSend> Awaiting(qint64 controller);
    void AddChange(const TChange &change, qint64 visit);

    // The visit's changes in the order the controller confirmed them.
    QList<TChange> Changes(qint64 visit);
    // Every change from a moment on (all when from is invalid), in the order confirmed.
    void ForEachChange(const QDateTime &from, const std::function<void(const TChange &)> &visit);

    void AddCopy(const QString &path, qint64 controller, qint64 visit, const QDateTime &made);
    // The controller a copy is of; 0 for a copy the store has no word of.
    qint64 CopyController(const QString &path);

    // Brings the spreadsheet copy up to date; a failure names the file.
    TOutcome Export();
    // Every change, as the spreadsheet copy has them, to a file of the user's choosing.
    TOutcome ExportTo(const QString &path);

    // A failure of the store in words: what it means here and what to do.
    static QString Explain(const ESqlError &error);

private:
    void prepare();
    void createSchema();
    void importEarlier();
    void takeVisitIn(const QString &visit);
    void commitTakenIn(TSqlite::TTransaction &transaction, const QStringList &renamed, int taken,
                       const QStringList &unread, const QString &folder);
    void checkStillThere();
    TChange changeOf(const TSqlStatement &row) const;
    // The export's lines of the changes after a row; afterId < 0: the whole file.
    QByteArray exportBytes(qint64 afterId);
    qint64 siteId(const QString &site);
    qint64 insertController(const TControllerState &controller, const QDateTime &seen);
    // The visit's row; its id is the connection's last.
    void insertVisit(qint64 controller, const QString &site, const QString &port, const QHash<QString, qint32> &values,
                     const QDateTime &start, const QDateTime &last);
    template <class Body>
    auto guarded(Body body) -> decltype(body());

    // A statement prepared once per connection, ready to run again.
    TSqlStatement &statement(const char *sql);

    std::unique_ptr<TSqlite> db_;
    std::map<const char *, std::unique_ptr<TSqlStatement>> prepared_;
    bool corrupt_ = false;
    QString importNote_;
    QByteArray fileId_;
};

// Every change in the store, in the order confirmed, or why it cannot be read.
struct TChangesRead
{
    QList<TChange> Changes;
    QString Error;
    bool Ok() const { return Error.isEmpty(); }
};
TChangesRead ReadChanges();
