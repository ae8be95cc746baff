#pragma once

#include <QByteArray>
#include <QString>

// Writes a whole file through a temporary file in the same folder that is
// renamed over the target only once every byte is written: a failure leaves
// no half-written file and an existing one as it was. On failure, error says
// why in the system's words.
bool WriteFileSafely(const QString &path, const QByteArray &bytes, QString &error);
