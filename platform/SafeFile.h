#pragma once

#include <QByteArray>
#include <QString>

// Writes a whole file through a temporary file in the same folder that is
// renamed over the target only once every byte is written: a failure leaves
// no half-written file and an existing one as it was. On failure, error says
// why in the system's words.
bool WriteFileSafely(const QString &path, const QByteArray &bytes, QString &error);

// Gives a finished file (a temporary one of the caller's, in the same
// folder) the name path, but only where no file has that name yet: no other
// program can take the name meanwhile, and nothing is replaced. False with
// taken set when the name is in use; false with error for anything else.
bool PublishNewFile(const QString &temporary, const QString &path, bool &taken, QString &error);

// Why the path is no place for a regular file of the program's own (a link,
// a folder, a device), or an empty text when it holds such a file or nothing.
QString NotARegularFile(const QString &path);

// Removes what a program stopped in the middle of writing left in a folder:
// files whose names start with prefix and that nobody has written to for a
// while (a program at work writes them within moments).
void RemoveLeftovers(const QString &folder, const QString &prefix);
