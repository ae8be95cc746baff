/*
 * Checks how TApplication turns exceptions into text for the user. It covers ExceptionText on
 * single messages, and exceptions thrown while an event is delivered, which are captured through
 * the message sink. main builds a real TApplication with a title before running the tests, so
 * sendEvent goes through that application object.
 */
#include "Application.h"
#include "Exceptions.h"

#include <QtTest>

#include <stdexcept>

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    // The display adds a full stop only after a character that sorts after it.
    void exceptionText_data()
    {
        // Each row pairs a raw message with the expected display. The rows put characters on both
        // sides of '.' in sort order, so ')' and the quote stay bare while digits and letters get
        // the stop.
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
        // The sink replaces the normal display, so the test collects each shown text instead, and
        // every report must be of the Error kind.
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
        // The program's own conversion error and a plain std::runtime_error both arrive, in order,
        // each with the full stop added.
        QCOMPARE(shown, (QStringList{"'x' is not a valid floating point value.", "other."}));
        // Cleared because the lambda holds a reference to the local list, which no longer exists
        // once this test returns.
        SetMessageSink(nullptr);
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
