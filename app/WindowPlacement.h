#pragma once

#include <QRect>

// Where a window goes whose frame would be `frame` on a screen whose free
// area is `available`: where it is when the whole frame fits, otherwise moved,
// and on a screen smaller than the frame also shrunk, so that it lies wholly
// inside the free area.
QRect FitWindow(const QRect &frame, const QRect &available);
