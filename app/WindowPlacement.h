#pragma once

#include <QRect>

class QScrollArea;
class QWidget;

// Where a window goes whose frame would be `frame` on a screen whose free
// area is `available`: where it is when the whole frame fits, otherwise moved,
// and on a screen smaller than the frame also shrunk, so that it lies wholly
// inside the free area. A window made lower grows by scrollBarExtent in
// width where the screen has room, for the scroll bar its content then gets.
QRect FitWindow(const QRect &frame, const QRect &available, int scrollBarExtent = 0);

// Keeps a bar as wide as the widget it lies in, as a bar along the top is.
void SpanParentWidth(QWidget *bar);

// Scrolls whatever control takes the focus wholly into view (the scroll
// area by itself shows only a box's text cursor).
void ShowFocusedWhole(QScrollArea *area);
