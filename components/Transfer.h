#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class TComPort;
class TSmIO;
class TSmIOList;

// What a transfer pass needs from whoever runs it: the window supplies its
// connection LED, the frame label and the message box; a command-line tool
// supplies its own.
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
    virtual void ShowMessage(const QString &message) = 0;
    // True once the pass must stop at once, without a message (the window is closing).
    virtual bool Aborted() const { return false; }
};

enum class TTrafficDirection { Sent, Received };

// How a pass ended, when it did not end by an exception.
enum class TPassResult {
    Completed, // every frame answered
    NoContact, // a frame went unanswered; the host has shown the message
    Aborted,   // the host asked the pass to stop
};

// The one exchange with the controller: every flagged point in list order,
// one frame at a time, each answered within a second or the walk ends.
class TTransfer
{
public:
    TTransfer(TSmIOList &list, TComPort &port, TTransferHost &host);

    TPassResult TransferPoints();
    // False when a complete reply came and was decoded, true when it did not.
    bool SendMsg(QByteArray frame);

    static QString NoContactMessage();

    // How long a reply may take, counted from its request: one second.
    int ReplyTimeoutMs = 1000;

    // Sees every frame sent and, per exchange, the bytes received, as they
    // go over the line.
    std::function<void(TTrafficDirection, const QByteArray &)> OnTraffic;

private:
    void finish();

    TSmIOList &list_;
    TComPort &port_;
    TTransferHost &host_;
};

// Leaves the point's write command pending for the next pass, made from the
// value it holds now; only the latest one remains. Points without a write
// command (bits, texts) are left alone.
void QueueWrite(TSmIO &point);
