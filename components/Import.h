#pragma once

#include "ParameterFile.h"

#include <QList>

class TSmIO;
class TSmIOList;

// Takes the values of an accepted parameter file into the points and leaves a
// write pending for each point the file names, and for no other: a point the
// file does not name keeps its flags. Returns the points that will be
// written, in list order.
QList<TSmIO *> ApplyParameterValues(TSmIOList &list, const QList<TParameterValue> &values);
