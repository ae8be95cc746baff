/*
 * Drives read and write passes over a point list by setting each point's UpdateRequest flag before
 * a pass and, where needed, putting flags back afterwards. Read and SendAndReadBack go through
 * RunPass, which a caller may replace; ReadForCopy always calls the transfer directly and also
 * switches on KeepPendingWrites for its one pass. Restorer objects on the stack put flags back on
 * every exit, exceptions included.
 */
#include "Session.h"

#include "ComPort.h"
#include "Exceptions.h"
#include "ParameterPoints.h"
#include "SmIOList.h"

#include <QHash>

// The lambda calls transfer_ only when RunPass is invoked, by which time construction has
// finished.
TSession::TSession(TSmIOList &list, TComPort &port, TTransferHost &host)
    : RunPass([this] { return transfer_.TransferPoints(); }), list_(list), port_(port), transfer_(list, port, host)
{
}

TPassResult TSession::Read(const QList<TSmIO *> &points)
{
    {
        // Flags are set under the list's lock, which is released before the pass runs.
        TThreadList<TSmIO>::Locked items(list_.Items);
        for (TSmIO *point : *items)
            if (points.isEmpty() || points.contains(point))
                point->UpdateRequest = true;
    }
    return RunPass();
}

TPassResult TSession::SendAndReadBack(const QList<TSmIO *> &points, QList<TWriteOutcome> *writes)
{
    // Other points waiting to be read wait for a later pass: this one
    // sends, and reads only what it sent.
    QList<TSmIO *> waiting;
    {
        TThreadList<TSmIO>::Locked items(list_.Items);
        for (TSmIO *point : *items) {
            if (point->UpdateRequest && !points.contains(point))
                waiting.append(point);
            // Every flag is cleared, so the first pass reads nothing and only sends pending
            // writes.
            point->UpdateRequest = false;
        }
    }
    // Its destructor runs on every exit, throws included, and after the read-back pass, so the
    // waiting points are flagged again only for a later pass.
    struct Restore
    {
        const QList<TSmIO *> &waiting;
        ~Restore()
        {
            for (TSmIO *point : waiting)
                point->UpdateRequest = true;
        }
    } restore{waiting};

    const TPassResult result = RunPass();
    if (writes) {
        for (const TWriteOutcome &write : transfer_.Report().Writes)
            if (points.contains(write.Point))
                writes->append(write);
    }
    // A send that did not complete is not read back; the caller gets that pass's result.
    if (result != TPassResult::Completed)
        return result;
    for (TSmIO *point : points)
        point->UpdateRequest = true;
    return RunPass();
}

TSession::TCopyRead TSession::ReadForCopy()
{
    QList<TSmIO *> points;
    QHash<TSmIO *, bool> flags;
    {
        TThreadList<TSmIO>::Locked items(list_.Items);
        points = *items;
    }
    for (TSmIO *point : points) {
        flags.insert(point, point->UpdateRequest);
        point->UpdateRequest = true;
    }
    // Whatever ends the read, the flags it did not answer are as they were,
    // and later passes drop changes on a read again.
    struct Restore
    {
        TSession &session;
        const QList<TSmIO *> &points;
        const QHash<TSmIO *, bool> &flags;
        bool keep = false;
        ~Restore()
        {
            session.transfer_.KeepPendingWrites = false;
            if (keep)
                return;
            for (TSmIO *point : points)
                point->UpdateRequest = flags.value(point);
        }
    } restore{*this, points, flags};
    transfer_.KeepPendingWrites = true;

    using TState = TCopyRead::TState;
    TPassResult result = TPassResult::Completed;
    try {
        result = transfer_.TransferPoints();
    } catch (const ESerialError &) {
        throw;
    } catch (const Exception &error) {
        return {TState::NotRead, error.Message()};
    }
    const TPassReport &report = transfer_.Report();
    if (result == TPassResult::Aborted)
        return {TState::Stopped, QString()};
    if (result != TPassResult::Completed)
        return {TState::NotRead, TTransfer::NoContactMessage() + QStringLiteral("\n\n") + report.Detail};
    QStringList missing;
    // The read counts only when every parameter key's point was answered; with two keys
    // unanswered, Why names both, joined by ", ".
    for (const TParameterKey &key : ParameterKeys()) {
        TSmIO *point = list_.Find(key.PointTitle.toString());
        if (!report.Read.contains(point))
            missing << key.Key.toString();
    }
    if (!missing.isEmpty())
        return {TState::NotRead,
                QStringLiteral("Styrsystemet svarade utan värde för %1.").arg(missing.join(QStringLiteral(", ")))};
    // Only a full read keeps the flags the pass left, so its answers stand.
    restore.keep = true;
    return {TState::Read, QString()};
}
