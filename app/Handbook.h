#pragma once

#include <QString>
#include <QStringList>

// The Swedish handbook, installed with the program and read in the
// system's web browser, without a network.

// Where the handbook may lie, in the order looked for: beside the program
// (Windows, and the zip), in the package's documentation folder (Linux),
// and in the source tree the program was built from.
QStringList HandbookCandidates();
// The first candidate that is there; empty when none is.
QString HandbookPath();
// Opens it, or says where it should be.
void OpenHandbook();
