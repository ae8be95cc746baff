#pragma once

// A pass's host without a window, as a command-line tool has it, that keeps
// what the pass showed it for the test to look at.

#include "Transfer.h"
#include "Visit.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

class RecordingHost : public TTransferHost
{
public:
    void SetConnected(bool on) override { connected = on; }
    bool Connected() const override { return connected; }
    void ShowFrame(const QByteArray &frame) override { frames << frame; }
    bool Aborted() const override { return aborted; }
    bool Stopping() const override { return stopping; }

    bool connected = false;
    bool aborted = false; // set by the test to stop the pass
    bool stopping = false; // set by the test to stop it after the exchange in flight
    QList<QByteArray> frames;
};

// The same seen through a visit: what its signals said, and its questions
// of stopping answered by the test.
class RecordingVisitHost : public TVisitQuestions
{
public:
    void Watch(TVisit &visit)
    {
        QObject::connect(&visit, &TVisit::ConnectedChanged, [this](bool on) { connected = on; });
        QObject::connect(&visit, &TVisit::FrameSent, [this](const QByteArray &frame) { frames << frame; });
    }
    bool Aborted() const override { return aborted; }
    bool Stopping() const override { return stopping; }

    bool connected = false;
    bool aborted = false;
    bool stopping = false;
    QList<QByteArray> frames;
};
