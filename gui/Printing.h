#pragma once

#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPrintDialog;
class QWidget;

// Printing where the platform's Qt can print and a printer is installed.

bool PrinterAvailable();

// Shows the print dialog; on OK paints the pages on the chosen printer.
// False on Cancel or when nothing can print.
bool PrintPages(QWidget *parent, const QString &title, const std::function<void(QPagedPaintDevice &)> &paint);

// Stands in for the print dialog, as tests answer the other dialogs: true
// prints on the dialog's printer as the hook left it. Empty: the dialog.
void SetPrintDialogHook(std::function<bool(QPrintDialog &)> hook);
