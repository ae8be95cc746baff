#pragma once

#include <QString>

// Ctrl+C and SIGTERM (on Windows Ctrl+C, Ctrl+Break and the console window
// closed) ask the command to stop: the exchange in flight is finished, the
// pass ends as stopped and the command ends as it always does, so that what
// the visit keeps is kept. A second request while stopping ends the program
// at once. Installed once, in the main thread, once its event loop exists.
void CatchStopSignals();

// Whether a stop has been asked for; safe to ask at any time.
bool StopRequested();

// What asked for the stop, for the message ("Ctrl+C", "SIGTERM").
QString StopCause();
