/*
 * Shows a parameter file against the controller, key by key, and lets the user send the values
 * that differ. The constructor keeps the comparison rows and the file's own texts by key name.
 * fill draws one row per comparison, with differing rows bold on a yellow background. send gives
 * the differing rows to the caller's OnSend and rewrites the check and controller cells of each
 * row it gets back. fitColumns widens the dialog to the table, within the screen, after the first
 * fill and after each send.
 */
#include "CompareDialog.h"

#include "Application.h"
#include "ParameterDocument.h"
#include "ScreenFit.h"
#include "StatusBarText.h"
#include "SmIO.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>


TCompareDialog::TCompareDialog(const TParameterFileResult &file, const QList<TKeyComparison> &rows,
                               const std::function<QString(const TParameterKey &)> &caption, QWidget *parent)
    : QDialog(parent), rows_(rows), caption_(caption)
{
    const QString &path = file.Path;
    // The file's texts are kept so that the file cell can show what the file said, next to the
    // value it turns into.
    for (const TParameterValue &value : file.Values)
        fileTexts_.insert(value.Key, value.Text);
    setWindowTitle(QStringLiteral("Jämför med parameterfil"));
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    table_ = new QTableWidget(int(rows_.size()), 6, this);
    table_->setHorizontalHeaderLabels({QStringLiteral("Nyckel"), QStringLiteral("Benämning"),
                                       QStringLiteral("Styrsystemet"), QStringLiteral("Filen"),
                                       QStringLiteral("Skiljer"), QStringLiteral("Kontroll")});
    table_->verticalHeader()->hide();
    // A row is the font's height plus 6 pixels. The same size sets the starting height below.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setAccessibleName(QStringLiteral("Jämförelse"));
    // Tab goes on to the buttons: the table is read, not edited.
    table_->setTabKeyNavigation(false);

    auto *buttons = new QDialogButtonBox(this);
    send_ = buttons->addButton(QStringLiteral("Skicka ändrade värden"), QDialogButtonBox::ActionRole);
    close_ = buttons->addButton(QStringLiteral("Stäng"), QDialogButtonBox::RejectRole);
    // Close is the default button, so Enter closes the dialog rather than starting a transfer.
    close_->setDefault(true);
    // Sending runs a transfer pass, which can fail.
    connect(send_, &QPushButton::clicked, this, Guarded([this] { send(); }));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    // A long path is cut in the middle rather than widen the dialog.
    auto *fileLabel = new TElidedLabel(QStringLiteral("Fil: ") + path, this);
    fileLabel->ElideMode = Qt::ElideMiddle;
    layout->addWidget(fileLabel);
    layout->addWidget(summary_);
    layout->addWidget(table_);
    layout->addWidget(buttons);

    fill();
    table_->horizontalHeader()->setStretchLastSection(true);
    // 150 pixels plus room for 25 rows. Example: rows of 20 pixels give 150 + 500 = 650; the width
    // starts at 720.
    resize(720, 150 + 25 * table_->verticalHeader()->defaultSectionSize());
    fitColumns();
    KeepOnScreen(this);
}

void TCompareDialog::fitColumns()
{
    // The last column stretches; the others take their contents' width.
    const int last = table_->columnCount() - 1;
    for (int c = 0; c < last; ++c)
        table_->resizeColumnToContents(c);
    // Room for the vertical scroll bar is counted even when it is not shown, so showing it later
    // does not crop a column.
    int needed = table_->frameWidth() * 2 + table_->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < last; ++c)
        needed += table_->columnWidth(c);
    // The stretched last column is measured from its item texts, plus 16 pixels each, but never
    // below its header's own hint, because its current width is only what is left over.
    int lastWidth = table_->horizontalHeader()->sectionSizeHint(last);
    for (int r = 0; r < table_->rowCount(); ++r)
        if (const QTableWidgetItem *item = table_->item(r, last))
            lastWidth = std::max(lastWidth, table_->fontMetrics().horizontalAdvance(item->text()) + 16);
    needed += lastWidth;
    const QMargins margins = layout()->contentsMargins();
    needed += margins.left() + margins.right();
    // With no screen the cap equals what is needed. Otherwise the cap is the available width minus
    // 40.
    int available = needed;
    if (const QScreen *shown = screen())
        available = shown->availableGeometry().width() - 40;
    // The dialog only ever grows here; a narrower table never shrinks it.
    if (needed > width())
        resize(std::min(needed, available), height());
}

// StoredValueText gives the cell. A " → " in it is taken to mean the file's value did not fit
// whole steps, and only then is a tooltip written. Per the tooltip's own wording, a scale of 10 s
// and a file value of 25 s with raw 2 means 2 whole steps, with the 5 s remainder dropped.
QString TCompareDialog::FileCell(const TParameterKey &key, const QString &text, qint32 raw, QString *toolTip)
{
    QString cell = StoredValueText(key, text, raw);
    // The tooltip is cleared first, so a reused string never keeps old text. A null pointer just
    // skips the tooltip.
    if (toolTip)
        toolTip->clear();
    if (!toolTip || !cell.contains(QStringLiteral(" \u2192 ")))
        return cell;
    *toolTip = QStringLiteral("Styrsystemet räknar tiden i steg om %1 s. Filens %2 s blir %3 hela steg, det vill "
                              "säga %4: det som inte räcker till ett helt steg faller bort. Det är det värdet som "
                              "skickas.")
                   .arg(QLocale().toString(key.Scale, 'g', 15), text.trimmed())
                   .arg(raw)
                   .arg(ShownValueWithUnit(key, raw));
    return cell;
}

void TCompareDialog::fill()
{
    // Counts the rows marked as differing. The count decides the summary text and whether sending
    // is possible.
    int differing = 0;
    for (int r = 0; r < rows_.size(); ++r) {
        const TKeyComparison &row = rows_.at(r);
        const TParameterKey &key = *row.Key;
        const bool differs = row.Differs();
        differing += differs ? 1 : 0;
        const QString controller = row.Known() ? ShownValueWithUnit(key, row.ControllerValue()) : QStringLiteral("okänt");
        QString fileTip;
        // A key that is missing from the file gets a placeholder and no tooltip.
        const QString file = row.InFile ? FileCell(key, fileTexts_.value(key.Key.toString()), row.FileValue, &fileTip)
                                        : QStringLiteral("(finns inte i filen)");
        const QStringList cells{key.Key.toString(), caption_ ? caption_(key) : QString(), controller, file,
                                differs ? QStringLiteral("≠") : QString()};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            if (differs) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
                item->setBackground(QColor(255, 236, 179));
            }
            table_->setItem(r, c, item);
        }
        table_->item(r, FileColumn)->setToolTip(fileTip);
        // The check column gets an empty item here so that send can set its text without creating
        // one.
        if (!table_->item(r, CheckColumn))
            table_->setItem(r, CheckColumn, new QTableWidgetItem);
    }
    summary_->setText(differing == 0
                          ? QStringLiteral("Styrsystemet har redan filens alla värden.")
                          : QStringLiteral("%1 av filens värden skiljer sig från styrsystemets (markerade med ≠).")
                                .arg(differing));
    send_->setEnabled(differing > 0);
}

void TCompareDialog::send()
{
    // Without OnSend the click does nothing, and the buttons stay as they were.
    if (!OnSend)
        return;
    QList<TKeyComparison> differing;
    for (const TKeyComparison &row : rows_)
        if (row.Differs())
            differing.append(row);
    // Both buttons are disabled while OnSend runs its transfer. The Buttons guard below turns them
    // back on however OnSend ends, including by an exception.
    send_->setEnabled(false);
    close_->setEnabled(false);
    // A send that fails with an error (a port that cannot be opened) may be
    // tried again, and the dialog closed.
    struct Buttons
    {
        TCompareDialog &dialog;
        bool sent = false;
        // Close is always re-enabled. Send comes back only if OnSend never returned, so a failed
        // send can be tried again but a finished one cannot be repeated.
        ~Buttons()
        {
            dialog.close_->setEnabled(true);
            dialog.send_->setEnabled(!sent);
        }
    } buttons{*this};
    const QList<TSentRow> after = OnSend(differing);
    buttons.sent = true;

    int confirmed = 0;
    for (const TSentRow &sent : after) {
        const TKeyComparison &row = sent.Row;
        // The row is found by its key pointer rather than by position, because OnSend returns only
        // the rows that were sent.
        const int r = int(std::find_if(rows_.cbegin(), rows_.cend(),
                                       [&row](const TKeyComparison &other) { return other.Key == row.Key; })
                          - rows_.cbegin());
        // Only what the controller itself said counts: its answer to the
        // write, or the reading after it.
        const bool known = row.Known();
        const QString held = known ? ShownValueWithUnit(*row.Key, row.ControllerValue()) : QString();
        QString check;
        bool same = false;
        // The first match wins: not sent, then no answer, then a different value, otherwise
        // confirmed.
        if (sent.State == TWriteState::NotSent)
            check = QStringLiteral("Inte skickad (ingen kontakt)");
        else if (!known)
            check = QStringLiteral("Inte kontrollerad (inget svar)");
        else if (row.ControllerValue() != row.FileValue)
            check = QStringLiteral("Avviker: styrsystemet har %1").arg(held);
        else
            same = true;
        if (same)
            check = ConfirmedText();
        confirmed += same ? 1 : 0;
        table_->item(r, CheckColumn)->setText(check);
        table_->item(r, CheckColumn)->setToolTip(check);
        // The controller cell is rewritten from the row as it stands after the send, or shows
        // "okänt" when the controller did not answer.
        table_->item(r, ControllerColumn)->setText(known ? held : QStringLiteral("okänt"));
        // A confirmed row no longer differs.
        if (same) {
            // A confirmed row loses its ≠ mark, bold font and background. A row that still
            // deviates keeps all three.
            table_->item(r, MarkColumn)->setText(QString());
            for (int c = 0; c < table_->columnCount(); ++c) {
                QTableWidgetItem *item = table_->item(r, c);
                QFont font = item->font();
                font.setBold(false);
                item->setFont(font);
                item->setBackground(QBrush());
            }
        }
    }
    // Confirmed rows out of the rows returned, for example 3 of 4 when one write got no answer.
    summary_->setText(QStringLiteral("%1 av %2 värden är skickade och bekräftade av styrsystemet.")
                          .arg(confirmed)
                          .arg(after.size()));
    // Refit, since the check texts just written may be wider than the column was.
    fitColumns();
}
