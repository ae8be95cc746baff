#pragma once

// Every exit code of torvix-cli, in one place: the handbook lists them, and
// its test holds the list to these.

#include "LineCheck.h"

#include <array>

enum ExitCode { Success = 0, Refused = 1, NoContact = 2, PortFailed = 3, Differences = 4, NotKept = 5, Stopped = 130 };

inline constexpr std::array<ExitCode, 7> ExitCodes{Success, Refused, NoContact, PortFailed, Differences, NotKept, Stopped};

// diagnose: one code per finding; 1 stays the code of bad arguments, as for
// every command.
constexpr int DiagnoseExitCode(TLineFinding finding)
{
    switch (finding) {
    case TLineFinding::Answers:
        return 0;
    case TLineFinding::NoReply:
        return 2;
    case TLineFinding::PortMissing:
        return 3;
    case TLineFinding::PortBusy:
        return 4;
    case TLineFinding::PortDenied:
        return 5;
    case TLineFinding::PortFailed:
        return 6;
    case TLineFinding::Echo:
        return 7;
    case TLineFinding::ForeignBytes:
        return 8;
    case TLineFinding::MarginalLine:
        return 9;
    }
    return 1;
}

inline constexpr std::array<TLineFinding, 9> LineFindings{
    TLineFinding::Answers,     TLineFinding::NoReply,   TLineFinding::Echo,
    TLineFinding::ForeignBytes, TLineFinding::MarginalLine, TLineFinding::PortMissing,
    TLineFinding::PortBusy,    TLineFinding::PortDenied, TLineFinding::PortFailed};
