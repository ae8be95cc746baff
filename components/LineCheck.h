#pragma once

#include "ComPort.h"
#include "Exceptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// When there is no contact with the controller: a few read requests on the
// port, and which cause fits what came back. Only read requests are ever
// sent. Needs no display and no event loop; the window runs it in a thread
// of its own.

// What the check found; the one that fits the evidence.
enum class TLineFinding : quint8 {
    Answers,      // the controller answers well
    NoReply,      // nothing comes back at all
    Echo,         // what was sent comes back as it was sent
    ForeignBytes, // bytes come, but never a frame of the controller's
    MarginalLine, // frames come, but some are cut, late or noisy
    PortMissing,  // the port does not exist
    PortBusy,     // another program holds it
    PortDenied,   // the user may not open it
    PortFailed,   // it cannot be opened for another reason
};

// One read request and what came back in its time.
struct TLineExchange
{
    enum class TOutcome : quint8 {
        Whole,   // its answer came whole within the second
        Late,    // its answer came whole, after the second
        Cut,     // an answer came, cut short or garbled
        Foreign, // bytes came, none of them an answer of the controller's
        Nothing, // nothing came (but an echo, where there was one)
    };
    QByteArray Sent;
    QDateTime SentAt;
    // Every byte that came from this request to the next one (or the end).
    QByteArray Received;
    // The request itself came back among them.
    bool Echoed = false;
    TOutcome Outcome = TOutcome::Nothing;
    // Milliseconds from the request to its answer's end, and to the first
    // byte that came; -1: none.
    double AnswerMs = -1;
    double FirstByteMs = -1;
};

struct TLineCheck
{
    QString Port;
    QDateTime StartedAt;
    TLineFinding Finding = TLineFinding::NoReply;
    // What was found, in one sentence; what it rests on; what to do.
    QString Summary;
    QStringList Evidence;
    QStringList Advice;

    QList<TLineExchange> Exchanges;
    // Bytes that came before anything was sent.
    QByteArray Unprompted;
    int AnsweredWhole = 0;
    // Of those, the answers that took more than half their second: they
    // come through, but little more delay would lose them.
    int Slow = 0;
    int Late = 0;
    int Cut = 0;
    int Echoed = 0;
    // Bytes outside the controller's frames and the echoes, and the first
    // of them.
    qint64 StrayBytes = 0;
    QByteArray Stray;
    // Answer times (ms) of the answers that came whole, late ones included; -1: none.
    double FastestMs = -1;
    double SlowestMs = -1;
    // The controller's version, where it answered with it.
    QString Version;
    bool ModemLinesKnown = false;
    TModemLines ModemLines;
    // The line went down during the check (the adapter pulled, a hang-up).
    bool LineLost = false;
    // The serial ports present besides this one.
    QStringList OtherPorts;
    // PortDenied: the group whose members may open the port, where known.
    QString Group;
    // PortFailed: the system's own words.
    QString SystemText;
    qint64 ElapsedMs = 0;
};

struct TLineCheckSettings
{
    // How long an answer may take, as in a transfer pass.
    int ReplyTimeoutMs = 1000;
    // No request is sent after this much time: the check ends at most a
    // reply's time later.
    int BudgetMs = 3000;
    // How long to listen before the first request, for a device that talks
    // by itself.
    int ListenMs = 100;
    // Whose advice: the window offers a search of the other ports itself,
    // torvix-cli names its command for it.
    TAdviceFor Reader = TAdviceFor::Window;
};

// Checks the line on the device. Never throws; a port that cannot be
// opened is a finding like the others.
TLineCheck CheckLine(const QString &device, const TLineCheckSettings &settings = {});

// The words of a check: its summary, its evidence and its advice, made from
// its finding and figures.
void DescribeLineCheck(TLineCheck &check, TAdviceFor reader = TAdviceFor::Window);
// The finding's name in the check's JSON ("no-reply", "echo" ...).
QString LineFindingKey(TLineFinding finding);
// The check as text: the summary, then what was seen and what to do.
QStringList LineCheckText(const TLineCheck &check);
// The check for scripts, in a form that stays: "finding", "summary",
// "evidence" and "advice", then the figures and the exchanges.
QJsonObject LineCheckJson(const TLineCheck &check);
