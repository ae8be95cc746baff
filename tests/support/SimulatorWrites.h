#pragma once

#include "SimulatorProcess.h"

#include <QByteArray>
#include <QList>

// The write commands a controller received, in order.
inline QList<QByteArray> WritesOf(SimulatorProcess &sim)
{
    QList<QByteArray> writes;
    for (const QByteArray &frame : sim.receivedFrames())
        if (frame.startsWith(" W"))
            writes << frame;
    return writes;
}
