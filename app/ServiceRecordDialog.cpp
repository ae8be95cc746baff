/*
 * Builds the dialog that asks for a service record's installer, site and notes and ends with the
 * button chosen. The constructor makes the three fields and a form whose labels carry keyboard
 * mnemonics. Its buttons end the dialog with SavePdf or Print as the result code, and Print exists
 * only when canPrint is true. Both name fields are kept on one line while they are edited, and
 * their getters pass the text through TServiceRecord::OneLineName.
 */
#include "ServiceRecordDialog.h"

#include "Application.h"
#include "ScreenFit.h"
#include "ServiceRecord.h"

#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Control characters and line breaks as blanks, the rest as typed (a blank
// at the end is where the next word goes).
QString oneLine(QString text)
{
    // Each character is replaced in place, never removed, so the text keeps its length; the cursor
    // restore in the textChanged handler relies on that.
    for (QChar &c : text) {
        const QChar::Category kind = c.category();
        // A tab is Other_Control, so "a\tb" and "a\nb" both become "a b".
        if (kind == QChar::Other_Control || kind == QChar::Separator_Line || kind == QChar::Separator_Paragraph)
            c = u' ';
    }
    return text;
}

} // namespace

TServiceRecordDialog::TServiceRecordDialog(const QString &installer, const QStringList &recentSites, bool canPrint,
                                           QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Serviceprotokoll"));
    installer_ = new QLineEdit(installer, this);
    // The last customer's address is no default for the next one.
    site_ = new QLineEdit(this);
    // The completer is owned by site_. It matches a recent site containing the typed text
    // anywhere, ignoring case.
    auto *sites = new QCompleter(recentSites, site_);
    sites->setCaseSensitivity(Qt::CaseInsensitive);
    sites->setFilterMode(Qt::MatchContains);
    site_->setCompleter(sites);
    notes_ = new QPlainTextEdit(this);
    // Tab moves on to the next control instead of typing a tab into the notes.
    notes_->setTabChangesFocus(true);
    // A name is one line on the record: a line break pasted in becomes a blank.
    for (QLineEdit *name : {installer_, site_}) {
        // The starting text is cleaned too, since the installer comes from the settings and may
        // hold a line break.
        name->setText(oneLine(name->text()));
        connect(name, &QLineEdit::textChanged, this, Guarded([name](const QString &text) {
                    const QString line = oneLine(text);
                    // setText emits textChanged again. On that second call the cleaned text equals
                    // itself, so it returns here instead of looping.
                    if (line == text)
                        return;
                    // setText moves the cursor to the end. The position is taken first and put
                    // back, which is valid because the length did not change.
                    const int at = name->cursorPosition();
                    name->setText(line);
                    name->setCursorPosition(at);
                }));
    }
    installer_->setAccessibleName(QStringLiteral("Installatör"));
    site_->setAccessibleName(QStringLiteral("Anläggning"));
    notes_->setAccessibleName(QStringLiteral("Anteckningar"));

    auto *form = new QFormLayout;
    auto addRow = [&](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        // The buddy lets the label's &-letter move the focus to its field.
        label->setBuddy(field);
        form->addRow(label, field);
    };
    addRow(QStringLiteral("&Installatör:"), installer_);
    addRow(QStringLiteral("An&läggning (adress eller kund):"), site_);
    addRow(QStringLiteral("A&nteckningar:"), notes_);

    auto *buttons = new QDialogButtonBox(this);
    // Both buttons have AcceptRole, but their clicks call done with SavePdf or Print, so exec
    // returns that code rather than Accepted. Being the default, PDF is what Enter chooses.
    pdf_ = buttons->addButton(QStringLiteral("Spara som &PDF…"), QDialogButtonBox::AcceptRole);
    pdf_->setDefault(true);
    connect(pdf_, &QPushButton::clicked, this, Guarded([this] { done(SavePdf); }));
    if (canPrint) {
        print_ = buttons->addButton(QStringLiteral("Skriv &ut…"), QDialogButtonBox::AcceptRole);
        connect(print_, &QPushButton::clicked, this, Guarded([this] { done(Print); }));
    }
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole);
    // Avbryt and Escape both go through rejected to reject, giving Cancelled.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Protokollet visar de värden som är lästa från styrsystemet "
                                                "vid detta besök."),
                                 this));
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(480, 320);
    KeepOnScreen(this);
}

QString TServiceRecordDialog::Installer() const
{
    return TServiceRecord::OneLineName(installer_->text());
}

QString TServiceRecordDialog::Site() const
{
    return TServiceRecord::OneLineName(site_->text());
}

QString TServiceRecordDialog::Notes() const
{
    // Unlike the names, the notes keep their line breaks.
    return notes_->toPlainText();
}
