#pragma once

#include "PointTable.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>

// The keys of a parameter file, as the point table gives them.

enum class TParameterKind : quint8 {
    Decimal, // a time in seconds
    Integer,
};

// A key of the file.
struct TParameterKey {
    QStringView Key;        // as written in the file
    TParameterKind Kind;
    QStringView PointTitle; // the point that takes the value
    IOType PointType;       // decides the range a value must be in
    double Scale;           // seconds per raw unit of the point
};

extern const QString ParameterSection;

// Every key, in the order they are read.
const std::array<TParameterKey, KeyCount> &ParameterKeys();

// The key that feeds a point, or none ("Version" has none).
const TParameterKey *ParameterKeyOf(const QString &pointTitle);

// What the window calls a key's point ("Önskad Temp" for TempSet).
QString KeyLabel(const TParameterKey &key);
