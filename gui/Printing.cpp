/*
 * Prints through Qt's print dialog when built with printing support; without it every call reports
 * that nothing can print. The dialog can be replaced by a hook, which then decides whether the
 * pages are painted.
 */
#include "Printing.h"

#ifdef TORVIX_PRINTING
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#endif

namespace {

std::function<bool(QPrintDialog &)> g_dialogHook;

} // namespace

bool PrinterAvailable()
{
#ifdef TORVIX_PRINTING
    return !QPrinterInfo::availablePrinterNames().isEmpty();
#else
    return false;
#endif
}

bool PrintPages(QWidget *parent, const QString &title, const std::function<void(QPagedPaintDevice &)> &paint,
                TPrintedOn *printedOn)
{
#ifdef TORVIX_PRINTING
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(title);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    // The hook answers instead of the dialog, and may change the printer's settings before it
    // does.
    const bool chosen = g_dialogHook ? g_dialogHook(dialog) : dialog.exec() == QDialog::Accepted;
    if (!chosen)
        return false;
    // Painted only after a choice, on an A4 page at high resolution.
    paint(printer);
    if (printedOn) {
        printedOn->Printer = printer.printerName();
        printedOn->File = printer.outputFileName();
        // Read after painting, so that an error during painting shows here.
        printedOn->Failed = printer.printerState() == QPrinter::Error;
    }
    return true;
#else
    Q_UNUSED(parent)
    Q_UNUSED(title)
    Q_UNUSED(paint)
    Q_UNUSED(printedOn)
    return false;
#endif
}

void SetPrintDialogHook(std::function<bool(QPrintDialog &)> hook)
{
    g_dialogHook = std::move(hook);
}
