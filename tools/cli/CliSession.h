#pragma once

// What every command of torvix-cli stands on: its exit codes, its one-line
// messages, and the controller behind a port with the visit's use cases.

#include "Connection.h"
#include "ExitCodes.h"
#include "Transfer.h"
#include "Visit.h"

#include <QFile>
#include <QString>

#include <functional>
#include <memory>

// Ends the command with a code and one line on standard error, and a line
// more with a hint where there is one.
struct Failure
{
    Failure(ExitCode c, const QString &m, const QString &h = QString()) : code(c), message(m), hint(h) {}
    ExitCode code;
    QString message;
    QString hint;
};

// One line, whatever the message's own layout. A line that ends without a
// stop of its own (a file's path, a value) stays apart from what follows.
QString OneLine(const QString &message);
void PrintError(const QString &message);
void PrintLine(const QString &line);

// What the visit asks torvix-cli while it runs, and the progress shown on
// a terminal as each frame goes.
class CliHost : public TVisitQuestions
{
public:
    CliHost();
    void ShowFrame(const QByteArray &frame);
    // Ctrl+C or SIGTERM: the pass ends after the exchange in flight.
    bool Stopping() const override;
    // --new-store: a damaged store is kept aside and a new one started.
    bool StartNewStore(const QString &) override { return NewStore; }
    bool NewStore = false;

    void StartPass(const QString &verb, int frames);
    void EndPass();

private:
    bool progress_;
    QString verb_;
    int total_ = 0;
    int sent_ = 0;
};

// The controller behind one port, and the visit's use cases run as
// commands: a port that cannot be opened, a copy or a journal that cannot be
// kept each end the command with a code of its own.
class CliSession
{
public:
    // With a trace file, every frame sent and received is written to it.
    CliSession(const QString &device, const QString &tracePath);

    TVisit &Visit() { return controller_.Visit(); }
    // --new-store given.
    void StartNewStore() { host_.NewStore = true; }
    QString Device() { return controller_.Port().ComName(); }

    // One use case of the visit; what it did, however it ended. A reply that
    // cannot be read ends it as the report's End says; the journal's
    // failure is the caller's to report once it has said what was done.
    TCommandReport Run(const QString &verb, const std::function<TCommandReport()> &command);

    // Holds the runs made meanwhile in one command of the visit: a write that
    // follows its own reading reads the controller no second time. The
    // warnings of the whole are printed at its end.
    class Whole
    {
    public:
        explicit Whole(CliSession &session) : session_(session), command_(session.Visit()) {}
        Whole(const Whole &) = delete;
        Whole &operator=(const Whole &) = delete;
        // Ends it: its warnings printed, and a story that could not be
        // kept at its end (the store's last sync) ends the command with
        // its own code. Left unended, an exception is on its way, and the
        // command ends by itself without a report: the exception says what
        // went wrong.
        void End();

    private:
        CliSession &session_;
        TVisit::TCommand command_;
    };

    // Reads every point; a read that did not end well ends the command.
    void ReadAll();

    // A journal, a copy or a visit that could not be kept ends the command.
    static void Check(const TCommandReport &report);

    // Why a command ended early, naming the point and what came.
    QString failureText(const TCommandReport &report);
    // Where that cause is the line (no answer, a reply cut short or
    // unreadable): how to find out more. Empty otherwise.
    QString LineHint(const TCommandReport &report);

    // A stop signal cut a pass short.
    bool WasStopped() const { return stopped_; }
    // What was done before a stop, in one line.
    QString StoppedText(bool writing);

private:
    // Opened before the command so that a port that cannot be opened has
    // its own exit code; the progress counts the frames flagged.
    void open(const QString &verb);
    void warn(const TCommandReport &report);

    CliHost host_;
    TConnection controller_;
    std::unique_ptr<QFile> trace_;
    QString error_;
    TCommandReport last_;
    bool stopped_ = false;
};
