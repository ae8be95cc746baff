#pragma once

#include <QByteArray>

// The standard streams of a command-line program.

// True when standard error goes to a terminal, where progress may be shown.
bool StandardErrorIsTerminal();

// Writes bytes to standard output exactly as they are (no line-end
// translation), and flushes.
bool WriteStandardOutput(const QByteArray &bytes);
