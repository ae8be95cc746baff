#pragma once

#include "Transfer.h"

#include <functional>

class TComPort;
class TSmIO;
class TSmIOList;

// A controller behind a port: how its points are read, written and read
// back. The visit (Visit.h), the window, torvix-cli and the port probe all
// go through it; none of it needs a display.
class TSession
{
public:
    TSession(TSmIOList &list, TComPort &port, TTransferHost &host);

    TTransfer &Transfer() { return transfer_; }
    const TTransfer &Transfer() const { return transfer_; }
    TSmIOList &List() { return list_; }

    // Runs one pass over whatever is flagged. By default the transfer pass
    // itself; the window runs it with its commands disabled meanwhile.
    std::function<TPassResult()> RunPass;

    // Flags the points (every point when none are given) for reading and
    // runs a pass.
    TPassResult Read(const QList<TSmIO *> &points = {});

    // Writes the pending writes of these points in a pass that reads
    // nothing, then reads them back; other points keep their flags for a
    // later pass. writes gets how the first pass's writes of these points fared.
    TPassResult SendAndReadBack(const QList<TSmIO *> &points, QList<TWriteOutcome> *writes = nullptr);

    // Reads every point afresh, each change of the user's left waiting, in
    // one pass of its own (not RunPass), as a copy of the controller's values
    // needs. Anything but Read says why (nothing when the host stopped the
    // pass), and the points' read flags are then as they were. A port that
    // cannot be opened throws, as a pass does.
    struct TCopyRead
    {
        enum class TState { Read, NotRead, Stopped } State = TState::NotRead;
        QString Why;
    };
    TCopyRead ReadForCopy();

    TComPort &Port() { return port_; }

private:
    TSmIOList &list_;
    TComPort &port_;
    TTransfer transfer_;
};
