#pragma once

#include <QString>

// How an operation that can fail ended: why it failed, or nothing. The
// components report their failures this way; only the port throws.
struct TOutcome
{
    QString Error;
    bool Ok() const { return Error.isEmpty(); }
    static TOutcome Failed(const QString &why) { return {why}; }
};
