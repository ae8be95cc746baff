/*
 * Routes every message box, question and exception display of the program through one place. Each
 * box takes the title kept here as its caption, and when a sink has been set the text goes to the
 * sink instead of a QMessageBox. Exceptions reach the display through notify, the last resort, or
 * through ShowCurrentException, which rethrows the active exception to learn its type.
 * ExceptionText builds the text, and ShowException chooses between a plain error box and one that
 * offers the line check set by SetLineCheckOffer. DialogParent gives each box its window and
 * ExecOnTop runs it.
 */
#include "Application.h"

#include "Exceptions.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Process-wide state read by the free functions below; an empty std::function means the real box
// is shown, or no line check is offered.
QString g_title;
TMessageSink g_sink;
TQuestionSink g_questions;
TMessageButtonSink g_buttons;
QString g_lineCheckCaption;
std::function<void()> g_lineCheck;

void showBox(TMessageKind kind, const QString &text)
{
    // The advice is added before the sink sees the text, so a sink receives exactly what a box
    // would show.
    const QString message = WithSystemCauseAdvice(text);
    if (g_sink) {
        g_sink(kind, message);
        return;
    }
    QMessageBox box(kind == TMessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                    TApplication::Title(), message, QMessageBox::Ok, DialogParent());
    ExecOnTop(box);
}

int boxWithButtons(TMessageKind kind, const QString &text, const QStringList &buttons)
{
    const QString message = WithSystemCauseAdvice(text);
    if (g_sink) {
        g_sink(kind, message);
        // With a message sink but no button sink, -1 is returned, the same answer as pressing OK.
        return g_buttons ? g_buttons(message, buttons) : -1;
    }
    QMessageBox box(kind == TMessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, TApplication::Title(),
                    message, QMessageBox::Ok, DialogParent());
    QList<QAbstractButton *> added;
    for (const QString &text : buttons)
        added.append(box.addButton(text, QMessageBox::ActionRole));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    ExecOnTop(box);
    // OK is not in added, so OK and Escape (mapped to OK) give -1; the second added button gives
    // 1.
    return int(added.indexOf(box.clickedButton()));
}

} // namespace

QWidget *DialogParent()
{
    // An open modal box comes first, so that a box opened from inside a dialog stacks above it;
    // then the active window, then a visible main window, else nullptr.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && qobject_cast<QMainWindow *>(window))
            return window;
    return nullptr;
}

int ExecOnTop(QDialog &dialog)
{
    // Shown before the modal loop starts, so that it can be raised above
    // its window and be given the keyboard there and then.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    return dialog.exec();
}

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

QString TApplication::Title()
{
    return g_title;
}

void TApplication::SetTitle(const QString &title)
{
    g_title = title;
    // Not the display name: Qt would append it to every window's caption.
    QCoreApplication::setApplicationName(title);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        qWarning("An exception crossed Qt's event handling (event type %d); run the handler inside RunHandler",
                 int(event->type()));
        ShowCurrentException();
    }
    // Reached only after a caught exception; true tells Qt the event was handled, so the program
    // goes on.
    return true;
}

void TApplication::ShowCurrentException() noexcept
{
    try {
        try {
            // Rethrowing the exception being handled lets the catch clauses below sort it by type.
            throw;
        } catch (const std::exception &error) {
            ShowException(error);
        } catch (...) {
            // Anything that is not a std::exception is shown as a default-constructed Exception.
            ShowException(Exception());
        }
    } catch (...) {
        // The display itself failed (no memory for the box): nothing is
        // left to tell the user with, and the program must go on.
    }
}

QString TApplication::ExceptionText(const std::exception &error)
{
    QString message;
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        message = own->Message();
    else
        message = QString::fromLocal8Bit(error.what());
    // The check compares character codes: a text ending in a letter, '?' or ':' gets a full stop,
    // while one ending in '!', ')' or '.' keeps its end, e.g. "Timeout" becomes "Timeout." but
    // "Done!" stays.
    if (!message.isEmpty() && message.at(message.size() - 1) > QChar(u'.'))
        message += u'.';
    // The port layer's English gets a Swedish line on what to do.
    if (const auto *serial = dynamic_cast<const ESerialError *>(&error)) {
        const QString advice = SerialAdvice(*serial);
        if (!advice.isEmpty())
            message += u'\n' + advice;
    }
    // So does the conversion's, right after it, before what came on the line.
    if (dynamic_cast<const EReplyError *>(&error)) {
        // With "A\nB" the advice lands between A and B; with no newline it is appended at the end.
        const qsizetype end = message.indexOf(u'\n');
        message.insert(end < 0 ? message.size() : end, u'\n' + ReplyErrorAdvice());
    }
    return message;
}

void TApplication::ShowException(const std::exception &error)
{
    if (dynamic_cast<const EReplyError *>(&error) && g_lineCheck) {
        // The line check's button is the only one added, so index 0 means it was pressed; OK gives
        // -1 and nothing runs. RunHandler keeps what the check throws from escaping.
        if (boxWithButtons(TMessageKind::Error, ExceptionText(error), {g_lineCheckCaption}) == 0)
            RunHandler(g_lineCheck);
        return;
    }
    showBox(TMessageKind::Error, ExceptionText(error));
}

void TApplication::SetLineCheckOffer(const QString &caption, std::function<void()> check)
{
    g_lineCheckCaption = caption;
    g_lineCheck = std::move(check);
}

void ShowMessage(const QString &message)
{
    showBox(TMessageKind::Information, message);
}

void ShowErrorBox(const QString &message)
{
    showBox(TMessageKind::Error, message);
}

void SetMessageSink(TMessageSink sink)
{
    g_sink = std::move(sink);
}

int AskQuestion(const QString &message, const QStringList &buttons, int defaultButton, int cancelButton)
{
    // The sink answers in place of the box and is never given cancelButton.
    if (g_questions)
        return g_questions(message, buttons, defaultButton);
    QMessageBox box(QMessageBox::Question, TApplication::Title(), message, QMessageBox::NoButton, DialogParent());
    QList<QAbstractButton *> added;
    for (const QString &text : buttons)
        added.append(box.addButton(text, QMessageBox::ActionRole));
    // An index outside the buttons is ignored, leaving Qt's own default or escape button.
    if (defaultButton >= 0 && defaultButton < added.size())
        box.setDefaultButton(qobject_cast<QPushButton *>(added.at(defaultButton)));
    if (cancelButton >= 0 && cancelButton < added.size())
        box.setEscapeButton(added.at(cancelButton));
    ExecOnTop(box);
    const int chosen = int(added.indexOf(box.clickedButton()));
    // A box closed with none of the added buttons clicked returns cancelButton as given, even when
    // it is out of range.
    return chosen >= 0 ? chosen : cancelButton;
}

int ShowMessage(const QString &message, const QStringList &buttons)
{
    return boxWithButtons(TMessageKind::Information, message, buttons);
}

int ShowErrorBox(const QString &message, const QStringList &buttons)
{
    return boxWithButtons(TMessageKind::Error, message, buttons);
}

void SetMessageButtonSink(TMessageButtonSink sink)
{
    g_buttons = std::move(sink);
}

void SetQuestionSink(TQuestionSink sink)
{
    g_questions = std::move(sink);
}
