#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// The standard streams of a command-line program.

// True when standard error goes to a terminal, where progress may be shown.
bool StandardErrorIsTerminal();

// Writes bytes to standard output exactly as they are (no line-end
// translation), and flushes.
bool WriteStandardOutput(const QByteArray &bytes);

// Writes text for the reader of a standard stream, in the encoding that
// stream shows it: a console gets it as it is, with its control sequences
// (a carriage return, erasing a line) understood; a file or pipe gets UTF-8.
void WriteText(std::FILE *stream, const QString &text);

// Keeps Qt's own notes (a missing XDG_RUNTIME_DIR, a font looked for) off
// standard error: the user reads only the program's own words. A fatal
// error still shows. TORVIX_QT_MESSAGES=1 lets them all through again.
void QuietQtMessages();

// The platform a command-line program's GUI application (one that draws,
// with fonts, but opens no window) is given so that it needs no display:
// "offscreen" where the system's own would look for one; null on Windows,
// whose own needs none and has the system's fonts.
const char *HeadlessPlatform();
