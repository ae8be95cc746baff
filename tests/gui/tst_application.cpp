/*
 * Tests the application's error display and dialog helpers: how an exception's text is shown, how
 * advice for a known system cause is added to error messages, how exceptions escaping event
 * handlers or guarded slots are reported, how file filters become Qt filter strings, and how the
 * modal question box answers. Most tests install a lambda with SetMessageSink to capture the text
 * each display would show, and reset it to nullptr at the end so later tests do not call a lambda
 * whose captured locals are gone. main builds the TApplication and sets its title before any test
 * runs, because question() checks the box caption.
 */
#include "Application.h"
#include "Dialogs.h"
#include "Exceptions.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    // The display adds a full stop only after a character that sorts after it.
    void exceptionText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // A letter or digit gets the full stop, while '.', ')' and a quote are left alone. The
        // "letter after quote" row shows that only the last character decides. The non-ASCII row
        // shows that letters beyond ASCII count too.
        QTest::newRow("letter") << "ie_NOpen - device not open" << "ie_NOpen - device not open.";
        QTest::newRow("digit") << "code 9" << "code 9.";
        QTest::newRow("full stop") << "Klart." << "Klart.";
        QTest::newRow("closing parenthesis") << "(fel)" << "(fel)";
        QTest::newRow("quote") << "'***'" << "'***'";
        QTest::newRow("letter after quote") << "'x' is not a valid integer value" << "'x' is not a valid integer value.";
        QTest::newRow("non-ASCII letter") << "Försök igen på nytt igen: ö" << "Försök igen på nytt igen: ö.";
        // An empty message has no last character, so nothing is appended.
        QTest::newRow("empty") << "" << "";
    }
    void exceptionText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(TApplication::ExceptionText(Exception(message)), shown);
    }

    // The system's words for a cause, in whatever language the system has
    // them, get the Swedish line right after the line that holds them, in
    // every box; a message that already has it, or names no such cause,
    // stays as it is.
    void systemCauses_data()
    {
        QTest::addColumn<QString>("message"); // %1: the system's words
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("added"); // how the Swedish line begins; empty: nothing added
        const QString journal = QStringLiteral("Ändringsloggen kan inte skrivas:\n/data/ändringar.tsv\n%1");
        const QString inline_ = QStringLiteral("Spårfilen kan inte skrivas: /x/spår.txt (%1)");
        // Only these beginnings are compared, with startsWith below, so each constant needs only
        // to be a prefix of the advice line.
        const QString full = QStringLiteral("Disken är full");
        const QString denied = QStringLiteral("Din användare får inte skriva eller läsa här");
        const QString refused = QStringLiteral("Systemet tillåter inte det här");
#ifdef Q_OS_WIN
        QTest::newRow("disk full") << journal << int(ERROR_DISK_FULL) << full;
        QTest::newRow("disk full, in a sentence") << inline_ << int(ERROR_HANDLE_DISK_FULL) << full;
        QTest::newRow("access denied") << journal << int(ERROR_ACCESS_DENIED) << denied;
        QTest::newRow("write protected") << inline_ << int(ERROR_WRITE_PROTECT) << refused;
        QTest::newRow("file in use") << journal << int(ERROR_SHARING_VIOLATION)
                                     << QStringLiteral("Ett annat program har filen öppen");
        // File not found has no advice, so the box text must come back unchanged.
        QTest::newRow("another cause") << journal << int(ERROR_FILE_NOT_FOUND) << QString();
#else
        QTest::newRow("disk full") << journal << ENOSPC << full;
        QTest::newRow("disk full, in a sentence") << inline_ << ENOSPC << full;
        // A quota error gets the same advice as a full disk. Likewise EPERM and EROFS share the
        // "not allowed" line.
        QTest::newRow("quota") << journal << EDQUOT << full;
        QTest::newRow("permission denied") << journal << EACCES << denied;
        QTest::newRow("permission denied, in a sentence") << inline_ << EACCES << denied;
        QTest::newRow("not permitted") << journal << EPERM << refused;
        QTest::newRow("read-only") << inline_ << EROFS << refused;
        QTest::newRow("another cause") << journal << ENOENT << QString();
#endif
    }
    void systemCauses()
    {
        QFETCH(QString, message);
        QFETCH(int, code);
        QFETCH(QString, added);
        QStringList shown;
        // The kind is ignored here. Only the text of both displays is collected for comparison.
        SetMessageSink([&](TMessageKind, const QString &text) { shown << text; });
        // Both ways the program gets the words: through Qt and from the system.
#ifdef Q_OS_WIN
        const QStringList words{qt_error_string(code)};
#else
        const QStringList words{qt_error_string(code), QString::fromLocal8Bit(std::strerror(code))};
#endif
        for (const QString &word : words) {
            shown.clear();
            // The words are trimmed so that trailing whitespace or a newline in the system's
            // string does not add a line and upset the line counts compared below.
            const QString text = message.arg(word.trimmed());
            ShowErrorBox(text);
            ShowMessage(text, {QStringLiteral("Felsök förbindelsen…")});
            // Each call must produce exactly one message, and the plain error box and the box with
            // an extra button must show identical text, so the advice is added the same way for
            // both.
            QCOMPARE(shown.size(), 2);
            QCOMPARE(shown.at(1), shown.at(0));
            const QStringList before = text.split(u'\n');
            const QStringList after = shown.at(0).split(u'\n');
            if (added.isEmpty()) {
                QCOMPARE(after, before);
                continue;
            }
            // The cause's line, then the Swedish, then the rest as it was.
            QCOMPARE(after.size(), before.size() + 1);
            // filter keeps the lines that contain the words and value(0) takes the first of them,
            // or an empty string if there is none. indexOf then returns its position, or -1. This
            // gives 2 for the journal template and 0 for the inline one.
            const qsizetype cause = before.indexOf(before.filter(word.trimmed()).value(0));
            QVERIFY(cause >= 0);
            QCOMPARE(after.mid(0, cause + 1), before.mid(0, cause + 1));
            QVERIFY2(after.at(cause + 1).startsWith(added), qPrintable(after.at(cause + 1)));
            QCOMPARE(after.mid(cause + 2), before.mid(cause + 1));
            // Applying the advice again must change nothing, so text that has passed through twice
            // never gets a second advice line.
            QCOMPARE(WithSystemCauseAdvice(shown.at(0)), shown.at(0));
        }
        SetMessageSink(nullptr);
    }

    // An exception out of an event handler is shown and the program goes on.
    void escapingExceptionIsShown()
    {
        QStringList shown;
        SetMessageSink([&](TMessageKind kind, const QString &text) {
            // Each escaping exception must be reported as an error, not as another kind of
            // message.
            QCOMPARE(kind, TMessageKind::Error);
            shown << text;
        });
        struct Thrower : QObject
        {
            bool event(QEvent *e) override
            {
                if (e->type() == QEvent::User)
                    throw EConvertError(QStringLiteral("'x' is not a valid floating point value"));
                if (e->type() == QEvent::User + 1)
                    throw std::runtime_error("other");
                return QObject::event(e);
            }
        } thrower;
        QEvent first(QEvent::User);
        // sendEvent dispatches through the application object. The comparison below needs both
        // throws to become shown messages while the test goes on. The second throw is a plain
        // std::runtime_error, which shows that exceptions outside the program's own hierarchy are
        // reported too.
        QCoreApplication::sendEvent(&thrower, &first);
        QEvent second(QEvent::Type(QEvent::User + 1));
        QCoreApplication::sendEvent(&thrower, &second);
        QCOMPARE(shown, (QStringList{"'x' is not a valid floating point value.", "other."}));
        SetMessageSink(nullptr);
    }

    // The last resort says that a handler let an exception through.
    void lastResortWarns()
    {
        // The text is discarded, because only the warning matters here.
        SetMessageSink([](TMessageKind, const QString &) {});
        struct Thrower : QObject
        {
            bool event(QEvent *) override { throw EConvertError(QStringLiteral("x")); }
        } thrower;
        // The test fails unless a warning matching this pattern is emitted while the event is
        // handled.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("crossed Qt's event handling")));
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &event);
        SetMessageSink(nullptr);
    }

    // A guarded handler shows its error itself: nothing reaches Qt, and the
    // widget finishes the event that ran the handler.
    void guardedClick()
    {
        // Any warning matching this pattern fails the test. Guarded must therefore catch the
        // exception before it reaches the last resort exercised in lastResortWarns.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("crossed Qt")));
        QStringList shown;
        SetMessageSink([&](TMessageKind kind, const QString &text) {
            QCOMPARE(kind, TMessageKind::Error);
            shown << text;
        });
        QPushButton button(QStringLiteral("Läs"));
        int runs = 0;
        QObject::connect(&button, &QPushButton::clicked, &button, Guarded([&] {
                             ++runs;
                             throw EConvertError(QStringLiteral("'***' is not a valid floating point value"));
                         }));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // The second click shows that the slot stays connected and reports again after throwing.
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(runs, 2);
        QCOMPARE(shown, (QStringList{"'***' is not a valid floating point value.",
                                     "'***' is not a valid floating point value."}));
        // A button still down would mean the mouse-release handling was cut short by the exception
        // inside the clicked handler.
        QVERIFY(!button.isDown());
        SetMessageSink(nullptr);
    }

    // The wrapped handler gets the signal's arguments it asks for.
    void guardedTakesArguments()
    {
        QAction action(QStringLiteral("Växla"));
        action.setCheckable(true);
        QList<bool> seen;
        QObject::connect(&action, &QAction::triggered, &action, Guarded([&](bool checked) { seen << checked; }));
        // Triggering a checkable action toggles it, so the first call delivers true and the second
        // delivers false.
        action.trigger();
        action.trigger();
        QCOMPARE(seen, (QList<bool>{true, false}));
    }

    // Whatever is thrown, RunHandler returns; a thrown non-exception shows an
    // empty message, and a display that fails itself is swallowed.
    void runHandlerReturns()
    {
        QStringList shown;
        SetMessageSink([&](TMessageKind, const QString &text) { shown << text; });
        // An int carries no message, so the display shows an empty string, as the first expected
        // entry confirms.
        RunHandler([] { throw 42; });
        RunHandler([] { throw std::runtime_error("ie_NOpen - device not open"); });
        int after = 0;
        // The counter shows that a handler that does not throw still runs normally after failed
        // ones.
        RunHandler([&] { ++after; });
        QCOMPARE(shown, (QStringList{"", "ie_NOpen - device not open."}));
        QCOMPARE(after, 1);

        // Here the display itself throws. Reaching the next line shows that RunHandler swallows
        // that too.
        SetMessageSink([](TMessageKind, const QString &) { throw std::bad_alloc(); });
        RunHandler([] { throw EConvertError(QStringLiteral("x")); });
        SetMessageSink(nullptr);
    }

    // The real question box: Enter takes the default, Escape the cancel
    // button, a click the button clicked.
    // A file dialog's filter as Qt's file dialog shows it: each pattern once.
    void fileFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        // A name that already ends with its own pattern in parentheses is kept, with or without a
        // blank. Otherwise " (patterns)" is appended, with ';' turned into a space, so
        // "Text|*.txt;*.Txt" gives "Text (*.txt *.Txt)". A different pattern in the name does not
        // count.
        QTest::newRow("name with its pattern") << "Parameterfil(*.Txt)|*.Txt" << QStringList{"Parameterfil(*.Txt)"};
        QTest::newRow("name alone") << "Hexfiles|*.Hex" << QStringList{"Hexfiles (*.Hex)"};
        QTest::newRow("name with a blank and its pattern") << "PDF-fil (*.pdf)|*.pdf" << QStringList{"PDF-fil (*.pdf)"};
        QTest::newRow("two") << "Loggfiler (*.Log)|*.Log|Alla filer|*.*"
                             << QStringList{"Loggfiler (*.Log)", "Alla filer (*.*)"};
        QTest::newRow("several patterns") << "Text|*.txt;*.Txt" << QStringList{"Text (*.txt *.Txt)"};
        QTest::newRow("another pattern in the name") << "Text (*.ini)|*.txt" << QStringList{"Text (*.ini) (*.txt)"};
    }
    void fileFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        QCOMPARE(TFileDialog::QtFilters(filter), shown);
    }

    void question_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("click");
        QTest::addColumn<int>("expected");
        // AskQuestion below is given default 2 and cancel 1, so Enter yields 2 and Escape yields
        // 1. The click row presses entry 0 of the box's button list and expects 0. The key 0 in
        // that row is never used.
        QTest::newRow("enter") << int(Qt::Key_Return) << -1 << 2;
        QTest::newRow("escape") << int(Qt::Key_Escape) << -1 << 1;
        QTest::newRow("click") << 0 << 0 << 0;
    }
    void question()
    {
        QFETCH(int, key);
        QFETCH(int, click);
        QFETCH(int, expected);
        const QStringList buttons{QStringLiteral("Skicka"), QStringLiteral("Avbryt"), QStringLiteral("Släng")};
        QString caption;
        // AskQuestion blocks in the box's event loop. A zero-delay timer fires inside that loop,
        // once the box is the active modal widget.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            caption = box->windowTitle();
            if (click >= 0)
                box->buttons().at(click)->click();
            else
                QTest::keyClick(box, Qt::Key(key));
        });
        QCOMPARE(AskQuestion(QStringLiteral("Skicka ändringarna?"), buttons, 2, 1), expected);
        // The caption comes from the title set in main, not from AskQuestion's arguments.
        QCOMPARE(caption, QStringLiteral("Torvix"));
    }
};

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    // The title must be set before qExec, because question() reads it from the box.
    TApplication::SetTitle(QStringLiteral("Torvix"));
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
