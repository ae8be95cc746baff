#pragma once

#include <QString>

// The known key that a key not in the table most likely stands for: the key
// of a point title ("T6" is Periodtid, "EETempSet" TempSet), else the one
// key within a typing slip or two ("TempSett", "LarmTmp"). Empty when there
// is none, or more than one as near ("T9").
QString NearestParameterKey(const QString &unknown);
