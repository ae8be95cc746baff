#include "Application.h"
#include "Dialogs.h"
#include "Exceptions.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <stdexcept>

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    // The display adds a full stop only after a character that sorts after it.
    void exceptionText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "ie_NOpen - device not open" << "ie_NOpen - device not open.";
        QTest::newRow("digit") << "code 9" << "code 9.";
        QTest::newRow("full stop") << "Klart." << "Klart.";
        QTest::newRow("closing parenthesis") << "(fel)" << "(fel)";
        QTest::newRow("quote") << "'***'" << "'***'";
        QTest::newRow("letter after quote") << "'x' is not a valid integer value" << "'x' is not a valid integer value.";
        QTest::newRow("non-ASCII letter") << "Försök igen på nytt igen: ö" << "Försök igen på nytt igen: ö.";
        QTest::newRow("empty") << "" << "";
    }
    void exceptionText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(TApplication::ExceptionText(Exception(message)), shown);
    }

    // An exception out of an event handler is shown and the program goes on.
    void escapingExceptionIsShown()
    {
        QStringList shown;
        SetMessageSink([&](TMessageKind kind, const QString &text) {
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
        QCoreApplication::sendEvent(&thrower, &first);
        QEvent second(QEvent::Type(QEvent::User + 1));
        QCoreApplication::sendEvent(&thrower, &second);
        QCOMPARE(shown, (QStringList{"'x' is not a valid floating point value.", "other."}));
        SetMessageSink(nullptr);
    }

    // The last resort says that a handler let an exception through.
    void lastResortWarns()
    {
        SetMessageSink([](TMessageKind, const QString &) {});
        struct Thrower : QObject
        {
            bool event(QEvent *) override { throw EConvertError(QStringLiteral("x")); }
        } thrower;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("crossed Qt's event handling")));
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &event);
        SetMessageSink(nullptr);
    }

    // A guarded handler shows its error itself: nothing reaches Qt, and the
    // widget finishes the event that ran the handler.
    void guardedClick()
    {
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
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(runs, 2);
        QCOMPARE(shown, (QStringList{"'***' is not a valid floating point value.",
                                     "'***' is not a valid floating point value."}));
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
        RunHandler([] { throw 42; });
        RunHandler([] { throw std::runtime_error("ie_NOpen - device not open"); });
        int after = 0;
        RunHandler([&] { ++after; });
        QCOMPARE(shown, (QStringList{"", "ie_NOpen - device not open."}));
        QCOMPARE(after, 1);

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
        QCOMPARE(caption, QStringLiteral("Torvix"));
    }
};

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TApplication::SetTitle(QStringLiteral("Torvix"));
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
