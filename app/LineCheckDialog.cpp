/*
 * Lays out a line check's result: an information or warning icon beside its bold summary, the
 * evidence and the advice as bulleted text that can be selected, and a row of buttons. Each button
 * ends the dialog with its own result. Stäng rejects, Visa trafik returns ShowTraffic, and Sök på
 * andra portar, present only when asked for, returns SearchPorts; the caller acts on that value
 * after exec.
 */
#include "LineCheckDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

QLabel *TextLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // What it saw is worth copying into a message to whoever helps.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QString Bullets(const QStringList &lines)
{
    // Each line gets a bullet, and the lines are joined by newlines: {"a", "b"} gives "• a\n• b".
    // An empty list gives an empty string.
    QStringList bulleted;
    for (const QString &line : lines)
        bulleted << QStringLiteral("• ") + line;
    return bulleted.join(u'\n');
}

} // namespace

TLineCheckDialog::TLineCheckDialog(const TLineCheck &check, bool searchPorts, QWidget *parent)
    : QDialog(parent), check_(check)
{
    setObjectName(QStringLiteral("LineCheckDialog"));
    setWindowTitle(QStringLiteral("Felsök förbindelsen – %1").arg(check.Port));

    auto *icon = new QLabel(this);
    // Only an answering controller counts as fine. Every other finding gets the warning icon.
    const bool fine = check.Finding == TLineFinding::Answers;
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(fine ? QStyle::SP_MessageBoxInformation : QStyle::SP_MessageBoxWarning, nullptr, this)
                        .pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);

    summary_ = TextLabel(check.Summary, this);
    summary_->setObjectName(QStringLiteral("Summary"));
    QFont bold = summary_->font();
    bold.setBold(true);
    summary_->setFont(bold);
    auto *seenTitle = new QLabel(QStringLiteral("Det här såg Torvix:"), this);
    evidence_ = TextLabel(Bullets(check.Evidence), this);
    evidence_->setObjectName(QStringLiteral("Evidence"));
    auto *adviceTitle = new QLabel(QStringLiteral("Gör så här:"), this);
    advice_ = TextLabel(Bullets(check.Advice), this);
    advice_->setObjectName(QStringLiteral("Advice"));
    for (QLabel *title : {seenTitle, adviceTitle}) {
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
    }
    // Lines of a readable length; the labels wrap within it.
    const int width = fontMetrics().averageCharWidth() * 72;
    for (QLabel *label : {summary_, evidence_, advice_})
        label->setMinimumWidth(width);

    auto *buttons = new QDialogButtonBox(this);
    if (searchPorts) {
        search_ = buttons->addButton(QStringLiteral("&Sök på andra portar…"), QDialogButtonBox::ActionRole);
        search_->setObjectName(QStringLiteral("SearchButton"));
        connect(search_, &QPushButton::clicked, this, [this] { done(SearchPorts); });
    }
    traffic_ = buttons->addButton(QStringLiteral("Visa &trafik"), QDialogButtonBox::ActionRole);
    traffic_->setObjectName(QStringLiteral("TrafficButton"));
    connect(traffic_, &QPushButton::clicked, this, [this] { done(ShowTraffic); });
    close_ = buttons->addButton(QStringLiteral("Stäng"), QDialogButtonBox::RejectRole);
    close_->setObjectName(QStringLiteral("CloseButton"));
    // With Stäng as the default button, Enter closes the dialog rather than starting a search.
    close_->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QGridLayout(this);
    // The icon spans the five text rows in column 0.
    layout->addWidget(icon, 0, 0, 5, 1);
    layout->addWidget(summary_, 0, 1);
    layout->addWidget(seenTitle, 1, 1);
    layout->addWidget(evidence_, 2, 1);
    layout->addWidget(adviceTitle, 3, 1);
    layout->addWidget(advice_, 4, 1);
    // Row 5 stays empty as a half-line gap above the buttons.
    layout->setRowMinimumHeight(5, fontMetrics().height() / 2);
    layout->addWidget(buttons, 6, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    close_->setFocus();
}
