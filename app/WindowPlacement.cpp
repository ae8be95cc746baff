#include "WindowPlacement.h"

#include <QtGlobal>

QRect FitWindow(const QRect &frame, const QRect &available)
{
    if (available.isEmpty())
        return frame;
    const QSize size = frame.size().boundedTo(available.size());
    const int x = qBound(available.left(), frame.left(), available.left() + available.width() - size.width());
    const int y = qBound(available.top(), frame.top(), available.top() + available.height() - size.height());
    return QRect(QPoint(x, y), size);
}
