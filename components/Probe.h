#pragma once

#include <QString>

// Asks one serial port whether a Kalo40 controller is behind it: a single
// read request of the version point, answered within the usual second.
// Nothing but that request is ever sent.
struct TProbeOutcome
{
    bool Answered = false; // a well-formed reply with the version
    QString Detail;        // the version text, or why the port was skipped
};

TProbeOutcome ProbeController(const QString &device);
