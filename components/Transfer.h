#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class TComPort;
class TSmIO;
class TSmIOList;

// What a transfer pass needs from whoever runs it (the visit): where the
// line's state and each frame go, and whether to stop.
//
// While a pass waits for a reply it sleeps in the thread's event loop, so
// the host's events (the window's messages) are handled meanwhile; after
// each of them the pass looks at Connected and Aborted again. Without an
// event loop it sleeps on the port alone.
class TTransferHost
{
public:
    virtual ~TTransferHost() = default;
    virtual void SetConnected(bool on) = 0;
    virtual bool Connected() const = 0;
    virtual void ShowFrame(const QByteArray &frame) = 0;
    // True once the pass must stop at once, without a message (the window is closing).
    virtual bool Aborted() const { return false; }
    // True once the pass must stop after the exchange in flight, its reply
    // taken (Ctrl+C in a command-line tool); it then ends as Aborted does.
    virtual bool Stopping() const { return false; }
};

// Note: a line of the program's own in the traffic (what a line check
// found), UTF-8 text rather than bytes of the line.
enum class TTrafficDirection { Sent, Received, Note };

// How a pass ended, when it did not end by an exception.
enum class TPassResult {
    Completed, // every frame answered
    NoContact, // a frame went unanswered; the report says where and what came
    Aborted,   // the host asked the pass to stop, at once or after an exchange
};

// How the write of one point fared in a pass.
enum class TWriteState : quint8 {
    Taken,       // the controller's answer carried the value sent
    NotTaken,    // it carried another value: the one the controller kept
    Unconfirmed, // answered, but not with the point's value
    Unanswered,  // sent, and the pass ended waiting for the answer: it may have arrived
    NotSent,     // the pass ended before it (or the point was changed too late)
};

struct TWriteOutcome
{
    TSmIO *Point = nullptr;
    qint32 Sent = 0;
    // The controller's value before the write, where known.
    bool BeforeKnown = false;
    qint32 Before = 0;
    TWriteState State = TWriteState::NotSent;
    // The controller's value after the write: for Taken and NotTaken.
    qint32 Held = 0;
    // Where the change came from (TSmIO::ChangeSource).
    QString Source;
    // The value as the user wrote it, where written (TSmIO::ChangeAsked).
    QString Asked;
};

// How a pass ended, whichever way.
enum class TPassEnd : quint8 {
    Completed,
    NoContact,  // a frame went unanswered, or the line was lost
    Aborted,    // the host asked the pass to stop
    Error,      // an exception ended it (a reply that cannot be read, a port closed under it)
    NotOpened,  // the port could not be opened, or no port was chosen
};

// What one pass did, point by point: only what the controller confirmed
// counts as read or written.
struct TPassReport
{
    TPassEnd End = TPassEnd::Completed;
    QList<TSmIO *> Read;        // answered with the point's value
    QList<TSmIO *> ReadNoValue; // answered, but not with the point's value
    QList<TSmIO *> NotRead;     // still waiting to be read when the pass ended
    QList<TWriteOutcome> Writes; // in the order sent; the writes not sent last
    // The point whose exchange ended the pass, and what happened there in words.
    TSmIO *FailedAt = nullptr;
    QString Detail;
};

// One answer of the controller, once it is in its point.
struct TAnswer
{
    TSmIO *Point = nullptr;
    bool Write = false;
    // The answer carried the point's own code, so its value.
    bool Carried = false;
    // A write's outcome.
    const TWriteOutcome *Outcome = nullptr;
};

// The one exchange with the controller: every flagged point in list order,
// one frame at a time, each answered within a second or the walk ends.
class TTransfer
{
public:
    TTransfer(TSmIOList &list, TComPort &port, TTransferHost &host);

    TPassResult TransferPoints();
    // False when a complete reply came and was decoded, true when it did not:
    // the convention of the pass's callers is kept; the report says more.
    bool SendMsg(QByteArray frame);
    // The last pass, also when an exception ended it.
    const TPassReport &Report() const { return report_; }

    static QString NoContactMessage();

    // A point's name in messages; by default its parameter-file key.
    std::function<QString(const TSmIO &)> PointName;

    // Reads leave a change waiting to be sent in place, with the controller's
    // value noted beside it (a copy of the controller's values is being made).
    bool KeepPendingWrites = false;

    // How long a reply may take, counted from its request: one second.
    int ReplyTimeoutMs = 1000;

    // Runs before a write's frame goes out, with what is about to be sent.
    // What it throws ends the pass as an error does, the frame unsent.
    std::function<void(const TWriteOutcome &)> BeforeWrite;

    // Runs after each answer has been taken into its point, before the next
    // frame goes out. What it throws ends the pass as an error does.
    std::function<void(const TAnswer &)> OnAnswer;

    // Sees every frame sent and, per exchange, the bytes received, as they
    // go over the line.
    std::function<void(TTrafficDirection, const QByteArray &)> OnTraffic;

private:
    void finish();
    // A complete reply that carries another point's code than the frame's:
    // no answer to it (a stopped command's reply left on the line, or noise).
    bool stray(const QByteArray &replyText, char asked) const;
    void noteStray(const QByteArray &replyText, const QByteArray &frame);
    // Sends one frame of a point; false when the walk must end.
    bool serve(TSmIO &point, const QByteArray &frame, bool write);
    QString nameOf(const TSmIO &point) const;
    QString failureDetail(const TSmIO &point, bool write) const;
    void closeReport();

    TSmIOList &list_;
    TComPort &port_;
    TTransferHost &host_;
    TPassReport report_;
    // The last exchange: the bytes that came and the reply they made.
    QByteArray received_;
    QByteArray replyText_;
    bool replyComplete_ = false;
    // The code of the last stray reply of the exchange, 0 when none came.
    char strayCode_ = 0;
};

// The point's name as files and messages give it: its parameter-file key,
// or its title where it has none ("Version").
QString PointKeyName(const TSmIO &point);

// Leaves the point's write command pending for the next pass, made from the
// value it holds now; only the latest one remains. Points without a write
// command (bits, texts) are left alone.
void QueueWrite(TSmIO &point);
