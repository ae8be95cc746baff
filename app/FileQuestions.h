#pragma once

struct TParameterFileResult;

// What a chosen parameter file is for.
enum class TFileUse { Send, Compare };

// A file may name keys that Torvix does not know (a slip of the pen, a file
// for another controller): they are named, with the key each most likely
// stands for, and the user says whether the known keys are to be used
// without them. True when there are none, or the user said yes; the answer
// offered first is no.
bool AcceptUnknownKeys(const TParameterFileResult &file, TFileUse use);
