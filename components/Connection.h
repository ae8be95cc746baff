#pragma once

#include "ComPort.h"
#include "Visit.h"

#include <QObject>
#include <QString>

// A controller reached without a window: the port (which never asks for a
// device) and the visit, which owns the points and the pass. torvix-cli,
// the port probe, the tests and the benchmark each make one.
class TConnection
{
public:
    // Without questions, answers given by functions (none: the careful ones).
    explicit TConnection(const QString &device, TVisitQuestions *questions = nullptr);
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    TComPort &Port() { return port_; }
    TVisit &Visit() { return visit_; }
    TVisitAnswers &Answers() { return answers_; }
    const QList<TSmIO *> &Points() const { return visit_.Points(); }
    TSmIO *Point(const QString &title) { return visit_.Point(title); }
    // Under the visit: for the tests and the benchmark of the pass alone.
    TSmIOList &List() { return visit_.List(); }
    TSession &Session() { return visit_.session(); }

private:
    TComPort port_;
    TVisitAnswers answers_;
    TVisit visit_;
};
