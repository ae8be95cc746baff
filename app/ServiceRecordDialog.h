#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Asks for what a service record says besides the values: who, where, and
// free notes; then whether to save it as a PDF or print it. The installer
// is filled in; the site starts empty, with recent sites offered as it is
// typed. Each name is kept on one line.
class TServiceRecordDialog : public QDialog
{
    Q_OBJECT
public:
    enum Choice { Cancelled = QDialog::Rejected, SavePdf = 10, Print = 11 };

    TServiceRecordDialog(const QString &installer, const QStringList &recentSites, bool canPrint,
                         QWidget *parent = nullptr);

    QString Installer() const;
    QString Site() const;
    QString Notes() const;

    QLineEdit *InstallerEdit() const { return installer_; }
    QLineEdit *SiteEdit() const { return site_; }
    QPlainTextEdit *NotesEdit() const { return notes_; }
    QPushButton *PdfButton() const { return pdf_; }
    QPushButton *PrintButton() const { return print_; }

private:
    QLineEdit *installer_;
    QLineEdit *site_;
    QPlainTextEdit *notes_;
    QPushButton *pdf_;
    QPushButton *print_ = nullptr;
};
