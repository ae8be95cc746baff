/*
 * Edits one parameter document in a dialog, with one row for each known key and eight alarm check
 * boxes that mirror LarmMask. build lays out the rows and load fills them from opened_; each edit
 * marks its row Touched and runs refresh. refresh judges each value as the import would, compares
 * it with ControllerValues and gives the import's verdict on the whole file. current() rebuilds
 * the document from opened_, the decided unknown keys and the touched rows, and Save, SaveAs and
 * Send all start from it. A successful write makes the written bytes the new opened_ and reloads,
 * and closing asks about unsaved changes once.
 */
#include "ParameterEditor.h"

#include "Application.h"
#include "CompareDialog.h"
#include "Dialogs.h"
#include "FileQuestions.h"
#include "IniFile.h"
#include "ParamMain.h"
#include "ParameterMessages.h"
#include "ParameterPoints.h"
#include "PointTable.h"
#include "SafeFile.h"
#include "ScreenFit.h"
#include "StatusBarText.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The comparison's colour for a value the controller does not hold.
const QColor DiffersBackground(255, 236, 179);

// True when the trimmed text starts with '$', with 'x' or 'X', or with "0x" in either case. The
// last test is needed because "0x1F" starts with '0'. So "$1F" and "0x1F" count as hexadecimal and
// "31" does not.
bool hexWritten(const QString &text)
{
    const QString t = text.trimmed();
    return t.startsWith(u'$') || t.startsWith(u'x', Qt::CaseInsensitive) || t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
}

// A typed value as the import will take it from the line the editor writes.
QString asRead(const QString &typed)
{
    // Runs the typed text through the ini reader as the value of a line "k=…", so the editor
    // judges the value the import would take and not the raw box text.
    return TIniFile::ReadLine(QStringLiteral("k=") + typed).Value;
}

// A control character anywhere in the box refuses the value before it is parsed at all.
bool hasControl(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Returns an empty text when the value is accepted, and only then is raw the parsed value.
// Otherwise it returns the problem's description, built from the key, the value as read, the key's
// range and any hint from ParameterValue.
QString problemOf(const TParameterKey &key, const QString &text, qint32 &raw)
{
    QString hint;
    if (!hasControl(text) && ParameterValue(key, asRead(text), raw, &hint))
        return QString();
    return TParameterProblem{key.Key.toString(), asRead(text), ParameterRange(key), hint}.Describe();
}

// Sets the text colour for the Active and Inactive groups only. Unmarking restores the application
// palette's colour rather than the widget's previous one.
void setItalicColour(QWidget *widget, bool marked)
{
    QFont font = widget->font();
    font.setItalic(marked);
    widget->setFont(font);
    QPalette palette = widget->palette();
    const QPalette normal = QApplication::palette(widget);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Text,
                         marked ? TFormMain::UnconfirmedColor() : normal.color(group, QPalette::Text));
    widget->setPalette(palette);
}

} // namespace

// With WA_DeleteOnClose the dialog deletes itself once a close is accepted. build must run before
// load, because load fills rows that build creates. KeepOnScreen comes last so it sees the size
// build chose.
TParameterEditor::TParameterEditor(const TParameterDocument &document, const QString &path,
                                   const QString &unsavedSource, QWidget *parent)
    : QDialog(parent), SaveDialog(std::make_unique<TSaveDialog>()), opened_(document), path_(path),
      unsavedSource_(unsavedSource)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The save dialog offers only .Txt parameter files; SettingsKey is passed to the dialog under
    // "parameterfil".
    SaveDialog->DefaultExt = QStringLiteral(".Txt");
    SaveDialog->Filter = QStringLiteral("Parameterfil(*.Txt)|*.Txt");
    SaveDialog->SettingsKey = QStringLiteral("parameterfil");
    SaveDialog->Title = QStringLiteral("Spara parameterfil");
    build();
    load();
    KeepOnScreen(this);
}

TParameterEditor::~TParameterEditor() = default;

// The table has seven columns: label, key, value box, unit, stored value, bounds with step, and
// the controller mark. The helpers add rows below one another through the shared line counter.
void TParameterEditor::build()
{
    auto *layout = new QVBoxLayout(this);
    fileLabel_ = new TElidedLabel(this);
    static_cast<TElidedLabel *>(fileLabel_)->ElideMode = Qt::ElideMiddle;
    layout->addWidget(fileLabel_);

    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    int line = 0;
    state_ = new QLabel(content);
    state_->setWordWrap(true);
    state_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The file verdict spans all seven columns at the top, above the unknown keys and the column
    // heads.
    grid->addWidget(state_, line++, 0, 1, 7);
    buildUnknown(grid, line);

    const QStringList heads{QStringLiteral("Benämning"), QStringLiteral("Nyckel"), QStringLiteral("Värde"),
                            QStringLiteral("Enhet"), QStringLiteral("Styrsystemet lagrar"),
                            QStringLiteral("Tillåtet (steg)"), QString()};
    for (int c = 0; c < heads.size(); ++c) {
        auto *head = new QLabel(heads.at(c), content);
        QFont font = head->font();
        font.setBold(true);
        head->setFont(font);
        grid->addWidget(head, line, c);
    }
    ++line;
    // Captions whose title has no parameter key are left out, so only file keys get rows.
    for (const TCaptionGroup &group : ParameterGroups()) {
        const QString title = QString::fromUtf8(group.Title);
        addHeading(grid, line, title);
        for (const TPointCaption &caption : group.Rows) {
            const TParameterKey *key = ParameterKeyOf(QString::fromUtf8(caption.Title));
            if (!key)
                continue;
            // groupOf_ lets refresh find a changed row's group heading by the key's name.
            groupOf_.insert(key->Key.toString(), title);
            addRow(grid, line, *key);
        }
    }
    // The alarm group always comes after the groups from ParameterGroups.
    addAlarms(grid, line);
    // Column 6 takes the spare width, and the stretch below the last row keeps the rows at the top
    // when the window is taller than the table.
    grid->setColumnStretch(6, 1);
    grid->setRowStretch(line, 1);

    scroll_ = new QScrollArea(this);
    scroll_->setWidget(content);
    scroll_->setWidgetResizable(true);
    // NoFocus keeps the scroll area out of the Tab order, so Tab moves straight between the boxes.
    scroll_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(scroll_, 1);

    detail_ = new QLabel(this);
    detail_->setWordWrap(true);
    // Three lines of height are reserved, so a longer detail text does not resize the layout.
    detail_->setMinimumHeight(detail_->fontMetrics().lineSpacing() * 3);
    detail_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(detail_);

    auto *buttons = new QDialogButtonBox(this);
    save_ = buttons->addButton(QStringLiteral("&Spara"), QDialogButtonBox::ActionRole);
    saveAs_ = buttons->addButton(QStringLiteral("Spara so&m…"), QDialogButtonBox::ActionRole);
    send_ = buttons->addButton(QStringLiteral("S&kicka till styrsystemet…"), QDialogButtonBox::ActionRole);
    close_ = buttons->addButton(QStringLiteral("Stäng"), QDialogButtonBox::RejectRole);
    // Without auto-default, Enter in a value box presses none of these buttons.
    for (QPushButton *button : {save_, saveAs_, send_, close_})
        button->setAutoDefault(false);
    send_->setToolTip(QStringLiteral("Läser styrsystemet, visar vad som skiljer och skickar bara det, efter en "
                                     "säkerhetskopia"));
    connect(save_, &QPushButton::clicked, this, Guarded([this] { Save(); }));
    connect(saveAs_, &QPushButton::clicked, this, Guarded([this] { SaveAs(); }));
    connect(send_, &QPushButton::clicked, this, Guarded([this] { Send(); }));
    // Stäng and Escape both reach the overridden reject, which calls close(), so they pass through
    // closeEvent's question about unsaved changes.
    connect(buttons, &QDialogButtonBox::rejected, this, &TParameterEditor::reject);
    layout->addWidget(buttons);

    // Wide enough for the rows, high as the screen lets it be.
    content->adjustSize();
    // The width is the table's width plus the vertical scroll bar, the layout margins and 8 pixels
    // of slack. The height of 760 is then fitted to the screen by KeepOnScreen in the constructor.
    const int wanted = content->sizeHint().width() + scroll_->verticalScrollBar()->sizeHint().width()
                       + layout->contentsMargins().left() + layout->contentsMargins().right() + 8;
    resize(wanted, 760);
}

void TParameterEditor::buildUnknown(QGridLayout *grid, int &line)
{
    // Runs once, at build, on the document as opened; an unsaved editor checks it under the name
    // "ny.Txt". Rows for unknown keys are never added later, only hidden and dropped after a save.
    const TParameterFileResult checked = opened_.Check(path_.isEmpty() ? QStringLiteral("ny.Txt") : path_);
    if (checked.UnknownKeys.isEmpty())
        return;
    QWidget *content = grid->parentWidget();
    unknownTitle_ = new QLabel(QStringLiteral("Nycklar som Torvix inte känner till (de skickas inte):"), content);
    grid->addWidget(unknownTitle_, line++, 0, 1, 7);
    for (const TUnknownKey &key : checked.UnknownKeys) {
        TUnknownRow row;
        row.Key = key.Key;
        row.Suggestion = key.Suggestion;
        row.Label = new QLabel(key.Describe(), content);
        grid->addWidget(row.Label, line, 0, 1, 2);
        auto *buttons = new QHBoxLayout;
        // A rename button appears only when the check suggested a known key; removal is always
        // offered.
        if (!key.Suggestion.isEmpty()) {
            row.Rename = new QPushButton(QStringLiteral("Byt namn till %1").arg(key.Suggestion), content);
            row.Rename->setAutoDefault(false);
            buttons->addWidget(row.Rename);
            const QString unknown = key.Key;
            // The lambdas capture the key by value, so the handler still names its own key
            // whatever happens to the local row.
            connect(row.Rename, &QPushButton::clicked, this, Guarded([this, unknown] { rename(unknown); }));
        }
        row.Remove = new QPushButton(QStringLiteral("Ta bort"), content);
        row.Remove->setAutoDefault(false);
        row.Remove->setAccessibleName(QStringLiteral("Ta bort %1").arg(key.Key));
        buttons->addWidget(row.Remove);
        buttons->addStretch(1);
        const QString unknown = key.Key;
        connect(row.Remove, &QPushButton::clicked, this, Guarded([this, unknown] { removeUnknown(unknown); }));
        grid->addLayout(buttons, line++, 2, 1, 5);
        unknown_.append(row);
    }
}

// Each row keeps a pointer to its key and starts untouched. The placeholder shows in a box left
// empty, which means the key is absent from the file.
void TParameterEditor::addRow(QGridLayout *grid, int &line, const TParameterKey &key)
{
    QWidget *content = grid->parentWidget();
    TRow row;
    row.Key = &key;
    const QString unit = KeyUnit(key);
    const QString description = KeyDescription(key);
    row.Label = new QLabel(KeyLabel(key), content);
    auto *name = new QLabel(key.Key.toString(), content);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row.Box = new QLineEdit(content);
    row.Box->setPlaceholderText(LeftOutText());
    // The accessible name is "Label (Key)", or just the key when the label and key are the same.
    row.Box->setAccessibleName(KeyLabel(key) == key.Key ? key.Key.toString()
                                                        : QStringLiteral("%1 (%2)").arg(KeyLabel(key), key.Key));
    // The minimum width lets the placeholder show in full, plus 16 pixels.
    row.Box->setMinimumWidth(row.Box->fontMetrics().horizontalAdvance(LeftOutText()) + 16);
    // The filter shows the row's detail when its box takes focus, in eventFilter.
    row.Box->installEventFilter(this);
    row.Label->setBuddy(row.Box);
    row.StoredLabel = new QLabel(content);
    auto *bounds = new QLabel(QStringLiteral("%1 (%2)").arg(ParameterBounds(key), KeyStep(key)), content);
    row.Mark = new QLabel(content);
    row.Mark->setAutoFillBackground(true);
    if (!description.isEmpty()) {
        row.Label->setToolTip(description);
        row.Box->setAccessibleDescription(description);
    }
    grid->addWidget(row.Label, line, 0);
    grid->addWidget(name, line, 1);
    grid->addWidget(row.Box, line, 2);
    grid->addWidget(new QLabel(unit, content), line, 3);
    grid->addWidget(row.StoredLabel, line, 4);
    grid->addWidget(bounds, line, 5);
    grid->addWidget(row.Mark, line, 6);
    ++line;
    rows_.append(row);
    QLineEdit *box = row.Box;
    // The handler captures the index rather than a reference, because later appends to rows_ may
    // move its elements. rows_ is only appended to during build, so the index stays valid.
    const qsizetype index = rows_.size() - 1;
    // textEdited fires only for the user's typing, not for setText. So load and rename must set
    // Touched themselves when they mean it; load deliberately does not.
    connect(box, &QLineEdit::textEdited, this, Guarded([this, index] {
                TRow &edited = rows_[index];
                edited.Touched = true;
                this->edited(edited);
            }));
}

void TParameterEditor::addHeading(QGridLayout *grid, int &line, const QString &title)
{
    auto *heading = new QLabel(title, grid->parentWidget());
    // groupTitles_ is keyed by the plain title; refresh rebuilds each heading's text from that key
    // and adds " *" when the group has a change.
    heading->setProperty("baseTitle", title);
    QFont font = heading->font();
    font.setUnderline(true);
    heading->setFont(font);
    groupTitles_.insert(title, heading);
    grid->addWidget(heading, line++, 0, 1, 7);
}

void TParameterEditor::addAlarms(QGridLayout *grid, int &line)
{
    QWidget *content = grid->parentWidget();
    const QString title = QStringLiteral("Larmhantering");
    addHeading(grid, line, title);
    // The mask's key is looked up by its title and dereferenced directly. alarmToggled and
    // showAlarms also rely on the LarmMask row existing.
    const TParameterKey *mask = ParameterKeyOf(LarmMaskTitle());
    groupOf_.insert(mask->Key.toString(), title);
    addRow(grid, line, *mask);
    rows_.last().Label->setToolTip(QStringLiteral("Larmen som stoppar brännaren, en bit per larm"));
    auto *boxes = new QGridLayout;
    // Eight check boxes, four to a row. Bit 5, for example, goes to grid row 1, column 1. Only a
    // user's click reaches alarmToggled.
    for (int bit = 0; bit < 8; ++bit) {
        auto *box = new QCheckBox(QString::fromUtf8(AlarmNames()[size_t(bit)]), content);
        box->setToolTip(QStringLiteral("Bit %1 av LarmMask: brännaren stannar vid larmet").arg(bit));
        box->setAccessibleName(QStringLiteral("Stanna vid larm: %1").arg(box->text()));
        box->installEventFilter(this);
        connect(box, &QCheckBox::clicked, this, Guarded([this] { alarmToggled(); }));
        boxes->addWidget(box, bit / 4, bit % 4);
        alarms_.append(box);
    }
    grid->addLayout(boxes, line++, 0, 1, 7);
}

// Called by the constructor and after each save. It forgets Touched marks and decided unknown
// keys, puts the file's text back into every box, leaving a box empty when its key is absent, and
// re-enables the unknown rows.
void TParameterEditor::load()
{
    for (TRow &row : rows_) {
        const QString key = row.Key->Key.toString();
        row.Touched = false;
        row.Box->setText(opened_.Has(key) ? opened_.Text(key) : QString());
    }
    unknownFate_.clear();
    for (const TUnknownRow &row : unknown_) {
        row.Label->setEnabled(true);
        row.Label->setText(TUnknownKey{row.Key, row.Suggestion}.Describe());
        if (row.Rename)
            row.Rename->setEnabled(true);
        row.Remove->setEnabled(true);
    }
    refresh();
    updateTitle();
}

// Produces, for example, "Parameterfil – pump.Txt *" when the file has unsaved changes. An unsaved
// editor shows its unsavedSource_ with "(inte sparad)" instead of a file name.
void TParameterEditor::updateTitle()
{
    const QString name = path_.isEmpty() ? QStringLiteral("%1 (inte sparad)").arg(unsavedSource_)
                                         : QFileInfo(path_).fileName();
    setWindowTitle(QStringLiteral("Parameterfil – %1%2").arg(name, Modified() ? QStringLiteral(" *") : QString()));
    fileLabel_->setText(path_.isEmpty() ? QStringLiteral("Fil: ännu inte sparad")
                                        : QStringLiteral("Fil: ") + QDir::toNativeSeparators(path_));
}

// Matches the key name ignoring case and returns null when no row has it.
TParameterEditor::TRow *TParameterEditor::rowOf(const QString &key)
{
    for (TRow &row : rows_)
        if (row.Key->Key.compare(key, Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

const TParameterEditor::TRow *TParameterEditor::rowOf(const QString &key) const
{
    for (const TRow &row : rows_)
        if (row.Key->Key.compare(key, Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

QLineEdit *TParameterEditor::ValueBox(const QString &key) const
{
    const TRow *row = rowOf(key);
    return row ? row->Box : nullptr;
}

// QList::value gives null for a bit outside 0 to 7.
QCheckBox *TParameterEditor::AlarmBox(int bit) const
{
    return alarms_.value(bit);
}

QString TParameterEditor::Problem(const QString &key) const
{
    const TRow *row = rowOf(key);
    return row ? row->Problem : QString();
}

// The text of the stored-value column as refresh last set it.
QString TParameterEditor::Stored(const QString &key) const
{
    const TRow *row = rowOf(key);
    return row ? row->StoredLabel->text() : QString();
}

QString TParameterEditor::FileState() const
{
    return state_->text();
}

// Matches exactly, including case. It is null when the key has no row, and also when that row had
// no suggestion.
QPushButton *TParameterEditor::RenameButton(const QString &unknown) const
{
    for (const TUnknownRow &row : unknown_)
        if (row.Key == unknown)
            return row.Rename;
    return nullptr;
}

QPushButton *TParameterEditor::RemoveButton(const QString &unknown) const
{
    for (const TUnknownRow &row : unknown_)
        if (row.Key == unknown)
            return row.Remove;
    return nullptr;
}

void TParameterEditor::edited(TRow &row)
{
    // A typed mask is mirrored to the check boxes before the rest is refreshed.
    if (row.Key->Key == QLatin1String("LarmMask"))
        showAlarms();
    refresh();
    showDetail(row);
    updateTitle();
}

// ORs the checked boxes into the mask: bits 0 and 3 give 9.
void TParameterEditor::alarmToggled()
{
    TRow *mask = rowOf(QStringLiteral("LarmMask"));
    int value = 0;
    for (int bit = 0; bit < alarms_.size(); ++bit)
        value |= alarms_.at(bit)->isChecked() ? 1 << bit : 0;
    // Written as the mask stands, hexadecimal or not.
    const QString before =
        mask->Box->text().trimmed().isEmpty() ? opened_.Text(QStringLiteral("LarmMask")) : mask->Box->text();
    // The field width is 2 in base 16, and the upper-casing is undone for the prefix. So 9 becomes
    // "0x09" and 200 becomes "0xC8", while decimal gives "9". Eight bits never need more than two
    // digits.
    mask->Box->setText(hexWritten(before) ? QStringLiteral("0x%1").arg(value, 2, 16, QLatin1Char('0')).toUpper().replace(
                                                QStringLiteral("0X"), QStringLiteral("0x"))
                                          : QString::number(value));
    // Set by hand because setText does not emit textEdited.
    mask->Touched = true;
    refresh();
    showDetail(*mask);
    updateTitle();
}

void TParameterEditor::showAlarms()
{
    const TRow *mask = rowOf(QStringLiteral("LarmMask"));
    qint32 raw = 0;
    // The boxes show bits only for a non-empty mask that is accepted; otherwise all eight are
    // cleared. A raw value of 5 checks bits 0 and 2.
    const bool known = !mask->Box->text().trimmed().isEmpty() && problemOf(*mask->Key, mask->Box->text(), raw).isEmpty();
    for (int bit = 0; bit < alarms_.size(); ++bit) {
        // The blocker keeps the boxes' signals quiet while they only mirror the mask.
        const QSignalBlocker quiet(alarms_.at(bit));
        alarms_.at(bit)->setChecked(known && (raw >> bit & 1));
    }
}

void TParameterEditor::rename(const QString &unknown)
{
    for (TUnknownRow &row : unknown_) {
        if (row.Key != unknown)
            continue;
        TRow *target = rowOf(row.Suggestion);
        // The value the unknown key gave goes to the key it stood for.
        TParameterDocument renamed = current();
        renamed.Rename(unknown, row.Suggestion);
        const QString value = renamed.Text(row.Suggestion);
        unknownFate_.append({unknown, row.Suggestion});
        // Setting the target box and marking it Touched makes current() write that value again
        // under the known key. A typed value there is replaced.
        if (target) {
            target->Box->setText(value);
            target->Touched = true;
        }
        row.Label->setText(QStringLiteral("%1: bytt till %2").arg(QuoteValue(unknown), row.Suggestion));
        row.Label->setEnabled(false);
        if (row.Rename)
            row.Rename->setEnabled(false);
        row.Remove->setEnabled(false);
        // refresh and the title run here only through edited, and so only when the suggested key
        // has a row.
        if (target)
            edited(*target);
        if (target)
            target->Box->setFocus();
        return;
    }
}

void TParameterEditor::removeUnknown(const QString &unknown)
{
    for (TUnknownRow &row : unknown_) {
        if (row.Key != unknown)
            continue;
        // An empty target in the fate means removal when current() applies it.
        unknownFate_.append({unknown, QString()});
        row.Label->setText(QStringLiteral("%1: tas bort").arg(QuoteValue(unknown)));
        row.Label->setEnabled(false);
        if (row.Rename)
            row.Rename->setEnabled(false);
        row.Remove->setEnabled(false);
        refresh();
        updateTitle();
        // Focus goes to the first value box, so it does not stay on the now disabled button.
        if (!rows_.isEmpty())
            rows_.first().Box->setFocus();
        return;
    }
}

TParameterDocument TParameterEditor::current() const
{
    TParameterDocument document = opened_;
    // The unknown keys' fates are applied in the order they were decided, before any row. So a
    // value typed in a row wins over one brought in by a rename.
    for (const auto &[unknown, key] : unknownFate_) {
        if (key.isEmpty())
            document.Remove(unknown);
        else
            document.Rename(unknown, key);
    }
    // Only what the user changed is written anew: an untouched key keeps
    // its lines, repeats and quotes as the file has them.
    for (const TRow &row : rows_) {
        if (!row.Touched)
            continue;
        const QString key = row.Key->Key.toString();
        const QString text = row.Box->text().trimmed();
        // An emptied box removes the key from the file; otherwise the trimmed text is set.
        if (text.isEmpty())
            document.Remove(key);
        else
            document.Set(key, text);
    }
    return document;
}

QByteArray TParameterEditor::Bytes() const
{
    return current().ToBytes();
}

// Any decided unknown key counts as a change. A touched row counts only when its trimmed text
// differs from the file's. If the file has T1=5 and the user types 6 and then 5 again, the row is
// touched but unchanged. An empty box counts only when the file had the key.
bool TParameterEditor::Modified() const
{
    if (!unknownFate_.isEmpty())
        return true;
    return std::any_of(rows_.cbegin(), rows_.cend(), [this](const TRow &row) {
        const QString key = row.Key->Key.toString();
        const QString text = row.Box->text().trimmed();
        return row.Touched && (text.isEmpty() ? opened_.Has(key) : !opened_.Has(key) || opened_.Text(key) != text);
    });
}

void TParameterEditor::refresh()
{
    // Without a ControllerValues callback no row can differ, and no mark appears.
    const QHash<QString, qint32> controller = ControllerValues ? ControllerValues() : QHash<QString, qint32>();
    QSet<QString> changedGroups;
    for (TRow &row : rows_) {
        const TParameterKey &key = *row.Key;
        const QString name = key.Key.toString();
        const QString text = row.Box->text().trimmed();
        // An untouched row is judged by the file's own text; a touched one by what is typed, where
        // empty means left out.
        const bool inFile = row.Touched ? !text.isEmpty() : opened_.Has(name);
        qint32 raw = 0;
        // raw is only meaningful when Problem is empty. The mark and the stored cell use it only
        // in that case.
        row.Problem = inFile ? problemOf(key, row.Touched ? text : opened_.Text(name), raw) : QString();
        if (!inFile) {
            row.StoredLabel->setText(QStringLiteral("–"));
            row.StoredLabel->setToolTip(QStringLiteral("Nyckeln är inte med i filen och skickas inte."));
        } else if (!row.Problem.isEmpty()) {
            row.StoredLabel->setText(QStringLiteral("godtas inte"));
            row.StoredLabel->setToolTip(row.Problem);
        } else {
            QString tip;
            row.StoredLabel->setText(TCompareDialog::FileCell(key, asRead(text), raw, &tip));
            row.StoredLabel->setToolTip(tip);
        }
        // A refused value shows as the comparison shows a difference, in red.
        QPalette palette = row.Box->palette();
        palette.setColor(QPalette::Base, row.Problem.isEmpty() ? QApplication::palette(row.Box).color(QPalette::Base)
                                                               : QColor(255, 205, 205));
        row.Box->setPalette(palette);

        // Uses the same test as Modified, so the row's italics, the group's star and the title's "
        // *" agree.
        const bool changed = row.Touched && (text.isEmpty() ? opened_.Has(name)
                                                            : !opened_.Has(name) || opened_.Text(name) != text);
        setItalicColour(row.Box, changed);
        if (changed)
            changedGroups.insert(groupOf_.value(name));
        QString note = changed ? QStringLiteral("Ändrat sedan filen öppnades, inte sparat.") : QString();
        if (!row.Problem.isEmpty())
            note = row.Problem;
        row.Box->setToolTip(note);

        const bool known = controller.contains(name);
        // "≠" needs all of these: a controller value for the key, the key in the file, an accepted
        // value, and a parsed value different from the controller's.
        const bool differs = known && inFile && row.Problem.isEmpty() && controller.value(name) != raw;
        row.Mark->setText(differs ? QStringLiteral("≠") : QString());
        QPalette markPalette = row.Mark->palette();
        markPalette.setColor(QPalette::Window, differs ? DiffersBackground : QApplication::palette(row.Mark).color(QPalette::Window));
        row.Mark->setPalette(markPalette);
        row.Mark->setToolTip(differs ? QStringLiteral("Styrsystemet har %1").arg(ShownValueWithUnit(key, controller.value(name)))
                                     : QString());
    }
    // Every heading is rewritten on each refresh, so a group loses its star once its last change
    // is undone.
    for (auto it = groupTitles_.cbegin(); it != groupTitles_.cend(); ++it) {
        QLabel *heading = it.value();
        const bool changed = changedGroups.contains(it.key());
        heading->setText(it.key() + (changed ? QStringLiteral(" *") : QString()));
        QFont font = heading->font();
        font.setBold(changed);
        heading->setFont(font);
    }
    showAlarms();

    // The import's own verdict on the whole file.
    const TParameterFileResult checked = current().Check(path_.isEmpty() ? QStringLiteral("ny.Txt") : path_);
    QString state;
    if (checked.Ok() && checked.UnknownKeys.isEmpty())
        state = QStringLiteral("Ladda Parametrar godtar filen: %1 av %2 nycklar är med och skickas, de andra inte.")
                    .arg(checked.Values.size())
                    .arg(KeyCount);
    else if (checked.Ok())
        state = QStringLiteral("Filen har nycklar som Torvix inte känner till. Byt namn på dem eller ta bort dem: "
                               "annars frågar Torvix innan filen skickas, och torvix-cli write godtar den inte.");
    else if (checked.Refusal == TFileRefusal::NoParameters)
        state = QStringLiteral("Filen har ännu inga värden: skriv in dem som ska skickas.");
    else
        state = QStringLiteral("Ladda Parametrar godtar inte filen så här:\n")
                + ParameterFileMessage(checked).section(QStringLiteral("\n\n"), 1);
    state_->setText(state);
    QPalette palette = state_->palette();
    // The verdict shows in dark red unless the file is accepted and has no unknown keys.
    palette.setColor(QPalette::WindowText, checked.Ok() && checked.UnknownKeys.isEmpty()
                                               ? QApplication::palette(state_).color(QPalette::WindowText)
                                               : QColor(0xa0, 0x00, 0x00));
    state_->setPalette(palette);
    // After a save drops the decided unknown rows, the heading hides once none are left.
    if (unknownTitle_)
        unknownTitle_->setVisible(!unknown_.isEmpty());
}

// Shows the row's label, key, description, range and step. When the value is refused, the problem
// follows on a new line.
void TParameterEditor::showDetail(const TRow &row)
{
    const TParameterKey &key = *row.Key;
    const QString description = KeyDescription(key);
    QString text = QStringLiteral("%1 (%2)").arg(KeyLabel(key), key.Key);
    if (!description.isEmpty())
        text += QStringLiteral(": ") + description;
    text += QStringLiteral(". Värdet är %1, i steg om %2. Tomt: inte med i filen, och då skickas det inte.")
                .arg(ParameterRange(key), KeyStep(key));
    if (!row.Problem.isEmpty())
        text += QStringLiteral("\nGodtas inte: ") + row.Problem;
    detail_->setText(text);
}

bool TParameterEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Focus on a value box shows that row. Focus on any alarm box shows the LarmMask row. Either
    // way the widget is scrolled into view, and the event still goes on to QDialog.
    if (event->type() == QEvent::FocusIn) {
        RunHandler([&] {
            for (const TRow &row : rows_) {
                if (row.Box == watched) {
                    showDetail(row);
                    scroll_->ensureWidgetVisible(row.Box);
                }
            }
            for (QCheckBox *box : alarms_) {
                if (box == watched) {
                    if (const TRow *mask = rowOf(QStringLiteral("LarmMask")))
                        showDetail(*mask);
                    scroll_->ensureWidgetVisible(box);
                }
            }
        });
    }
    return QDialog::eventFilter(watched, event);
}

// Names the editor in the journal: the file's name, or unsavedSource_ while unsaved.
QString TParameterEditor::source() const
{
    return path_.isEmpty() ? unsavedSource_ : QFileInfo(path_).fileName();
}

// Refuses any document the import would refuse. doing fills the verb, "sparas" or "skickas".
bool TParameterEditor::usable(const QString &doing)
{
    const TParameterFileResult checked = current().Check(path_.isEmpty() ? QStringLiteral("ny.Txt") : path_);
    if (!checked.Ok()) {
        // section(…, 0, 0) keeps the message up to "Ingenting har skickats.", or the whole message
        // when that text is absent.
        QString message = ParameterFileMessage(checked);
        // The import's words say what it would do with the file; what the
        // editor does with it comes first.
        ::ShowMessage(QStringLiteral("Filen kan inte %1 så här: Ladda Parametrar skulle inte godta den.\n\n%2")
                          .arg(doing, message.section(QStringLiteral("\n\nIngenting har skickats."), 0, 0)));
        return false;
    }
    return true;
}

bool TParameterEditor::Save()
{
    // A new file goes through SaveAs for a name. Otherwise writeTo rechecks the document itself.
    if (path_.isEmpty())
        return SaveAs();
    return writeTo(path_);
}

bool TParameterEditor::SaveAs()
{
    // Checked before the dialog, so no name is asked for a file that would be refused; writeTo
    // checks again.
    if (!usable(QStringLiteral("sparas")))
        return false;
    SaveDialog->FileName = path_;
    if (!SaveDialog->Execute(this))
        return false;
    return writeTo(SaveDialog->FileName);
}

bool TParameterEditor::writeTo(const QString &path)
{
    if (!usable(QStringLiteral("sparas")))
        return false;
    const TParameterDocument document = current();
    const TParameterFileResult checked = document.Check(path);
    // Unknown keys still in the file need an explicit "Spara ändå" (answer 0). Any other answer,
    // including the default, stops the save.
    if (!checked.UnknownKeys.isEmpty()
        && AskQuestion(QStringLiteral("Filen har nycklar som Torvix inte känner till:\n\n%1\n\nNär filen skickas "
                                      "frågar Torvix först om de andra värdena ska skickas utan dem, och torvix-cli "
                                      "write godtar den inte utan --ignore-unknown.\n\nSpara ändå?")
                           .arg(UnknownKeysText(checked)),
                       {QStringLiteral("Spara ändå"), QStringLiteral("Avbryt")}, 1, 1)
               != 0)
        return false;
    const QByteArray bytes = document.ToBytes();
    QString error;
    // On failure nothing below runs, so opened_, path_ and the Touched marks stay as they were.
    if (!WriteFileSafely(path, bytes, error)) {
        ::ShowMessage(QStringLiteral("Parameterfilen kunde inte sparas:\n%1\n%2\n\nEn tidigare fil med samma namn "
                                     "är orörd.")
                          .arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    // The new opened_ is read back from the written bytes, so later comparisons and Modified are
    // judged against what the file now holds.
    opened_ = TParameterDocument::FromBytes(bytes);
    path_ = QFileInfo(path).absoluteFilePath();
    // The unknown keys left are the saved file's own now.
    for (const TUnknownRow &row : unknown_) {
        const bool gone = std::any_of(unknownFate_.cbegin(), unknownFate_.cend(),
                                      [&row](const auto &fate) { return fate.first == row.Key; });
        if (gone) {
            row.Label->hide();
            if (row.Rename)
                row.Rename->hide();
            row.Remove->hide();
        }
    }
    unknown_.erase(std::remove_if(unknown_.begin(), unknown_.end(),
                                  [this](const TUnknownRow &row) {
                                      return std::any_of(unknownFate_.cbegin(), unknownFate_.cend(),
                                                         [&row](const auto &fate) { return fate.first == row.Key; });
                                  }),
                   unknown_.end());
    // load clears unknownFate_, so it must come after the erase above, which still needs the
    // fates.
    load();
    detail_->setText(QStringLiteral("Sparad i %1.").arg(QDir::toNativeSeparators(path_)));
    return true;
}

void TParameterEditor::Send()
{
    if (!usable(QStringLiteral("skickas")))
        return;
    // While the editor is unsaved or modified, the file's Path is replaced by a description, so
    // messages about the sent values do not name a file on disk as their source.
    TParameterFileResult file = current().Check(path_.isEmpty() ? QStringLiteral("ny.Txt") : path_);
    if (path_.isEmpty())
        file.Path = QStringLiteral("%1 (inte sparad)").arg(unsavedSource_);
    else if (Modified())
        file.Path = QStringLiteral("%1 (med ändringar som inte är sparade)").arg(QDir::toNativeSeparators(path_));
    if (!AcceptUnknownKeys(file, TFileUse::Send))
        return;
    // With no OnSend set, nothing is sent and only the marks are redrawn.
    if (OnSend)
        OnSend(file, source());
    // The send may have changed ControllerValues, so the marks are worked out again.
    ShowControllerMarks();
}

// Public so that the owner can redraw the "≠" marks after the controller's values change.
void TParameterEditor::ShowControllerMarks()
{
    refresh();
}

bool TParameterEditor::mayClose()
{
    if (!Modified())
        return true;
    const QString name = path_.isEmpty() ? QStringLiteral("den nya filen") : QFileInfo(path_).fileName();
    enum { SaveFirst, Discard, Stay };
    // Both the default answer and Escape keep the window open. Spara closes only when Save
    // succeeds; a cancelled name or a failed write keeps the editor open.
    switch (AskQuestion(QStringLiteral("Ändringarna i %1 är inte sparade.\n\nSpara dem innan fönstret stängs?").arg(name),
                        {QStringLiteral("Spara"), QStringLiteral("Släng ändringarna"), QStringLiteral("Avbryt")}, Stay,
                        Stay)) {
    case SaveFirst:
        return Save();
    case Discard:
        return true;
    default:
        return false;
    }
}

// QDialog::reject would hide the dialog without a close event, so this closes it instead, which
// runs closeEvent's question.
void TParameterEditor::reject()
{
    close();
}

void TParameterEditor::closeEvent(QCloseEvent *event)
{
    bool close = true;
    // Once a close has been accepted, closing_ stops a later close event from asking again.
    if (!closing_)
        RunHandler([&] { close = mayClose(); });
    if (!close) {
        event->ignore();
        return;
    }
    closing_ = true;
    QDialog::closeEvent(event);
}
