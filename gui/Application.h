#pragma once

#include <QApplication>

class QDialog;

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// The application object: its title captions every message box, and an
// exception that escapes an event handler is shown and the program goes on.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    static QString Title();
    static void SetTitle(const QString &title);

    bool notify(QObject *receiver, QEvent *event) override;

    // The exception display: an error box with the message, a full stop
    // added when the last character sorts after the full stop.
    static void ShowException(const std::exception &error);
    static QString ExceptionText(const std::exception &error);
    // Shows the exception being handled; call only inside a catch block.
    static void ShowCurrentException() noexcept;

    // A reply that cannot be read has its cause on the line: its error box
    // offers a button with this caption beside OK, which runs check.
    static void SetLineCheckOffer(const QString &caption, std::function<void()> check);
};

// The edge of every event handler that can throw. Qt does not let an
// exception pass through its event handling: whatever it made on the way (the
// event itself, say) is never freed, and the widget misses the rest of the
// event. So each handler runs inside RunHandler, which hands what escapes to
// the exception display and returns normally:
//
//     connect(ui->Button, &QPushButton::clicked, this, Guarded([this] { ButtonClick(ui->Button); }));
//
// and in an event override or an event filter:
//
//     RunHandler([&] { EditExit(watched); });
//
// TApplication::notify still catches as a last resort, but says so with a
// warning: an exception that gets that far has already crossed Qt's frames.
template <class Handler>
void RunHandler(Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        TApplication::ShowCurrentException();
    }
}

// A handler wrapped in RunHandler, for connect(). It takes the signal's
// arguments that the handler takes, none if it takes none.
template <class Handler>
class TGuarded
{
public:
    explicit TGuarded(Handler handler) : handler_(std::move(handler)) {}

    template <class... Args, std::enable_if_t<std::is_invocable_v<Handler &, Args...>, int> = 0>
    void operator()(Args &&...args)
    {
        RunHandler([&] { handler_(std::forward<Args>(args)...); });
    }

private:
    Handler handler_;
};

template <class Handler>
TGuarded<std::decay_t<Handler>> Guarded(Handler &&handler)
{
    return TGuarded<std::decay_t<Handler>>(std::forward<Handler>(handler));
}

enum class TMessageKind { Information, Error };

// The simple message box: the message, an OK button, the title as caption.
void ShowMessage(const QString &message);
void ShowErrorBox(const QString &message);

// Replaces the boxes, so that tests can see what would have been shown.
using TMessageSink = std::function<void(TMessageKind, const QString &)>;
void SetMessageSink(TMessageSink sink);

// The simple message box with more buttons beside OK, each given as text.
// Returns the index of the button chosen; -1 for OK, Escape and the close
// box. The message sink sees the message as any other.
int ShowMessage(const QString &message, const QStringList &buttons);
// The same as an error box.
int ShowErrorBox(const QString &message, const QStringList &buttons);
// Presses a button of such a box in place of the user, so that tests can;
// without one, OK.
using TMessageButtonSink = std::function<int(const QString &message, const QStringList &buttons)>;
void SetMessageButtonSink(TMessageButtonSink sink);

// The window a box that Torvix opens belongs to: the active one, else the
// program's visible main window. A box with no window of its own may open
// behind it, and leave the program with no window that takes the keyboard.
QWidget *DialogParent();
// Shows a modal box on top of its window, with the keyboard, and runs it.
int ExecOnTop(QDialog &dialog);

// A question with buttons, the first one given as text. Returns the index of
// the button chosen; Escape and the close box choose cancelButton, Enter
// the defaultButton.
int AskQuestion(const QString &message, const QStringList &buttons, int defaultButton, int cancelButton);
// Answers the questions in place of the user, so that tests can.
using TQuestionSink = std::function<int(const QString &message, const QStringList &buttons, int defaultButton)>;
void SetQuestionSink(TQuestionSink sink);
