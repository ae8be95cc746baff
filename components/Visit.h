#pragma once

#include "Backups.h"
#include "Exceptions.h"
#include "Outcome.h"
#include "Store.h"
#include "Transfer.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <vector>

class TSession;
class TSmIO;
class TSmIOList;

// What one command did, once every answer of it is in: only what the
// controller confirmed counts, and its latest word decides.
struct TCommandReport
{
    // A pass ran or was tried, or a copy or the journal stopped the command.
    bool Any = false;
    TPassEnd End = TPassEnd::Completed;
    // The controller answered anything at all.
    bool Answered = false;
    qsizetype Read = 0; // points read with their value
    // Every point written, once, as it last fared: a write the controller
    // took but a later reading did not find counts as not taken, one it did
    // not confirm but a later reading found as taken. In the order sent;
    // the writes still waiting to be sent last.
    QList<TWriteOutcome> Writes;
    qsizetype NotRead = 0; // points still waiting to be read
    qsizetype NotSent = 0; // changes still waiting to be sent
    QString NotOpened;      // why the port did not open, where it did not
    QString ContactMessage; // no contact: the message, with what came
    QString Detail;         // no contact: what happened, in words
    // The copy made before the first write; Path empty when none was made.
    TBackup Copy;
    // Why no copy could be made or kept; then nothing was written.
    QString CopyFailure;
    // The controller was read, but its copy could not be written.
    bool CopyNotSaved = false;
    // Why the visit's story could not be kept: written changes may be missing from it.
    QString JournalFailure;
    // The spreadsheet copy of the changes could not be brought up to date
    // (a warning: the story is kept), or what the store took in from an
    // earlier version's files.
    QString ExportWarning;
    QString StoreNote;
    // Changes waiting for a controller that no longer answers were not sent
    // to the one that does.
    bool OtherController = false;
    // The changes the command added to the visit's story.
    QList<TChange> Journaled;

    qsizetype Count(TWriteState state) const;
    bool AllTaken() const;
};

// A visit's changes for its service record: the net change of each key,
// first value to last, at the time of its last change; a key whose value
// ended as it began has the note ChangedAndRestoredNote().
struct TVisitChanges
{
    QList<TChange> Changes;
    QString Error; // the store could not be read
    // No visit: the controller has not been read.
    bool NoVisit = false;
    bool Ok() const { return Error.isEmpty(); }
};

QString ChangedAndRestoredNote();

// A change the controller took that the store does not hold: nothing more is sent.
using EJournalError = EStoreError;

// The use cases of a visit, the same for the window and torvix-cli: read,
// copy before writing, send values and confirm them, journal each change as
// it is confirmed, and the visit's changes for the record. The front ends
// ask, show and format; this decides.
class TVisit : public QObject
{
    Q_OBJECT
public:
    // A visit ends after so many hours without a command.
    static constexpr int IdleHours = 8;

    explicit TVisit(TSession &session, QObject *parent = nullptr);
    ~TVisit() override;

    // Groups what passes do within its life into one command: a use case
    // called meanwhile is part of it, and CommandEnded comes once, when the
    // outermost ends.
    class TCommand
    {
    public:
        explicit TCommand(TVisit &visit);
        ~TCommand();
        TCommand(const TCommand &) = delete;
        TCommand &operator=(const TCommand &) = delete;
        // Ends the command here: what it did, the latest word deciding.
        TCommandReport Finish();

    private:
        TVisit &visit_;
        size_t index_;
        bool finished_ = false;
    };

    // What time it is: the journal's lines and the visit's times. Tests set it.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
    // Runs each pass; the window disables its commands around it.
    std::function<TPassResult(const std::function<TPassResult()> &pass)> AroundPass;
    // Changes made for another controller than the one that answers now
    // (after a lost line, or another port) are sent only when this says so;
    // without it they are not sent.
    std::function<bool(const QList<TSmIO *> &waiting)> SendToOtherController;
    // A corrupt store is kept aside and a new one started only when this
    // says so; without it nothing is sent.
    std::function<bool(const QString &why)> StartNewStore;

    // The use cases; each returns what it did.
    TCommandReport ReadAll();
    TCommandReport Read(const QList<TSmIO *> &points);
    // A pass over whatever is flagged. Before the first write to a
    // controller its values are read and kept as a copy.
    TCommandReport Transfer();
    // Reads every point and keeps a copy (when none is kept of this
    // controller yet, or force), without writing.
    TCommandReport MakeCopy(bool force = false);
    // A file's values, the keys it names and no others, sent; with readBack
    // those points are read back, and only they.
    TCommandReport SendValues(const QList<TParameterValue> &values, const QString &source, bool readBack);
    // The changes that wait (LED clicks, typed values) sent and read back.
    TCommandReport SendPending();

    // The site given before a visit's first reading (--site): a different
    // site than the kept visit's starts a new visit.
    void SetSite(const QString &site);
    // The site named for the visit at hand (the record dialog).
    void NameSite(const QString &site);
    void NameInstaller(const QString &installer);
    QString Site() const;
    bool HasVisit() const { return visit_.IsValid(); }
    // The session the visit reads and writes through (its port, its points).
    TSession &Session() const { return session_; }
    const TStoredVisit &State() const { return visit_; }
    // The controller a copy is of, against the one the visit reads now:
    // false for a copy of another controller (0 when the store has no
    // word of the copy: compared by its values alone).
    bool CopyIsOfThisController(const QString &copyPath, const QString &copyVersion);
    // The visit's changes for the record.
    TVisitChanges Changes();

signals:
    void CommandEnded(const TCommandReport &report);

private:
    struct TOpenCommand
    {
        TCommandReport report;
        // Each point's latest write, for the latest word.
        QList<TWriteOutcome> writes;
        // The writes the latest pass did not get to.
        QList<TWriteOutcome> unsent;
        // A pass ran or was tried: the visit has seen a command.
        bool touched = false;
    };

    TPassResult pass();
    TPassResult passInside();
    bool writing() const;
    bool ensureCopy();
    // What a pass did: into the open commands' reports, and what it tells of the controller.
    void passEnded(const TPassReport &report, const QString &notOpened = QString());
    void record(const TPassReport &report, const QString &notOpened);
    void learn(const TPassReport &report);
    void answered(const TAnswer &answer);
    void sending(const TWriteOutcome &write);
    void settleRead(TSmIO &point);
    void decideVisit();
    void startVisit(const TControllerState &controller);
    void loadAwaiting();
    bool ensureStore(bool writing);
    // Runs a step of the story; a store that fails stops the command.
    void journal(const TChange &change, qint64 send = 0);
    void settled(qint64 send, bool taken, const TChange *change);
    void failed(const QString &why);
    QString shown(const TSmIO &point, qint32 raw) const;
    TChange changeOf(const TSmIO &point, const QString &before, const QString &after, const QString &source) const;
    TCommandReport endCommand(size_t index);
    TCommandReport finished(const TOpenCommand &command) const;
    template <class Apply>
    void forEachOpen(Apply apply)
    {
        for (TOpenCommand &command : open_)
            apply(command);
    }
    QSet<QString> changedKeys() const;

    TSession &session_;
    TSmIOList &list_;
    TStoredVisit visit_;
    // The site given for the next reading.
    QString site_;
    // The controller as known in this run, from its confirmed values.
    TControllerState known_;
    // A copy is kept of the controller that answers, made on this port.
    bool copyValid_ = false;
    QString copyPort_;
    // The last value each key of the visit was journaled with, as shown.
    QHash<QString, QString> journaled_;
    // Writes sent but not confirmed, with their rows in the store: a reading
    // that finds the value sent confirms them.
    struct TAwaiting
    {
        TWriteOutcome write;
        qint64 send = 0;
    };
    QHash<TSmIO *, TAwaiting> awaiting_;
    // Writes whose frames are out, their answers not yet in.
    QHash<TSmIO *, TAwaiting> inFlight_;
    void await(TSmIO *point, const TAwaiting &awaiting);
    // The pass at hand reads every point: what it finds decides the visit first.
    bool fullRead_ = false;
    // Changes that waited when the line was lost or the port changed: made for that controller.
    QSet<TSmIO *> waitingSinceLoss_;
    // The visit they were made in.
    qint64 lostVisit_ = 0;
    // The points whose values the command at hand was given (SendValues).
    QSet<TSmIO *> fresh_;
    TStore store_;
    // The command at hand wrote to the store: it is synced when the command ends.
    bool wroteStory_ = false;
    std::vector<TOpenCommand> open_;
};
