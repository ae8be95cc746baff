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

#include "ParameterPoints.h"
#include "PointSet.h"
#include "Session.h"
#include "SmIOList.h"

class TComPort;

// What one command did, once every answer of it is in: only what the
// controller confirmed counts, and its latest word decides.
struct TCommandReport
{
    // A pass ran or was tried, or a copy or the journal stopped the command.
    bool Any = false;
    TPassEnd End = TPassEnd::Completed;
    // The controller answered anything at all.
    bool Answered = false;
    // The port it answered on, worth offering next time; empty for a
    // pseudo-terminal, which goes away with the program behind it.
    QString AnsweredOn;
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

// Whether a value shown is the controller's.
enum class TValueState {
    None,        // never known
    Confirmed,   // the controller's latest word
    Stale,       // read earlier; the last pass did not get to it
    Waiting,     // a change of the user's, not sent yet
    Unconfirmed, // sent, or given, without the controller confirming it
};

// What a visit asks whoever drives it: the window answers with its
// dialogs, torvix-cli with its options. Unasked, the careful answer holds.
class TVisitQuestions
{
public:
    virtual ~TVisitQuestions() = default;
    // Changes made for another controller than the one that answers now
    // (after a lost line, a cable moved, another port) are sent only when this says so.
    virtual bool SendToOtherController(const QList<TSmIO *> &waiting)
    {
        Q_UNUSED(waiting);
        return false;
    }
    // A damaged store is kept aside and a new one started only when this says so.
    virtual bool StartNewStore(const QString &why)
    {
        Q_UNUSED(why);
        return false;
    }
    // The pass must stop at once, without awaiting the reply on its way (the window is gone).
    virtual bool Aborted() const { return false; }
    // The pass must stop after the exchange in flight, its reply taken (Ctrl+C).
    virtual bool Stopping() const { return false; }
};

// Answers given by functions: for tests and the simplest drivers.
struct TVisitAnswers : TVisitQuestions
{
    std::function<bool(const QList<TSmIO *> &)> OtherController;
    std::function<bool(const QString &)> NewStore;
    std::function<bool()> Stop;
    bool SendToOtherController(const QList<TSmIO *> &waiting) override { return OtherController && OtherController(waiting); }
    bool StartNewStore(const QString &why) override { return NewStore && NewStore(why); }
    bool Stopping() const override { return Stop && Stop(); }
};

// The use cases of a visit, the same for the window and torvix-cli: read,
// copy before writing, send values and confirm them, journal each change as
// it is confirmed, and the visit's changes for the record. The front ends
// ask, show and format; this decides. It is the one road to the
// controller: it owns the points, the pass and every exchange, tells what
// happens by its signals and asks through TVisitQuestions.
class TVisit : public QObject, private TTransferHost
{
    Q_OBJECT
public:
    // A visit ends after so many hours without a command.
    static constexpr int IdleHours = 8;

    // Without questions, the careful answers. The point list and the points
    // belong to owner (the window owns them), else to the visit.
    explicit TVisit(TComPort &port, TVisitQuestions *questions = nullptr, QObject *owner = nullptr);
    ~TVisit() override;

    // The points, each once, in the point table's order; the window binds
    // its boxes and LEDs to them.
    const QList<TSmIO *> &Points() const { return points_.Points; }
    const QList<TSmBit *> &AlarmBits() const { return points_.LarmBits; }
    TSmIO *Point(const QString &title) const;
    // The point list, for the window's member that names it.
    TSmIOList &List() { return list_; }
    TComPort &Port() { return port_; }
    // The last pass, point by point, also when an exception ended it.
    const TPassReport &PassReport() const;
    bool PassRunning() const { return passDepth_ > 0; }
    // How many frames the flagged points will take.
    int Flagged() const;
    // How messages name a point; by default its parameter-file key.
    void NamePointsBy(const std::function<QString(const TSmIO &)> &name);
    // How long a reply may take (tests wait for ever).
    void SetReplyTimeout(int ms);
    // A change of the user's made to a point: its write waits for a pass.
    void QueueChange(TSmIO &point);
    // One frame on the line, its reply into its point; true when no
    // complete reply came (the window's door to the pass).
    bool SendFrame(const QByteArray &frame);

    // The controller's state, as the commands and the window show it.
    TValueState ValueState(const TSmIO &point) const;
    // The alarm mask shown is one the controller confirmed, or one changed
    // by clicks from such a mask, and no later read has put it in doubt:
    // only then may a click change a bit.
    bool AlarmMaskKnown() const;
    // The mask as confirmed, read earlier, and not by the last pass.
    bool AlarmMaskStale() const;
    // The mask waits with a file's value (not the LEDs'): where it came from.
    QString AlarmMaskFromFile() const;
    // A click on an alarm LED, taken only while the mask is known; false when refused.
    bool ClickAlarmBit(TSmBit &bit, TMouseButton button, TShiftState shift);
    // The alarms whose bit a waiting mask changes, each with whether it stops the burner now.
    QList<QPair<int, bool>> ChangedAlarms() const;
    // The source of a change clicked on the alarm LEDs.
    static QString LedSource() { return QStringLiteral("lysdiod"); }
    // The values the controller confirmed, for a file.
    TConfirmedValues ConfirmedValues() { return ::ConfirmedValues(list_); }
    QString ControllerVersion() { return ::ControllerVersion(list_); }
    // The changes that wait to be sent, in list order.
    QList<TSmIO *> PendingChanges() { return ::PendingChanges(list_); }
    // Any write waits, whatever its kind.
    bool Writing() const { return writing(); }
    // Drops every waiting change; the points that show no value then.
    QList<TSmIO *> DiscardChanges() { return ::DiscardChanges(list_); }
    QList<TKeyComparison> Compare(const QList<TParameterValue> &fileValues) { return CompareWithFile(list_, fileValues); }
    QList<TParameterValue> Differing(const QList<TParameterValue> &fileValues) { return DifferingValues(list_, fileValues); }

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
        int unwinding_;
    };

    // Runs body as one command: its report is emitted once, also when body
    // throws (once the throw is caught here; then it is thrown on, for
    // whoever shows it).
    template <class Body>
    TCommandReport AsOneCommand(Body body)
    {
        TCommand command(*this);
        try {
            body();
        } catch (...) {
            command.Finish();
            throw;
        }
        return command.Finish();
    }

    // What time it is: the journal's lines and the visit's times. Tests set it.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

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
    const TStoredVisit &State() const { return visit_; }
    // The controller a copy is of, against the one the visit reads now:
    // false for a copy of another controller (0 when the store has no
    // word of the copy: compared by its values alone).
    bool CopyIsOfThisController(const QString &copyPath, const QString &copyVersion);
    // The visit's changes for the record.
    TVisitChanges Changes();
    // What the last command ended did, also one an exception ended (it is
    // not reported by CommandEnded then: whoever catches the exception says so).
    const TCommandReport &LastReport() const { return last_; }

signals:
    void CommandEnded(const TCommandReport &report);
    // Around each pass and copy, the outermost only when they nest: the
    // window's commands wait meanwhile.
    void PassStarted();
    void PassFinished();
    // The line is in use; each frame as it goes; every byte each way.
    void ConnectedChanged(bool on);
    void FrameSent(const QByteArray &frame);
    void Traffic(TTrafficDirection direction, const QByteArray &bytes);
    // A point holds a change of the user's, its write waiting.
    void PointChanged(TSmIO *point);

private:
    friend class TConnection;
    TSession &session() { return session_; }

    // The pass's host: the line's state and frames become signals, the
    // questions of stopping go to whoever drives the visit.
    void SetConnected(bool on) override;
    bool Connected() const override { return connected_; }
    void ShowFrame(const QByteArray &frame) override;
    bool Aborted() const override { return questions_ && questions_->Aborted(); }
    bool Stopping() const override { return questions_ && questions_->Stopping(); }
    void changed(QObject *sender);
    // Runs a step with PassStarted and PassFinished around it.
    template <class Step>
    TPassResult around(Step step);

    struct TOpenCommand
    {
        TCommandReport report;
        // Each point's latest write, for the latest word.
        QList<TWriteOutcome> writes;
        // The writes the latest pass did not get to.
        QList<TWriteOutcome> unsent;
        // A pass ran or was tried: the visit has seen a command.
        bool touched = false;
        // Every point was read in this command: the controller that answers is known.
        bool readWhole = false;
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
    TCommandReport endCommand(size_t index, bool unwinding = false);
    TCommandReport finished(const TOpenCommand &command) const;
    template <class Apply>
    void forEachOpen(Apply apply)
    {
        for (TOpenCommand &command : open_)
            apply(command);
    }
    QSet<QString> changedKeys() const;

    TComPort &port_;
    TVisitQuestions *questions_;
    QObject owner_;
    TSmIOList &list_;
    TPointSet points_;
    TSession session_;
    bool connected_ = false;
    int passDepth_ = 0;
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
    TCommandReport last_;
};
