#pragma once

#include <QString>

#include <functional>

class QPagedPaintDevice;
class QWidget;

// Printing where the platform's Qt can print and a printer is installed.

bool PrinterAvailable();

// Shows the print dialog; on OK paints the pages on the chosen printer.
// False on Cancel or when nothing can print.
bool PrintPages(QWidget *parent, const QString &title, const std::function<void(QPagedPaintDevice &)> &paint);
