#pragma once

// A pass's host without a window, as a command-line tool has it, that keeps
// what the pass showed it for the test to look at.

#include "Transfer.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

class RecordingHost : public TTransferHost
{
public:
    void SetConnected(bool on) override { connected = on; }
    bool Connected() const override { return connected; }
    void ShowFrame(const QByteArray &frame) override { frames << frame; }
    void ShowMessage(const QString &message) override { messages << message; }
    bool Aborted() const override { return aborted; }
    bool Stopping() const override { return stopping; }

    bool connected = false;
    bool aborted = false; // set by the test to stop the pass
    bool stopping = false; // set by the test to stop it after the exchange in flight
    QList<QByteArray> frames;
    QStringList messages;
};
