#pragma once

#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPrintDialog;
class QWidget;

// Printing where the platform's Qt can print and a printer is installed.

bool PrinterAvailable();

// Where printed pages went: the printer, or the file the dialog chose
// instead; Failed when the printer could not take them.
struct TPrintedOn
{
    QString Printer;
    QString File;
    bool Failed = false;
};

// Shows the print dialog; on OK paints the pages on the chosen printer.
// False on Cancel or when nothing can print.
bool PrintPages(QWidget *parent, const QString &title, const std::function<void(QPagedPaintDevice &)> &paint,
                TPrintedOn *printedOn = nullptr);

// Stands in for the print dialog, as tests answer the other dialogs: true
// prints on the dialog's printer as the hook left it. Empty: the dialog.
void SetPrintDialogHook(std::function<bool(QPrintDialog &)> hook);
