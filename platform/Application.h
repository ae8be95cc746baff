#pragma once

#include <QApplication>

#include <exception>
#include <functional>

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
};

enum class TMessageKind { Information, Error };

// The simple message box: the message, an OK button, the title as caption.
void ShowMessage(const QString &message);
void ShowErrorBox(const QString &message);

// Replaces the boxes, so that tests can see what would have been shown.
using TMessageSink = std::function<void(TMessageKind, const QString &)>;
void SetMessageSink(TMessageSink sink);
