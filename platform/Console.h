#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// The standard streams of a command-line program.

// True when standard error goes to a terminal, where progress may be shown.
bool StandardErrorIsTerminal();

// What the bytes of a file hold as text.
enum class TTextEncoding { Utf8, Windows1252 };

// Writes a file's bytes to standard output, and flushes: into a file or a
// pipe exactly as they are (no line-end translation); on a console or a
// terminal as the text they hold, which it shows in its own encoding.
bool WriteStandardOutput(const QByteArray &bytes, TTextEncoding encoding);

// Writes text for the reader of a standard stream, in the encoding that
// stream shows it: a console gets it as it is, with its control sequences
// (a carriage return, erasing the rest of the line with ESC [ K) understood,
// also where the console takes no escape sequences; a file or pipe gets UTF-8.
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
