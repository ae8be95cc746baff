#pragma once

#include <QString>

// Asks one serial port whether a Kalo40 controller is behind it: a single
// read request of the version point, answered within the usual second.
// Nothing but that request is ever sent.
struct TProbeOutcome
{
    bool Answered = false; // a well-formed reply with the version
    QString Detail;        // the version text, what came instead, or why the port was skipped
};

TProbeOutcome ProbeController(const QString &device);

// The same as the port chooser asks it: true when the controller answered;
// detail is its version, what came instead, or why the port was skipped.
bool ProbePort(const QString &device, QString &detail);
