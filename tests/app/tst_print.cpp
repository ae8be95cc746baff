// The service record printed from the window's "Skriv ut" on a real
// printer: a CUPS server of the test's own with a PDF printer
// (tests/app/with-pdf-printer starts it and names it in TORVIX_PRINTER,
// the folder of the printed files in TORVIX_PRINT_OUTPUT), the printed file
// read back with pdftotext. The Windows build runs under Wine, which hands
// the job to the same CUPS server; there the controller is a simulator on
// the COM port TORVIX_PRINT_PORT, from scripts/windows-test.

#include "Application.h"
#include "ComPort.h"
#include "ParamMain.h"
#include "Printing.h"
#include "ServiceRecordDialog.h"
#include "ui_ParamMain.h"

#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QtTest>

#ifndef Q_OS_WIN
#include "SimulatorProcess.h"
#endif

#include <memory>

namespace {

// The PDF's text, with runs of blanks made one. path is the Linux path.
QString PdfText(const QString &path)
{
    QProcess process;
#ifdef Q_OS_WIN
    // Under Wine: Linux's pdftotext through Wine's start /unix, which does
    // not wait for it; the text file appears whole once it is done.
    const QString textPath = path + QStringLiteral(".txt");
    const QString script = QStringLiteral("pdftotext -layout '%1' '%2.part' && mv '%2.part' '%2'").arg(path, textPath);
    process.start(QStringLiteral("start.exe"),
                  {QStringLiteral("/unix"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), script});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("(start /unix: %1)").arg(process.errorString());
    if (!QTest::qWaitFor([&textPath] { return QFile::exists(textPath); }, 30000))
        return QStringLiteral("(pdftotext wrote no text)");
    QFile file(textPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(pdftotext: %1)").arg(file.errorString());
    return QString::fromUtf8(file.readAll()).simplified();
#else
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(30000))
        return QStringLiteral("(pdftotext: %1)").arg(process.errorString());
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
#endif
}

} // namespace

class TestPrint : public QObject
{
    Q_OBJECT

    QString printer_;
    QDir output_;
    QString port_;
#ifndef Q_OS_WIN
    std::unique_ptr<SimulatorProcess> sim_;
#endif

    QStringList printed() const { return output_.entryList({QStringLiteral("*.pdf")}, QDir::Files); }

private slots:
    void initTestCase()
    {
        // Every handler must catch at its edge; the last resort warns when one did not.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("crossed Qt's event handling")));
        printer_ = qEnvironmentVariable("TORVIX_PRINTER");
        if (printer_.isEmpty())
            QSKIP("no printer of the test's own: run through tests/app/with-pdf-printer");
        output_.setPath(qEnvironmentVariable("TORVIX_PRINT_OUTPUT"));
        QVERIFY2(output_.exists(), qPrintable(output_.path()));
#ifdef Q_OS_WIN
        port_ = qEnvironmentVariable("TORVIX_PRINT_PORT");
        QVERIFY2(!port_.isEmpty(), "TORVIX_PRINT_PORT names no COM port");
#else
        sim_ = std::make_unique<SimulatorProcess>(QStringList{QStringLiteral("--value"), QStringLiteral("g=0021")});
        QVERIFY(sim_->start());
        port_ = sim_->devicePath();
#endif
        QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
    }

    // What the user does: read the controller, "Skriv ut serviceprotokoll…",
    // fill in the record, "Skriv ut…", the printer in the system's dialog, OK.
    void printedRecord()
    {
        QList<QString> shown;
        SetMessageSink([&shown](TMessageKind, const QString &text) { shown.append(text); });
        auto form = std::make_unique<TFormMain>();
        form->show();
        form->ComPort1->PortPrompt = [this](QString &chosen) {
            chosen = port_;
            return true;
        };
        form->ButtonUpdateAllClick(form->ui->ButtonUpdateAll);
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));

        bool offered = false;
        form->RecordDialogHook = [&offered](TServiceRecordDialog &dialog) {
            offered = dialog.PrintButton() != nullptr;
            dialog.InstallerEdit()->setText(QStringLiteral("Åsa Öberg"));
            dialog.SiteEdit()->setText(QStringLiteral("Storgatan 1, Umeå"));
            dialog.NotesEdit()->setPlainText(QStringLiteral("Sotat och rengjort."));
            return offered ? int(TServiceRecordDialog::Print) : int(TServiceRecordDialog::Cancelled);
        };
        QString dialogTitle;
        QStringList printers;
        SetPrintDialogHook([&](QPrintDialog &dialog) {
            dialogTitle = dialog.windowTitle();
            printers = QPrinterInfo::availablePrinterNames();
            dialog.printer()->setPrinterName(printer_);
            return true;
        });
        form->ui->Serviceprotokoll1->trigger();
        SetPrintDialogHook(nullptr);
        SetMessageSink(nullptr);

        QVERIFY2(offered, "the record dialog offers no \"Skriv ut\"");
        QCOMPARE(dialogTitle, QStringLiteral("Serviceprotokoll"));
        QVERIFY2(printers.contains(printer_), qPrintable(printers.join(QLatin1Char(','))));
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
        QCOMPARE(form->ui->StatusBar1->currentMessage(),
                 QStringLiteral("Serviceprotokollet är skickat till skrivaren %1.").arg(printer_));

        // The printer's file appears once the job has gone through the spooler.
        QTRY_VERIFY_WITH_TIMEOUT(!printed().isEmpty(), 120000);
        QCOMPARE(printed().size(), 1);
        const QString text = PdfText(output_.filePath(printed().constFirst()));
        for (const QString &piece :
             {QStringLiteral("Serviceprotokoll"), QStringLiteral("Styrsystem: Kalo40, programversion Kalo40-v2.3"),
              QStringLiteral("Serieport: ") + port_, QStringLiteral("Installatör: Åsa Öberg"),
              QStringLiteral("Anläggning: Storgatan 1, Umeå"), QStringLiteral("Sotat och rengjort."),
              QStringLiteral("T1 9,97 s (Startdos Skruv/rotor)"), QStringLiteral("Önskad Temp 70 °C"),
              QStringLiteral("Uraskning stoppar inte"),
              QStringLiteral("Alla värden är lästa från styrsystemet vid detta besök.")})
            QVERIFY2(text.contains(piece), qPrintable(piece + QStringLiteral(" not in: ") + text));
    }

    void cleanupTestCase()
    {
        QLocale::setDefault(QLocale::c());
#ifndef Q_OS_WIN
        sim_.reset();
#endif
    }
};

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
