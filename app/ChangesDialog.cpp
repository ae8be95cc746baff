/*
 * Two read-only table dialogs. One lists the journal of confirmed changes, newest first. The other
 * lists the copies made before writing, and the user chooses the one to restore. Shared helpers
 * build a non-editable table with single-row selection, fill a row from a list of strings, and
 * size the dialog to its columns within the screen. The backup dialog keeps its own copy of the
 * list, so that ChosenPath can turn the current row back into a file path after exec has returned.
 */
#include "ChangesDialog.h"

#include "Application.h"
#include "ScreenFit.h"
#include "Store.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The row count is fixed up front from the caller's list, with one column per heading. The cells
// are filled afterwards with fillRow.
QTableWidget *newTable(int rows, const QStringList &headings, QWidget *parent)
{
    auto *table = new QTableWidget(rows, int(headings.size()), parent);
    table->setHorizontalHeaderLabels(headings);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab goes on to the buttons: the table is read, not edited.
    table->setTabKeyNavigation(false);
    return table;
}

// Sets one new item per string, starting at column 0, and the table takes ownership of each. A
// list shorter than the column count leaves the remaining cells empty.
void fillRow(QTableWidget *table, int row, const QStringList &cells)
{
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(row, c, new QTableWidgetItem(cells.at(c)));
}

// Wide enough for every column, within the screen.
void fitWidth(QDialog *dialog, QTableWidget *table)
{
    // Columns are fitted to their contents before they are summed, and the last one is stretched
    // only after that, so the sum is the contents' width.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    // Both frame edges plus 40 pixels of margin. Example: columns of 100, 90 and 110 with a
    // 1-pixel frame give 2 + 40 + 300 = 342, which is raised to the 480 minimum; the height is
    // always 420.
    int width = table->frameWidth() * 2 + 40;
    for (int c = 0; c < table->columnCount(); ++c)
        width += table->columnWidth(c);
    dialog->resize(std::max(width, 480), 420);
    KeepOnScreen(dialog);
}

} // namespace

TChangesDialog::TChangesDialog(const QList<TChange> &changes, const std::function<QString(const QString &)> &caption,
                               QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Ändringar"));
    // Eight columns, in the same order as the cells that fillRow is given below.
    table_ = newTable(int(changes.size()),
                      {QStringLiteral("Tid"), QStringLiteral("Serieport"), QStringLiteral("Version"),
                       QStringLiteral("Nyckel"), QStringLiteral("Benämning"), QStringLiteral("Före"),
                       QStringLiteral("Efter"), QStringLiteral("Källa")},
                      this);
    table_->setAccessibleName(QStringLiteral("Ändringar"));
    // Newest first: the visit at hand is at the top.
    for (int i = 0; i < changes.size(); ++i) {
        // Row i shows the change at changes.size()-1-i. With three changes, row 0 shows the last
        // one and row 2 the first.
        const TChange &change = changes.at(changes.size() - 1 - i);
        // An empty caption function leaves every Benämning cell blank.
        fillRow(table_, i,
                {change.When.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), change.Port, change.Version, change.Key,
                 caption ? caption(change.Key) : QString(), change.Before, change.After, change.Source});
    }
    // An empty journal gets one short line. Otherwise the text names the store file and the export
    // file, both with native separators.
    auto *intro = new QLabel(changes.isEmpty()
                                 ? QStringLiteral("Inga ändringar är gjorda med Torvix ännu.")
                                 : QStringLiteral("Varje ändring som styrsystemet har bekräftat, också en som syntes vid en avläsning, "
                                                  "senaste först. "
                                                  "Historiken finns i %1, en kopia att öppna i ett kalkylprogram i %2.")
                                       .arg(QDir::toNativeSeparators(TStore::Path()),
                                            QDir::toNativeSeparators(TStore::ExportPath())),
                             this);
    intro->setWordWrap(true);
    intro->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Stäng"));
    // Close is the only button and is mapped to reject, so exec never returns Accepted here.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(table_);
    layout->addWidget(buttons);
    fitWidth(this, table_);
}

// backups_ keeps the list in the order it was given, because ChosenPath reads it by row index
// after the dialog has closed.
TBackupsDialog::TBackupsDialog(const QList<TBackup> &backups, QWidget *parent) : QDialog(parent), backups_(backups)
{
    setWindowTitle(QStringLiteral("Återställ säkerhetskopia"));
    table_ = newTable(int(backups.size()),
                      {QStringLiteral("Datum"), QStringLiteral("Tid"), QStringLiteral("Serieport"),
                       QStringLiteral("Version"), QStringLiteral("Anläggning")},
                      this);
    table_->setAccessibleName(QStringLiteral("Säkerhetskopior"));
    for (int i = 0; i < backups.size(); ++i) {
        const TBackup &backup = backups.at(i);
        fillRow(table_, i,
                {backup.When.toString(QStringLiteral("yyyy-MM-dd")), backup.When.toString(QStringLiteral("HH:mm:ss")),
                 backup.Port, backup.Version, backup.Site});
        // The first cell's tooltip shows the copy's full path, which no column shows.
        table_->item(i, 0)->setToolTip(backup.Path);
    }
    auto *intro = new QLabel(QStringLiteral("Torvix gör en säkerhetskopia av styrsystemets värden före den första "
                                            "skrivningen. Välj en kopia: den jämförs med styrsystemet, och de värden "
                                            "som skiljer kan skickas tillbaka."),
                             this);
    intro->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(this);
    // Because the restore button has AcceptRole, a click on it accepts the dialog through the
    // accepted connection below.
    restore_ = buttons->addButton(QStringLiteral("&Jämför med styrsystemet…"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole);
    restore_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click accepts at once, and the clicked row is then the current row that ChosenPath
    // reads.
    connect(table_, &QTableWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(table_, &QTableWidget::itemSelectionChanged, this,
            Guarded([this] { restore_->setEnabled(!table_->selectedItems().isEmpty()); }));
    // The first row is preselected so that the default button acts on it at once. The explicit
    // setEnabled after it covers an empty list, where no selection signal fires.
    if (!backups.isEmpty())
        table_->selectRow(0);
    restore_->setEnabled(!backups.isEmpty());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(table_);
    layout->addWidget(buttons);
    fitWidth(this, table_);
}

// Reads the current row, not the selection. When there is no current row, currentRow gives -1 and
// the result is an empty string, which AterstallKopia1Click treats as a cancel.
QString TBackupsDialog::ChosenPath() const
{
    const int row = table_->currentRow();
    return row >= 0 && row < backups_.size() ? backups_.at(row).Path : QString();
}
