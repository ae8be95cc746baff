/*
 * Shows the traffic log in a window of its own and saves it to a text file. Each time the window
 * is shown it refills its read-only view from the whole log. It then follows TTrafficLog::Appended
 * until it is hidden, so a hidden window takes no updates. Save asks for a path through the
 * window's own save dialog, builds the text with FileText and writes it with WriteFileSafely,
 * telling the user on failure.
 */
#include "TrafficView.h"

#include "Application.h"
#include "Dialogs.h"
#include "SafeFile.h"
#include "ScreenFit.h"
#include "TorvixVersion.h"
#include "TrafficLog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TFormTraffic::TFormTraffic(TTrafficLog &log, QWidget *parent) : QWidget(parent, Qt::Window), log_(log)
{
    setObjectName(QStringLiteral("FormTraffic"));
    setWindowTitle(QStringLiteral("Trafik på serielinjen"));
    lines_ = new QPlainTextEdit(this);
    lines_->setObjectName(QStringLiteral("Lines"));
    lines_->setReadOnly(true);
    lines_->setLineWrapMode(QPlainTextEdit::NoWrap);
    lines_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The view holds at most as many lines as the log and drops its oldest first, so appended
    // lines never outgrow it.
    lines_->setMaximumBlockCount(int(log_.Capacity()));

    auto *buttons = new QDialogButtonBox(this);
    saveButton_ = buttons->addButton(QStringLiteral("&Spara..."), QDialogButtonBox::ActionRole);
    saveButton_->setObjectName(QStringLiteral("ButtonSave"));
    QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
    connect(saveButton_, &QPushButton::clicked, this, Guarded([this] { Save(); }));
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lines_);
    layout->addWidget(buttons);
    resize(620, 360);
    KeepOnScreen(this);
    // A window of its own, not a dialog: Escape closes it as it would one.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // The save dialog is the window's own, owned through SaveDialog1.
    SaveDialog1 = std::make_unique<TSaveDialog>();
    SaveDialog1->DefaultExt = QStringLiteral("txt");
    SaveDialog1->Filter = QStringLiteral("Textfiler (*.txt)|*.txt|Alla filer (*)|*");
    SaveDialog1->SettingsKey = QStringLiteral("trafik");
    SaveDialog1->Title = QStringLiteral("Spara trafiken");
}

TFormTraffic::~TFormTraffic() = default;

void TFormTraffic::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Lines logged while the window was hidden never reached the view, so it is rebuilt from the
    // log first.
    refill();
    // UniqueConnection keeps a second show without a hide from connecting twice, which would add
    // each frame twice.
    connect(&log_, &TTrafficLog::Appended, this, &TFormTraffic::append, Qt::UniqueConnection);
}

void TFormTraffic::hideEvent(QHideEvent *event)
{
    // A closed window follows nothing, so that it costs a pass nothing.
    disconnect(&log_, &TTrafficLog::Appended, this, &TFormTraffic::append);
    QWidget::hideEvent(event);
}

void TFormTraffic::refill()
{
    QStringList lines;
    lines.reserve(log_.Count());
    // The lines are gathered and set in one call rather than appended one by one.
    for (qsizetype i = 0; i < log_.Count(); ++i)
        lines << TTrafficLog::Line(log_.Entry(i));
    lines_->setPlainText(lines.join(u'\n'));
    // The cursor goes to the end so the newest frames are in view.
    lines_->moveCursor(QTextCursor::End);
}

void TFormTraffic::append(const TTrafficEntry &entry)
{
    lines_->appendPlainText(TTrafficLog::Line(entry));
}

QString TFormTraffic::FileText() const
{
    QString text = QStringLiteral("Torvix " TORVIX_VERSION ", trafik på serielinjen, sparad %1\n")
                       .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // The "Från" line appears only when there is an entry to date it. Dropped counts lines pushed
    // out of the log: with 3, the heading says "(3 äldre rader …)".
    if (log_.Count() > 0)
        text += QStringLiteral("Från %1\n").arg(log_.Entry(0).Time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (log_.Dropped() > 0)
        text += QStringLiteral("(%1 äldre rader har fått ge plats åt nyare)\n").arg(log_.Dropped());
    text += u'\n';
    for (qsizetype i = 0; i < log_.Count(); ++i)
        text += TTrafficLog::Line(log_.Entry(i)) + u'\n';
    return text;
}

bool TFormTraffic::Save()
{
    if (!SaveDialog1->Execute(this))
        return false;
    // FileText ends lines with \n. On Windows each becomes \r\n before the text is encoded as
    // UTF-8.
    QString text = FileText();
#ifdef Q_OS_WIN
    // The line ends of the system's own text files.
    text.replace(u'\n', QStringLiteral("\r\n"));
#endif
    QString error;
    // A failed write tells the user and returns false, the same result as a cancelled dialog.
    if (!WriteFileSafely(SaveDialog1->FileName, text.toUtf8(), error)) {
        ShowErrorBox(QStringLiteral("Kunde inte spara %1: %2").arg(QDir::toNativeSeparators(SaveDialog1->FileName), error));
        return false;
    }
    return true;
}
