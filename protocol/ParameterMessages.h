#pragma once

#include "ParameterFile.h"

#include <QString>

// What Torvix says of a parameter file, in Swedish.

// A value as a message quotes it: control characters made visible, and cut
// to at most 40 characters.
QString QuoteValue(const QString &text);

// The unknown keys one a line, each with its likely meaning.
QString UnknownKeysText(const TParameterFileResult &result);

// The message to show for a result, or an empty text when its values may be
// used (after the unknown keys, if any, have been accepted).
QString ParameterFileMessage(const TParameterFileResult &result);
