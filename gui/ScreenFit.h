#pragma once

#include <QRect>

class QWidget;

// Keeps a dialog or a tool window wholly on the screen it opens on: each
// time it is shown it is made no larger than the screen's free area (its
// tables and lists then scroll) and moved so that all of it, frame and
// buttons included, lies inside that area.
void KeepOnScreen(QWidget *window);

// Where a window whose frame would be `frame` goes on a screen whose free
// area is `available`: no larger than the area, and wholly inside it.
QRect FitInside(const QRect &frame, const QRect &available);
