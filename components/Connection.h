#pragma once

#include "ComPort.h"
#include "PointSet.h"
#include "Session.h"
#include "SmIOList.h"
#include "Transfer.h"
#include "Visit.h"

#include <QObject>
#include <QString>

// A host that shows nothing: the connection flag kept, frames and messages
// left to whoever reads the pass's report.
class TQuietHost : public TTransferHost
{
public:
    void SetConnected(bool on) override { connected_ = on; }
    bool Connected() const override { return connected_; }
    void ShowFrame(const QByteArray &) override {}
    void ShowMessage(const QString &) override {}

private:
    bool connected_ = false;
};

// A controller reached without a window: the points in a list of their
// own, the port (which never asks for a device), the session and the visit.
// torvix-cli, the port probe, the tests and the benchmark each make one.
// Nothing is flagged for reading until a command asks.
class TConnection
{
public:
    // Without a host, one that shows nothing.
    explicit TConnection(const QString &device, TTransferHost *host = nullptr);
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    TSmIOList &List() { return list_; }
    TComPort &Port() { return port_; }
    TSession &Session() { return session_; }
    TVisit &Visit() { return visit_; }
    const QList<TSmIO *> &Points() const { return points_.Points; }
    TSmIO *Point(const QString &title) { return list_.Find(title); }

private:
    QObject owner_;
    TSmIOList list_{&owner_};
    TPointSet points_;
    TComPort port_;
    TQuietHost quiet_;
    TSession session_;
    TVisit visit_;
};
