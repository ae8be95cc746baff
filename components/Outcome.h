#pragma once

#include <QString>

// How a step that can fail ended (a file written, a copy kept, the store
// opened): why it failed, or nothing. The port and the conversion of a
// reply throw instead, and the store throws EStoreError inside the visit;
// a use case of the visit reports a TCommandReport (Visit.h).
struct TOutcome
{
    QString Error;
    bool Ok() const { return Error.isEmpty(); }
    static TOutcome Failed(const QString &why) { return {why}; }
};
