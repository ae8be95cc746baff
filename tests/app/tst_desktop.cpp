/*
 * Tests the desktop side of the program with Qt Test, where each private slot of TestDesktop is
 * one test and each `_data` slot feeds rows to the slot of the same name. Helpers in the anonymous
 * namespace read the handbook HTML and pull out marked spans, table rows, menu paths and button
 * captions, so tests can hold the handbook against the live window. The tests share a scratch
 * folder that stands as HOME and holds the settings file. They also share the `form` and `sim`
 * members, which cleanup resets, and `shown`, which gathers every message the sink installed in
 * init receives. initTestCase must run before any window is built, because it redirects HOME, the
 * settings file and the default locale.
 */
#include "About.h"
#include "Handbook.h"
#include "Application.h"
#include "ChangesDialog.h"
#include "CommandLine.h"
#include "ComPort.h"
#include "CompareDialog.h"
#include "Dialogs.h"
#include "ExitCodes.h"
#include "FileQuestions.h"
#include "Led.h"
#include "LineCheckDialog.h"
#include "ParamMain.h"
#include "ParameterDocument.h"
#include "ParameterEditor.h"
#include "ParameterPoints.h"
#include "ParameterValues.h"
#include "PortChooser.h"
#include "Probe.h"
#include "SerialPorts.h"
#include "ServiceRecordDialog.h"
#include "QtTranslations.h"
#include "Settings.h"
#include "SimulatorProcess.h"
#include "SmIOList.h"
#include "TorvixVersion.h"
#include "TrafficLog.h"
#include "TrafficView.h"
#include "WindowPlacement.h"
#include "ui_ParamMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QComboBox>
#include <QDesktopServices>
#include <QRegularExpression>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QToolButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QtTest>

namespace {

// The steady status bar text of a window that has not yet talked to the controller;
// statusBarFirstSteps compares it exactly, so a change to the window's wording must be made here
// as well.
const QString FirstSteps =
    QStringLiteral("Anslut kabeln till styrsystemet och tryck på \"Styrsystem ==> Formulär\" för att läsa värdena.");

// A parameter file with one line per key, using commas as decimal separators; statusBarAfterPasses
// loads it through Button1 and expects the write report to count KeyCount values, so a key the
// program gains needs a line here too.
const QByteArray FullFile = "[Parametrar]\nT1=10\nT2=2,5\nT2B=100\nT3=1\nT4=5\nPeriodtid=2,5\nT7=3\nT8=4\nVMax=73,728\n"
                            "VTill=0\nReduceringstid=4294,9\nReduceringsprocent=50\nN_FelInnanLarm=3\nPulsKvotMax=255\n"
                            "PulsKvotMin=10\nDriftTid=0\nDriftGrans=65535\nTempSet=70\nPT=3\nPN=4\nIntegrator=120\n"
                            "LarmMask=63\nLarmTemp=95\nMaxTid=180\n";

// The frame of the window as the window lays it out: the Part's place and
// the client area, with room for a caption bar and borders.
const QMargins Frame(4, 32, 4, 4);

// The handbook as it stands in the source tree, the one F1 opens from a build.
QString handbookText()
{
    // If the handbook cannot be opened, the result is an empty string, so the handbook tests fail
    // on their own emptiness checks instead of crashing.
    QFile file(HandbookPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The plain text of every span of the handbook marked with a class
// ("meny", "knapp"), one space wherever the HTML breaks a line.
QStringList handbookMarked(const QString &html, const QString &mark)
{
    // The match is non-greedy and lets '.' cross line breaks, so a span that wraps in the HTML is
    // still one match and ends at the first closing tag; a span nested inside a marked span would
    // cut the text short. The mark goes into the pattern unescaped.
    const QRegularExpression span(QStringLiteral("<span class=\"%1\">(.*?)</span>").arg(mark),
                                  QRegularExpression::DotMatchesEverythingOption);
    QStringList texts;
    // Each capture passes through QTextDocumentFragment, which drops inner tags and decodes
    // entities; simplified() then folds every run of whitespace into one space, so "Fil →\n
    // Avsluta" becomes "Fil → Avsluta".
    for (const QRegularExpressionMatch &match : span.globalMatch(html))
        texts << QTextDocumentFragment::fromHtml(match.captured(1)).toPlainText().simplified();
    // Duplicates are dropped and the first occurrence keeps its place, so a caption named many
    // times in the handbook is checked once.
    texts.removeDuplicates();
    return texts;
}

// The rows of a table of the handbook, by its id: each row's cells as text.
QList<QStringList> handbookTable(const QString &html, const QString &id)
{
    // The opening tag must match exactly, so a table with any attribute other than the id is not
    // found. The closing tag is searched from the table's start, so the first "</table>" after it
    // ends the table.
    const qsizetype start = html.indexOf(QStringLiteral("<table id=\"%1\">").arg(id));
    const qsizetype end = html.indexOf(QStringLiteral("</table>"), start);
    // A missing table gives an empty list; handbookExitCodes and handbookKeys then fail their
    // comparisons instead of reading another table.
    if (start < 0 || end < 0)
        return {};
    // Compiled once and reused across calls. Only td cells are taken, so a header row made of th
    // cells yields no cells and is skipped below.
    static const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cell(QStringLiteral("<td[^>]*>(.*?)</td>"), QRegularExpression::DotMatchesEverythingOption);
    QList<QStringList> rows;
    // Matching runs on the slice between the table's start and its closing tag, so rows of later
    // tables never leak in; a table nested inside this one would end the slice early.
    for (const QRegularExpressionMatch &r : row.globalMatch(html.mid(start, end - start))) {
        QStringList cells;
        for (const QRegularExpressionMatch &c : cell.globalMatch(r.captured(1)))
            cells << QTextDocumentFragment::fromHtml(c.captured(1)).toPlainText().simplified();
        if (!cells.isEmpty())
            rows << cells;
    }
    return rows;
}

// A caption as the user reads it: without the marks of access letters.
QString shownCaption(const QString &text)
{
    // Each '&' is dropped and the character after it is kept as written, so "&Fil" gives "Fil" and
    // "&&" gives a single '&'. A lone '&' at the very end is kept, because there is nothing after
    // it to take.
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

// Every menu and item of a menu bar as a path ("Fil", "Fil → Ändra värden…");
// items holds the items alone.
void menuPaths(const QList<QAction *> &actions, const QString &above, QStringList &paths, QStringList &items)
{
    // Walks depth-first in menu order. Every menu and item goes into paths, but only leaf items go
    // into items. For a bar holding "&Fil" with the child "&Avsluta", paths gets "Fil" and "Fil →
    // Avsluta", while items gets only "Fil → Avsluta". Separators are skipped and add nothing.
    for (const QAction *action : actions) {
        if (action->isSeparator())
            continue;
        const QString path = (above.isEmpty() ? QString() : above + QStringLiteral(" → ")) + shownCaption(action->text());
        paths << path;
        if (action->menu())
            menuPaths(action->menu()->actions(), path, paths, items);
        else
            items << path;
    }
}

// findChildren searches all descendants, so hidden buttons and the buttons of nested widgets are
// counted too, each with its access marks removed.
QStringList buttonCaptions(const QWidget &widget)
{
    QStringList captions;
    for (const QAbstractButton *button : widget.findChildren<QAbstractButton *>())
        captions << shownCaption(button->text());
    return captions;
}
} // namespace

// Stands in for the browser: notes what it was asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // URLs in the order they were asked for; the handbook test expects exactly one.
    QList<QUrl> opened;
public slots:
    // QDesktopServices reaches this slot by the name "open" given to setUrlHandler, so it must
    // stay a slot taking one const QUrl reference.
    void open(const QUrl &url) { opened.append(url); }
};

// The desktop side of the program: command line, placement, remembered
// settings, status bar, traffic window, About box and Qt's Swedish texts.
class TestDesktop : public QObject
{
    Q_OBJECT

private:
    // Removed together with everything in it when the test object is destroyed; HOME, the settings
    // file and several links live inside it.
    QTemporaryDir scratch;
    // Reset by cleanup so each test starts with a new window; tests reset it midway and build a
    // new one to act as a restart of the program.
    std::unique_ptr<TFormMain> form;
    // Reset after the form in cleanup, so the form's port is let go before the simulator behind it
    // stops.
    std::unique_ptr<SimulatorProcess> sim;
    // Every text the message sink received since init; tests count it to tell a quiet success from
    // a reported failure.
    QStringList shown;

    // The window is shown before it is returned, so whatever the form does when shown, such as
    // placement, has already run when the test looks at it.
    std::unique_ptr<TFormMain> newForm()
    {
        auto f = std::make_unique<TFormMain>();
        f->show();
        return f;
    }

    // Replaces any earlier simulator and returns false if it cannot start. An empty deviceName
    // means the simulator's own device. PortPrompt then answers the chooser with that device
    // instead of opening a dialog.
    bool startSimulator(TFormMain &f, const QString &deviceName = QString())
    {
        sim = std::make_unique<SimulatorProcess>();
        if (!sim->start())
            return false;
        const QString device = deviceName.isEmpty() ? sim->devicePath() : deviceName;
        // The device is captured by value, so the prompt stays valid after this function returns.
        f.ComPort1->PortPrompt = [device](QString &chosen) {
            chosen = device;
            return true;
        };
        return true;
    }

    // Where file dialogs are expected to start on a first run, since HOME points at the scratch
    // home set up in initTestCase.
    QString documents() const { return scratch.filePath(QStringLiteral("home/Documents")); }

    // SkipEmptyParts drops the piece after a trailing newline, so an empty view gives an empty
    // list and each frame counts as one line.
    static QStringList viewLines(TFormTraffic &view)
    {
        return view.Lines()->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    // Runs once, before every test; each step here must precede the first TFormMain, which reads
    // the settings and the documents folder.
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        // A home of the test's own, with a documents folder; the program's
        // folder is the working folder, as when started from a menu.
        QVERIFY(QDir(scratch.path()).mkpath(QStringLiteral("home/Documents")));
        // encodeName turns the path into the local 8-bit form that environment variables hold.
        qputenv("HOME", QFile::encodeName(scratch.filePath(QStringLiteral("home"))));
        qunsetenv("XDG_DOCUMENTS_DIR");
        // Set before any settings call, so no test touches the user's own settings file.
        TSettings::SetFileName(scratch.filePath(QStringLiteral("settings.conf")));
        // Makes Swedish the default locale for every test, for whatever formats through QLocale's
        // default.
        QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
    }
    // Runs before each test: removing the settings file stops remembered ports, folders and
    // positions from leaking between tests, and the sink collects messages instead of showing
    // them.
    void init()
    {
        QFile::remove(TSettings::FileName());
        shown.clear();
        SetMessageSink([this](TMessageKind, const QString &text) { shown << text; });
    }
    // The window goes before the simulator. Both sinks are cleared, because a sink may capture
    // locals of a finished test by reference, as the question sink in handbookButtons does.
    void cleanup()
    {
        form.reset();
        sim.reset();
        SetMessageSink(nullptr);
        SetQuestionSink(nullptr);
    }

    // The settings are the test's own, never the user's.
    void settingsAreIsolated()
    {
        // The path must be the scratch one set in initTestCase; the test then shows that a single
        // setter call is enough for the file to exist.
        QCOMPARE(TSettings::FileName(), scratch.filePath(QStringLiteral("settings.conf")));
        TSettings::SetLastPort(QStringLiteral("/dev/ttyUSB9"));
        QVERIFY(QFile::exists(scratch.filePath(QStringLiteral("settings.conf"))));
    }

    // Every row starts with a program path as argv[0]. The message column is a substring that must
    // appear; an empty one matches any message, because contains() of an empty string is true.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        // Builds an argument list from C strings, putting the program path first, as the parser
        // receives it.
        const auto args = [](std::initializer_list<const char *> list) {
            QStringList result{QStringLiteral("/usr/bin/torvix")};
            for (const char *a : list)
                result << QString::fromUtf8(a);
            return result;
        };
        QTest::newRow("nothing") << args({}) << int(TCommandLine::Run) << QString() << QString();
        QTest::newRow("--port") << args({"--port", "/dev/ttyUSB0"}) << int(TCommandLine::Run)
                                << QStringLiteral("/dev/ttyUSB0") << QString();
        QTest::newRow("--port=") << args({"--port=/dev/ttyS1"}) << int(TCommandLine::Run) << QStringLiteral("/dev/ttyS1")
                                 << QString();
        QTest::newRow("-p") << args({"-p", "ttyUSB1"}) << int(TCommandLine::Run) << QStringLiteral("ttyUSB1")
                            << QString();
        // Qt's own options with their values must pass through without error, and the port after
        // them must still be taken.
        QTest::newRow("Qt's options pass") << args({"-platform", "offscreen", "-style", "fusion", "--port", "x"})
                                           << int(TCommandLine::Run) << QStringLiteral("x") << QString();
        QTest::newRow("--help") << args({"--help"}) << int(TCommandLine::Help) << QString()
                                << QStringLiteral("Användning: torvix [flaggor]");
        // The help flag wins even though it comes after a valid --port, and the port is left
        // empty.
        QTest::newRow("-h wins over --port") << args({"--port", "x", "-h"}) << int(TCommandLine::Help) << QString()
                                             << QStringLiteral("--port PORT");
        // The version macro is pasted next to the literal, so it must expand to a string literal.
        QTest::newRow("--version") << args({"--version"}) << int(TCommandLine::Version) << QString()
                                   << QStringLiteral("Torvix " TORVIX_VERSION "\n");
        QTest::newRow("-v") << args({"-v"}) << int(TCommandLine::Version) << QString()
                            << QStringLiteral("Torvix " TORVIX_VERSION);
        QTest::newRow("unknown option") << args({"--bogus"}) << int(TCommandLine::Error) << QString()
                                        << QStringLiteral("okänd flagga \"bogus\"");
        QTest::newRow("port without value") << args({"--port"}) << int(TCommandLine::Error) << QString()
                                            << QStringLiteral("saknar sitt värde");
        QTest::newRow("stray argument") << args({"fil.txt"}) << int(TCommandLine::Error) << QString()
                                        << QStringLiteral("okänt argument \"fil.txt\"");
    }
    // Error results must also point the user to the help command, whatever the specific message
    // says.
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, port);
        QFETCH(QString, message);
        const TCommandLine result = ParseCommandLine(arguments);
        QCOMPARE(int(result.Action), action);
        QCOMPARE(result.Port, port);
        QVERIFY2(result.Message.contains(message), qPrintable(result.Message));
        if (result.Action == TCommandLine::Error)
            QVERIFY(result.Message.contains(QStringLiteral("torvix --help")));
    }

    // The real program, started where there is no display at all.
    void withoutDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                                   << QStringLiteral("Torvix " TORVIX_VERSION "\n") << QString();
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("-p, --port PORT")
                                << QString();
        QTest::newRow("unknown") << QStringList{QStringLiteral("--bogus")} << 1 << QString()
                                 << QStringLiteral("okänd flagga");
    }
    // Starts the built program with every display variable removed, so these options pass only if
    // they are handled without needing a window.
    void withoutDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TORVIX_PROGRAM_PATH), arguments);
        // waitForFinished returns false both on timeout and on a failed start, so a missing
        // program fails here instead of at the exit code check.
        QVERIFY(program.waitForFinished(30000));
        const QString stdOut = QString::fromUtf8(program.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        // An empty expected value means the stream must be entirely empty, not merely contain an
        // empty string.
        if (out.isEmpty())
            QCOMPARE(stdOut, QString());
        else
            QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
        if (err.isEmpty())
            QCOMPARE(stdErr, QString());
        else
            QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
    }

    // Screens and their free areas; the window's frame at its first start.
    void placement_data()
    {
        // keepsPlace is true when the window's first-start frame at (215, 139) fits the free area
        // unchanged, and false when FitWindow must move it.
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("keepsPlace");
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << true;
        QTest::newRow("1366x768 with a panel") << QRect(0, 0, 1366, 728) << true;
        QTest::newRow("1024x768") << QRect(0, 0, 1024, 768) << true;
        QTest::newRow("1024x600") << QRect(0, 0, 1024, 600) << false;
        QTest::newRow("1024x600 with a top bar") << QRect(0, 27, 1024, 573) << false;
        QTest::newRow("800x600") << QRect(0, 0, 800, 600) << false;
        QTest::newRow("1024x600 right of another") << QRect(1920, 0, 1024, 600) << false;
        QTest::newRow("1024x600 above another") << QRect(0, -600, 1024, 600) << false;
    }
    void placement()
    {
        QFETCH(QRect, available);
        QFETCH(bool, keepsPlace);
        form = newForm();
        const QSize client = form->size();
        // The frame is the client size grown by Frame: 8 pixels wider and 36 taller, with the
        // caption bar at the top.
        const QRect wanted(QPoint(215, 139), client.grownBy(Frame));
        const QRect placed = FitWindow(wanted, available);
        QVERIFY(available.contains(placed));
        // The window moves exactly when its wanted frame does not fit; it is never moved when it
        // does.
        QCOMPARE(placed == wanted, keepsPlace);
        // Nothing needs shrinking on these screens: every box and the status
        // bar keep their places inside the window.
        QCOMPARE(placed.size(), wanted.size());
        // Taking Frame off the placed rectangle gives the client area on screen; each box's offset
        // inside the window is then added to that area's corner.
        const QRect clientOnScreen = placed.marginsRemoved(Frame);
        for (QWidget *w : QList<QWidget *>{form->ui->GroupBox3, form->ui->GroupBox5, form->ui->GroupBox9,
                                           form->ui->Reglerparametrar, form->ui->GroupBox1, form->ui->StatusBar1}) {
            const QRect inWindow(w->mapTo(form.get(), QPoint(0, 0)), w->size());
            QVERIFY2(available.contains(inWindow.translated(clientOnScreen.topLeft())), qPrintable(w->objectName()));
        }
    }
    void placementOnTinyScreen()
    {
        const QRect available(0, 0, 640, 480);
        // At 649 × 567 the frame is both wider and taller than 640 × 480, so it is clamped to the
        // whole free area.
        const QRect placed = FitWindow(QRect(215, 139, 649, 567), available);
        QCOMPARE(placed, QRect(0, 0, 640, 480));
        // Made lower, it gets room for its content's scroll bar where the
        // screen has it, and not beyond the screen.
        QCOMPARE(FitWindow(QRect(215, 139, 649, 567), QRect(0, 0, 1024, 480), 15), QRect(215, 0, 664, 480));
        // Here 664 exceeds the 655-pixel width, so the width is clamped to 655 and x to 0.
        QCOMPARE(FitWindow(QRect(215, 139, 649, 567), QRect(0, 0, 655, 480), 15), QRect(0, 0, 655, 480));
        // The frame fits at 1024 × 768, so no scroll bar room is added and the rectangle comes
        // back unchanged.
        QCOMPARE(FitWindow(QRect(215, 139, 649, 567), QRect(0, 0, 1024, 768), 15), QRect(215, 139, 649, 567));
    }
    // The test platform's screen (800 x 800) is too narrow for the place, so
    // the window comes up moved with all of it on the screen.
    void windowOnSmallScreen()
    {
        form = newForm();
        const QRect available = form->screen()->availableGeometry();
        // The check starts by confirming that the default place really does not fit this screen;
        // otherwise the test would prove nothing.
        QVERIFY(!available.contains(QRect(QPoint(215, 139), form->size().grownBy(Frame))));
        QVERIFY(form->pos() != QPoint(215, 139));
        // Only visible direct children of the central widget are checked, one at a time, with the
        // failing widget's name in the message.
        for (QWidget *w : form->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(form.get()) || w->parentWidget() != form->ui->centralwidget)
                continue;
            QVERIFY2(available.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())), qPrintable(w->objectName()));
        }
        QVERIFY(available.contains(QRect(form->ui->StatusBar1->mapToGlobal(QPoint(0, 0)), form->ui->StatusBar1->size())));
        // The central widget keeps a size of 641 × 492 even on this screen, so moving the window
        // does not squeeze its layout.
        QCOMPARE(form->ui->centralwidget->size(), QSize(641, 492));
    }

    void positionSurvivesRestart()
    {
        // First start with no stored position: the window takes its default place.
        form = newForm();
        const QPoint first = form->pos();
        form->close();
        form.reset();
        // Not moved: nothing to remember.
        QVERIFY(!TSettings::WindowPosition());

        // A second unmoved start must land on the same default place.
        form = newForm();
        QCOMPARE(form->pos(), first);
        // A move before closing is what gets stored, and the next start takes it up.
        form->move(40, 20);
        form->close();
        form.reset();
        QCOMPARE(TSettings::WindowPosition(), std::optional<QPoint>(QPoint(40, 20)));

        form = newForm();
        QCOMPARE(form->pos(), QPoint(40, 20));
    }
    void rememberedPositionOffScreen()
    {
        // A screen that is gone: the window comes back onto the one there is.
        TSettings::SetWindowPosition(QPoint(3000, 2000));
        // A stored position beyond every screen must not leave the frame, caption included, even
        // partly off screen.
        form = newForm();
        QVERIFY(form->screen()->availableGeometry().contains(form->frameGeometry()));
    }

    void portSurvivesRestart()
    {
        // The remembered port becomes the suggested name of a new window.
        TSettings::SetLastPort(QStringLiteral("/dev/ttyUSB3"));
        form = newForm();
        QCOMPARE(form->ComPort1->SuggestedName(), QStringLiteral("/dev/ttyUSB3"));
        QString offered;
        // The prompt receives the preset device and declines; AskForPort then returns false, and
        // what was offered is recorded.
        form->ComPort1->PortPrompt = [&](QString &device) {
            offered = device;
            return false;
        };
        QVERIFY(!form->ComPort1->AskForPort());
        QCOMPARE(offered, QStringLiteral("/dev/ttyUSB3"));
    }
    // The chooser offers the likely port: the one given with --port, else the
    // one the controller answered on last (and says so), else a USB adapter
    // or another line before a port built into the computer; the
    // simulator's line stands in for the adapter.
    void chooserPreselection_data()
    {
        // Placeholders: SIM stands for the simulator's device path and LIKELY for the entry
        // LikelyPortIndex picks from the chooser's own list. The test replaces them because the
        // path is only known once the simulator runs.
        QTest::addColumn<QString>("remembered"); // SIM: the simulator's line
        QTest::addColumn<QString>("given");      // as with --port
        QTest::addColumn<QString>("offered");    // SIM; LIKELY: the list's likely entry
        QTest::addColumn<QString>("line");       // the chooser's first line
        const QString invalid = QStringLiteral("The configured serial port is not valid.");
        QTest::newRow("fresh") << QString() << QString() << "LIKELY" << invalid;
        // A port given as with --port wins over a remembered one.
        QTest::newRow("--port") << "/dev/ttyUSB3" << "SIM" << "SIM" << invalid;
        QTest::newRow("remembered") << "SIM" << QString() << "SIM" << "Styrsystemet svarade senast på SIM.";
    }
    void chooserPreselection()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, given);
        QFETCH(QString, offered);
        QFETCH(QString, line);
        sim = std::make_unique<SimulatorProcess>();
        QVERIFY(sim->start());
        // Replaces every SIM in a row's text with the running simulator's device path.
        const auto real = [this](QString text) { return text.replace(QStringLiteral("SIM"), sim->devicePath()); };
        if (!remembered.isEmpty())
            TSettings::SetLastPort(real(remembered));
        form = newForm();
        if (!given.isEmpty())
            form->ComPort1->SetSuggestedName(real(given));

        QString shownDevice;
        QStringList lines;
        // The chooser's own list: ports that come and go on the machine
        // between two listings do not count.
        QList<QPair<QString, QString>> listed;
        // Clicking ButtonUpdateAll opens the chooser modally, and the click only returns once it
        // closes. This timer fires inside that modal loop every 10 ms until the chooser is the
        // active modal widget, records what it shows and rejects it. The timer's parent is the
        // form, so it goes away with the form.
        auto *watch = new QTimer(form.get());
        connect(watch, &QTimer::timeout, form.get(), [&, watch] {
            if (auto *chooser = qobject_cast<TComSelectForm *>(QApplication::activeModalWidget())) {
                watch->stop();
                shownDevice = chooser->SelectedDevice();
                const QComboBox *list = chooser->PortList();
                // Names and descriptions are copied from the list the chooser showed, so the
                // likely index below is worked out on the same entries.
                for (int i = 0; i < list->count(); ++i)
                    listed.append({list->itemText(i), list->itemData(i, TComSelectForm::DescriptionRole).toString()});
                for (const QLabel *label : chooser->findChildren<QLabel *>())
                    lines << label->text();
                chooser->reject();
            }
        });
        watch->start(10);
        form->ui->ButtonUpdateAll->click();
        if (offered == QLatin1String("LIKELY")) {
            // The expected choice is recomputed from the listed entries; it must exist, must be
            // the preselected one, and must not be a built-in port.
            const int likely = LikelyPortIndex(listed);
            QVERIFY(likely >= 0);
            QCOMPARE(shownDevice, listed.at(likely).first);
            QVERIFY(SerialPortKind(listed.at(likely)) != TPortKind::BuiltIn);
        } else {
            QCOMPARE(shownDevice, real(offered));
        }
        QVERIFY2(lines.contains(real(line)), qPrintable(lines.join(u'|')));
        // Cancel: nothing read or sent, and the message says how to go on.
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().contains(QStringLiteral("Ingenting har lästs eller skickats.")));
        QVERIFY(sim->receivedFrames().isEmpty());
    }

    void portOfAnsweredPassIsRemembered()
    {
        form = newForm();
        QVERIFY(startSimulator(*form));
        // A name that outlives the simulator, as a USB adapter's would.
        const QString link = scratch.filePath(QStringLiteral("ttyTorvix"));
        QFile::remove(link);
        // The link points at the simulator's device, so a read through it reaches the simulator
        // while the stored name stays the link's path.
        QVERIFY(QFile::link(sim->devicePath(), link));
        form->ComPort1->SetComName(link);
        form->ButtonUpdateAllClick(form->ui->ButtonUpdateAll);
        QVERIFY(shown.isEmpty());
        // The name used for the answered pass is stored as given, the link and not its target, and
        // a new window suggests it.
        QCOMPARE(TSettings::LastPort(), link);

        form.reset();
        form = newForm();
        QCOMPARE(form->ComPort1->SuggestedName(), link);
    }
    void portNotRemembered_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("lasting"); // a name that outlives the simulator
        // Rows: an answering simulator on its own pseudo-terminal path; a silent one on that path;
        // a silent one reached through a lasting link. None of them may replace the stored
        // /dev/ttyUSB0.
        QTest::newRow("pseudo-terminal") << false << false;
        QTest::newRow("no answer") << true << false;
        QTest::newRow("no answer on a lasting name") << true << true;
    }
    void portNotRemembered()
    {
        QFETCH(bool, silent);
        QFETCH(bool, lasting);
        TSettings::SetLastPort(QStringLiteral("/dev/ttyUSB0"));
        form = newForm();
        sim = std::make_unique<SimulatorProcess>(silent ? QStringList{QStringLiteral("--silent")} : QStringList());
        QVERIFY(sim->start());
        const QString link = scratch.filePath(QStringLiteral("ttyTorvixTyst"));
        QFile::remove(link);
        QVERIFY(QFile::link(sim->devicePath(), link));
        form->ComPort1->SetComName(lasting ? link : sim->devicePath());
        form->ButtonUpdateAllClick(form->ui->ButtonUpdateAll);
        // A silent simulator gives one no-contact message; an answering one gives none, and still
        // the port is not stored.
        QCOMPARE(shown.size(), silent ? 1 : 0);
        QCOMPARE(TSettings::LastPort(), QStringLiteral("/dev/ttyUSB0"));
    }

    void folderSurvivesRestart()
    {
        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("parametrar.Txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The value "x" for T1 makes the file be refused, so the test shows the folder is
        // remembered even when loading fails.
        file.write("[Parametrar]\nT1=x\n");
        file.close();

        form = newForm();
        QCOMPARE(form->OpenDialog1->StartFolder(), documents());
        form->OpenDialog1->ExecuteHook = [&](TFileDialog &dialog) {
            dialog.FileName = path;
            return true;
        };
        form->ui->Button1->click();
        QCOMPARE(shown.size(), 1); // the file is refused; the folder is still the one chosen
        form.reset();

        form = newForm();
        QString startedIn;
        // Returning false acts as a cancel; the hook only records the folder the dialog would have
        // started in.
        form->OpenDialog1->ExecuteHook = [&](TFileDialog &dialog) {
            startedIn = dialog.StartFolder();
            return false;
        };
        form->ui->Button1->click();
        QCOMPARE(startedIn, files.path());

        // Each dialog has its own folder.
        TFormTraffic view(*form->TrafficLog);
        // The traffic window's save dialog keeps its own folder, so choosing a folder for
        // parameter files leaves it at the documents folder.
        QCOMPARE(view.SaveDialog1->StartFolder(), documents());
    }
    // The real dialog: a caption saying what the file is for, and a first
    // run opens it in the user's documents, not where the program lies.
    void fileDialogs_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::newRow("load") << "LaddaParametrar1" << "Ladda parameterfil";
        QTest::newRow("compare") << "JamforParameterfil1" << "Jämför med parameterfil";
        QTest::newRow("save") << "SparaParametrar1" << "Spara parametrar";
    }
    void fileDialogs()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        form = newForm();
        QString shownTitle, shownFolder;
        auto *watch = new QTimer(form.get());
        // Same polling technique as chooserPreselection: the action's dialog is modal, so the
        // timer reads its caption and folder from inside its loop and rejects it.
        connect(watch, &QTimer::timeout, form.get(), [&, watch] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                watch->stop();
                shownTitle = dialog->windowTitle();
                shownFolder = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        watch->start(10);
        // The command column holds an action's object name; the action is found and triggered as
        // if chosen from the menu.
        form->findChild<QAction *>(command)->trigger();
        QCOMPARE(shownTitle, title);
        QCOMPARE(shownFolder, documents());
        // The documents folder must differ from the working folder, which is where the program
        // lies when started from a menu.
        QVERIFY(shownFolder != QDir::currentPath());
        QVERIFY(shown.isEmpty());
    }

    void vanishedFolderIsNotOffered()
    {
        // The remembered folder lies in scratch but was never created, so StartFolder falls back
        // to InitialDir.
        TSettings::SetLastFolder(QStringLiteral("parameterfil"), scratch.filePath(QStringLiteral("borta")));
        TOpenDialog dialog;
        dialog.SettingsKey = QStringLiteral("parameterfil");
        dialog.InitialDir = QStringLiteral("/tmp");
        QCOMPARE(dialog.StartFolder(), QStringLiteral("/tmp"));
    }

    void statusBarFirstSteps()
    {
        form = newForm();
        QCOMPARE(form->StatusText->text(), FirstSteps);
        QVERIFY(form->StatusText->isVisible());
        // A passing message covers the steady text and gives it back.
        form->statusBar()->showMessage(QStringLiteral("Tillfälligt"), 0);
        QVERIFY(!form->StatusText->isVisible());
        form->statusBar()->clearMessage();
        QVERIFY(form->StatusText->isVisible());
        QCOMPARE(form->StatusText->text(), FirstSteps);
        QCOMPARE(form->statusBar()->currentMessage(), QString());
    }
    void statusBarAfterPasses()
    {
        form = newForm();
        QVERIFY(startSimulator(*form));
        form->ButtonUpdateAllClick(form->ui->ButtonUpdateAll);
        QVERIFY(shown.isEmpty());
        // A full read reports PointCount values read and the time as hh:mm.
        const QRegularExpression read(
            QStringLiteral("^%1 värden lästa från styrsystemet kl\\. \\d\\d:\\d\\d\\.$").arg(PointCount));
        QVERIFY2(read.match(form->StatusText->text()).hasMatch(), qPrintable(form->StatusText->text()));
        // The connection LED is off again once the pass is over.
        QVERIFY(!form->ui->LedConnected->GetOn());

        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("alla.Txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(FullFile);
        file.close();
        form->OpenDialog1->ExecuteHook = [&](TFileDialog &dialog) {
            dialog.FileName = path;
            return true;
        };
        form->ui->Button1->click();
        QVERIFY2(shown.isEmpty(), shown.isEmpty() ? "" : qPrintable(shown.first()));
        // Loading a complete file writes KeyCount values and names the backup file made before the
        // write.
        const QRegularExpression written(
            QStringLiteral("^%1 värden skrivna till styrsystemet kl\\. \\d\\d:\\d\\d\\. Säkerhetskopia före "
                           "skrivningen: kopia-[-0-9]+\\.Txt\\.$")
                .arg(KeyCount));
        QVERIFY2(written.match(form->StatusText->text()).hasMatch(), qPrintable(form->StatusText->text()));
    }
    // Sending changes writes and reads them back: one command, one report.
    void statusBarAfterSendingChanges()
    {
        form = newForm();
        QVERIFY(startSimulator(*form));
        form->ButtonUpdateAllClick(form->ui->ButtonUpdateAll);
        // A click on this LED changes one value and enables sending; the report then uses the
        // singular forms, one value written and one read back.
        QTest::mouseClick(form->ui->Led37, Qt::LeftButton);
        QVERIFY(form->ui->SkickaAndringar1->isEnabled());
        form->ui->SkickaAndringar1->trigger();
        QVERIFY2(shown.isEmpty(), shown.isEmpty() ? "" : qPrintable(shown.first()));
        const QRegularExpression both(
            QStringLiteral("^1 värde skrivet till och 1 värde läst från styrsystemet kl\\. \\d\\d:\\d\\d\\. "
                           "Säkerhetskopia före skrivningen: kopia-[-0-9]+\\.Txt\\.$"));
        QVERIFY2(both.match(form->StatusText->text()).hasMatch(), qPrintable(form->StatusText->text()));
    }
    void statusBarAfterPartialPass()
    {
        form = newForm();
        // The simulator stops after answering once, so the pass reads one value and reports
        // PointCount - 1 as not read.
        sim = std::make_unique<SimulatorProcess>(QStringList{QStringLiteral("--stop-after"), QStringLiteral("1")});
        QVERIFY(sim->start());
        form->ComPort1->SetComName(sim->devicePath());
        form->ButtonUpdateAllClick(form->ui->ButtonUpdateAll);
        QCOMPARE(shown.size(), 1);
        const QRegularExpression partial(QStringLiteral("^Ingen kontakt med styrsystemet kl\\. \\d\\d:\\d\\d; 1 värde läst "
                                                        "från styrsystemet innan det avbröts \\(%1 inte lästa\\)\\.$")
                                             .arg(PointCount - 1));
        QVERIFY2(partial.match(form->StatusText->text()).hasMatch(), qPrintable(form->StatusText->text()));
    }
    // A failed first try says so: the first steps are no longer news.
    void statusBarAfterNoContact()
    {
        form = newForm();
        // The simulator never answers, so nothing is read or written and all PointCount values
        // count as not read.
        sim = std::make_unique<SimulatorProcess>(QStringList{QStringLiteral("--silent")});
        QVERIFY(sim->start());
        form->ComPort1->SetComName(sim->devicePath());
        form->ButtonUpdateAllClick(form->ui->ButtonUpdateAll);
        QCOMPARE(shown.size(), 1);
        const QRegularExpression none(QStringLiteral("^Ingen kontakt med styrsystemet kl\\. \\d\\d:\\d\\d; inget läst "
                                                     "eller skrivet \\(%1 inte lästa\\)\\.$")
                                          .arg(PointCount));
        QVERIFY2(none.match(form->StatusText->text()).hasMatch(), qPrintable(form->StatusText->text()));
    }

    void menus()
    {
        form = newForm();
        const QList<QAction *> bar = form->ui->MainMenu1->actions();
        // The raw captions are compared, access marks included. The file menu must begin with
        // reading the controller and loading parameters and end with showing traffic and then
        // quitting; items in between are free.
        QCOMPARE(bar.size(), 2);
        QCOMPARE(bar.at(0)->text(), QStringLiteral("&Fil"));
        QCOMPARE(bar.at(1)->text(), QStringLiteral("&Hjälp"));
        const QList<QAction *> fil = form->ui->Fil1->actions();
        QVERIFY(fil.size() >= 3);
        QCOMPARE(fil.constLast(), form->ui->Avsluta1);
        QCOMPARE(fil.at(fil.size() - 2)->text(), QStringLiteral("&Visa trafik"));
        QCOMPARE(fil.constFirst(), form->ui->LasStyrsystem1);
        QCOMPARE(fil.at(1), form->ui->LaddaParametrar1);
        const QList<QAction *> hjalp = form->ui->Hjalp1->actions();
        QCOMPARE(hjalp.size(), 2);
        QCOMPARE(hjalp.at(0)->text(), QStringLiteral("&Handbok"));
        QCOMPARE(hjalp.at(0)->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(hjalp.at(1)->text(), QStringLiteral("&Om Torvix"));
    }
    // F1 opens the handbook in the system's browser: from a build, the
    // source tree's; every picture it shows is there beside it.
    void handbook()
    {
        UrlCatcher catcher;
        // Routes file URLs to the catcher instead of a browser; the handler is removed before the
        // first check, because a failed check returns from the test at once.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        form = newForm();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The key goes to whichever widget has focus, so F1 must work as a window-wide shortcut,
        // not on one widget only.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QVERIFY(shown.isEmpty());
        QCOMPARE(catcher.opened.size(), 1);
        const QString page = catcher.opened.constFirst().toLocalFile();
        QCOMPARE(page, HandbookPath());
        QVERIFY(page.endsWith(QStringLiteral("/handbok/index.html")));
        QFile file(page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        static const QRegularExpression picture(QStringLiteral("src=\"([^\"]+)\""));
        int pictures = 0;
        for (const QRegularExpressionMatch &match : picture.globalMatch(html)) {
            ++pictures;
            // Each src is resolved against the page's own folder, so a relative picture path must
            // exist beside the handbook.
            QVERIFY2(QFileInfo(QFileInfo(page).dir().filePath(match.captured(1))).isFile(), qPrintable(match.captured(1)));
        }
        // The handbook must show at least one picture and carry each of these section ids.
        QVERIFY(pictures > 0);
        for (const char *part : {"id=\"besok\"", "id=\"farger\"", "id=\"meddelanden\"", "id=\"filer\"", "id=\"cli\""})
            QVERIFY2(html.contains(QLatin1String(part)), part);
    }


    // The handbook names the menus as the window has them, and every item
    // of them: a renamed or a new item fails here until the handbook says so.
    void handbookMenus()
    {
        form = newForm();
        QStringList paths, items;
        menuPaths(form->ui->MainMenu1->actions(), QString(), paths, items);
        const QStringList named = handbookMarked(handbookText(), QStringLiteral("meny"));
        QVERIFY(!named.isEmpty());
        QStringList unknown, unnamed;
        // unknown holds named paths that match no menu or item; unnamed holds leaf items the
        // handbook never names. Menus themselves need not be named, only their items.
        for (const QString &path : named)
            if (!paths.contains(path))
                unknown << path;
        for (const QString &item : std::as_const(items))
            if (!named.contains(item))
                unnamed << item;
        QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("not in the menus: ") + unknown.join(QStringLiteral("; "))));
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("not in the handbook: ") + unnamed.join(QStringLiteral("; "))));
    }

    // Every button caption the handbook names is one the window, its
    // dialogs or its questions really show.
    void handbookButtons()
    {
        form = newForm();
        QStringList captions = buttonCaptions(*form);
        {
            // Both chooser variants are built, since each may show its own buttons.
            TComSelectForm first(nullptr, TPortQuestion::Invalid, ProbePort);
            TComSelectForm change(nullptr, TPortQuestion::Change, ProbePort);
            captions << buttonCaptions(first) << buttonCaptions(change);
        }
        {
            // A misspelt key is offered to be renamed or removed.
            TParameterEditor editor(TParameterDocument::FromBytes("[Parametrar]\nTempSett=72\n"), QString(),
                                    QStringLiteral("Ny parameterfil"), form.get());
            captions << buttonCaptions(editor);
        }
        {
            TParameterFileResult file;
            file.Path = QStringLiteral("kund.Txt");
            // Each dialog is built with empty data only to collect its buttons, and is destroyed
            // at the end of the block.
            const TCompareDialog compare(file, {}, KeyLabel);
            const TLineCheckDialog check(TLineCheck{}, true);
            const TServiceRecordDialog record(QString(), {}, true);
            const TBackupsDialog backups({});
            const TChangesDialog changes({}, nullptr);
            for (const QWidget *dialog : std::initializer_list<const QWidget *>{&compare, &check, &record, &backups, &changes})
                captions << buttonCaptions(*dialog);
        }
        form->VisaTrafik1Click(form.get());
        QVERIFY(form->FormTraffic);
        captions << buttonCaptions(*form->FormTraffic);
        captions << TFormMain::CheckConnectionCaption();

        // The questions: a file with an unknown key, sent or compared, and
        // changes waiting when a read is asked for.
        SetQuestionSink([&captions](const QString &, const QStringList &buttons, int) {
            captions << buttons;
            return int(buttons.size()) - 1;
        });
        TParameterFileResult unknownKey;
        unknownKey.UnknownKeys.append({QStringLiteral("TempSett"), QStringLiteral("TempSet")});
        // A file holding an unknown key raises a question both when sent and when compared.
        AcceptUnknownKeys(unknownKey, TFileUse::Send);
        AcceptUnknownKeys(unknownKey, TFileUse::Compare);
        QVERIFY(startSimulator(*form));
        form->ButtonUpdateAllClick(form->ui->ButtonUpdateAll);
        // The first two alarm LEDs are toggled, a right click if on and a left click if off; the
        // test expects that to leave exactly one pending change.
        for (TLed *led : form->LarmLeds.mid(0, 2))
            form->LarmLedMouseDown(led, led->GetOn() ? mbRight : mbLeft, {}, 1, 1);
        QCOMPARE(PendingChanges(*form->IOList).size(), 1);
        // A read with a change pending asks its question, whose buttons are collected.
        form->ui->LasStyrsystem1->trigger();
        SetQuestionSink(nullptr);
        QVERIFY(shown.isEmpty());

        const QStringList named = handbookMarked(handbookText(), QStringLiteral("knapp"));
        QVERIFY(!named.isEmpty());
        QStringList unknown;
        // Only one direction is checked: every button the handbook names must exist, but a button
        // may exist that the handbook leaves unnamed.
        for (const QString &caption : named)
            if (!captions.contains(caption))
                unknown << caption;
        QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("no such button: ") + unknown.join(QStringLiteral("; "))));
    }

    // The handbook's tables of exit codes hold every code torvix-cli has, and no other.
    void handbookExitCodes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QList<int>>("codes");
        // The commands table must hold every exit code; the diagnosis table must hold Refused plus
        // the code for each line finding.
        QList<int> commands(ExitCodes.cbegin(), ExitCodes.cend());
        QList<int> diagnose{Refused};
        for (const TLineFinding finding : LineFindings)
            diagnose << DiagnoseExitCode(finding);
        QTest::newRow("commands") << QStringLiteral("avslutningskoder") << commands;
        QTest::newRow("diagnose") << QStringLiteral("diagnoskoder") << diagnose;
    }
    void handbookExitCodes()
    {
        QFETCH(QString, table);
        QFETCH(QList<int>, codes);
        QList<int> listed;
        // The first cell of each row must read as an integer; its text shows in the failure
        // message.
        for (const QStringList &row : handbookTable(handbookText(), table)) {
            bool number = false;
            listed << row.constFirst().toInt(&number);
            QVERIFY2(number, qPrintable(row.constFirst()));
        }
        // The expected codes are sorted and made unique, and the list comparison is exact, so the
        // handbook's table must list the codes in ascending order with none repeated.
        std::sort(codes.begin(), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        QCOMPARE(listed, codes);
    }

    // The table of keys says what the editor shows: its rows in the editor's
    // order, each with the window's label, the unit, the range and the step.
    void handbookKeys()
    {
        QList<QStringList> expected;
        auto add = [&expected](const TParameterKey &key) {
            // One expected row per key: the key, its window label, unit, range and step, in the
            // handbook table's column order.
            expected << QStringList{key.Key.toString(), KeyLabel(key), KeyUnit(key), ParameterBounds(key), KeyStep(key)};
        };
        // Rows follow the editor's groups; rows whose title has no parameter key are skipped.
        for (const TCaptionGroup &group : ParameterGroups())
            for (const TPointCaption &row : group.Rows)
                if (const TParameterKey *key = ParameterKeyOf(QString::fromUtf8(row.Title)))
                    add(*key);
        // The alarm mask key comes last.
        add(*ParameterKeyOf(LarmMaskTitle()));
        // The count of rows must equal the number of parameter keys, so a key missing from the
        // groups fails here.
        QCOMPARE(expected.size(), qsizetype(ParameterKeys().size()));
        QCOMPARE(handbookTable(handbookText(), QStringLiteral("nyckeltabell")), expected);
    }

    void about()
    {
        const QString text = AboutText();
        QVERIFY(text.contains(QStringLiteral("Torvix " TORVIX_VERSION)));
        QVERIFY(text.contains(QStringLiteral("GPL-3.0-or-later")));
        QVERIFY(text.contains(QString::fromLatin1(qVersion())));
        QVERIFY(text.contains(QStringLiteral("https://www.torvix.example/")));

        form = newForm();
        // trigger returns while the box is still visible, so the box must be shown without a
        // blocking exec.
        form->ui->OmTorvix1->trigger();
        // Found by its object name among the form's children.
        auto *box = form->findChild<QMessageBox *>(QStringLiteral("AboutBox"));
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("Om Torvix"));
        QCOMPARE(box->text(), text);
        QVERIFY(!box->iconPixmap().isNull());
        box->accept();
    }

    void trafficViewHoldsPass()
    {
        form = newForm();
        QVERIFY(startSimulator(*form));
        form->ui->VisaTrafik1->trigger();
        TFormTraffic *view = form->FormTraffic;
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QCOMPARE(view->windowTitle(), QStringLiteral("Trafik på serielinjen"));
        // The view starts empty when no pass has run.
        QVERIFY(viewLines(*view).isEmpty());

        form->ButtonUpdateAllClick(form->ui->ButtonUpdateAll);
        QVERIFY(shown.isEmpty());
        // Waits until the simulator has handled PointCount frames; each point is one frame sent
        // and one reply.
        QVERIFY(sim->waitForHandled(PointCount));
        const QList<QByteArray> received = sim->receivedFrames();
        const QList<QByteArray> replies = sim->sentReplies();
        QCOMPARE(received.size(), PointCount);
        QCOMPARE(replies.size(), PointCount);

        // Sent and received in turn, as they went over the line.
        const QStringList lines = viewLines(*view);
        // The log alternates sent and received entries, each matching the simulator's record, and
        // each shows as one view line.
        QCOMPARE(lines.size(), 2 * PointCount);
        QCOMPARE(form->TrafficLog->Count(), 2 * PointCount);
        // The line shape: a time with milliseconds, the direction word padded to one width, the
        // printable text in quotes, then the bytes in hex.
        const QRegularExpression shape(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d  (Skickat |Mottaget)  \"[^\"]*\" *  [0-9A-F ]+$"));
        for (qsizetype i = 0; i < PointCount; ++i) {
            const TTrafficEntry &sent = form->TrafficLog->Entry(2 * i);
            const TTrafficEntry &reply = form->TrafficLog->Entry(2 * i + 1);
            QCOMPARE(sent.Direction, TTrafficDirection::Sent);
            QCOMPARE(sent.Bytes, received.at(i));
            QCOMPARE(reply.Direction, TTrafficDirection::Received);
            QCOMPARE(reply.Bytes, replies.at(i));
            QCOMPARE(lines.at(2 * i), TTrafficLog::Line(sent));
            QCOMPARE(lines.at(2 * i + 1), TTrafficLog::Line(reply));
            QVERIFY2(shape.match(lines.at(2 * i)).hasMatch(), qPrintable(lines.at(2 * i)));
        }
        // The first frame is the read request, shown in printable form and as the hex bytes 20 52
        // 4D 0D.
        QVERIFY(lines.at(0).contains(QStringLiteral("Skickat   \" RM<CR>\"")));
        QVERIFY(lines.at(0).endsWith(QStringLiteral("20 52 4D 0D")));

        // Saved as text, one line per frame, in a folder the dialog remembers.
        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("trafik.txt"));
        view->SaveDialog1->ExecuteHook = [&](TFileDialog &dialog) {
            dialog.FileName = path;
            return true;
        };
        view->SaveButton()->click();
        QVERIFY(shown.isEmpty());
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList savedLines = QString::fromUtf8(saved.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // The file starts with a heading line; only the last 2 × PointCount lines are compared, so
        // the heading may take more than one line.
        QVERIFY(savedLines.first().startsWith(QStringLiteral("Torvix " TORVIX_VERSION ", trafik på serielinjen")));
        QCOMPARE(savedLines.mid(savedLines.size() - 2 * qsizetype(PointCount)), lines);
        // The save dialog stores the folder it saved into under its own key.
        QCOMPARE(TSettings::LastFolder(QStringLiteral("trafik")), files.path());
    }
    void trafficViewFollowsOnlyWhileShown()
    {
        form = newForm();
        QVERIFY(startSimulator(*form));
        // Frames of a pass before the window was opened are there when it opens.
        form->ButtonUpdateAllClick(form->ui->ButtonUpdateAll);
        form->ui->VisaTrafik1->trigger();
        TFormTraffic *view = form->FormTraffic;
        QCOMPARE(viewLines(*view).size(), 2 * PointCount);
        QVERIFY(form->TrafficLog->Watched());
        // While the window is closed the log is not watched but keeps growing; reopening it brings
        // back the same view, caught up to all 4 × PointCount lines.
        view->close();
        QVERIFY(!form->TrafficLog->Watched());
        form->ButtonUpdateAllClick(form->ui->ButtonUpdateAll);
        QCOMPARE(form->TrafficLog->Count(), 4 * PointCount);
        form->ui->VisaTrafik1->trigger();
        QCOMPARE(form->FormTraffic, view);
        QCOMPARE(viewLines(*view).size(), 4 * PointCount);
    }
    void trafficSaveFails()
    {
        form = newForm();
        form->ui->VisaTrafik1->trigger();
        TFormTraffic *view = form->FormTraffic;
        view->SaveDialog1->ExecuteHook = [&](TFileDialog &dialog) {
            // The folder in this path does not exist, so the save fails.
            dialog.FileName = scratch.filePath(QStringLiteral("saknas/trafik.txt"));
            return true;
        };
        // Save returns false and reports the failure as one message.
        QVERIFY(!view->Save());
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(QStringLiteral("Kunde inte spara ")), qPrintable(shown.first()));
    }

    void trafficLogIsBounded()
    {
        // A log holding at most three entries; five are added, alternating directions.
        TTrafficLog log(3);
        for (int i = 0; i < 5; ++i)
            log.Append(i % 2 ? TTrafficDirection::Received : TTrafficDirection::Sent, QByteArray::number(i));
        // The two oldest entries are dropped and counted, leaving the entries for 2, 3 and 4, with
        // times in order.
        QCOMPARE(log.Count(), 3);
        QCOMPARE(log.Dropped(), 2);
        QCOMPARE(log.Entry(0).Bytes, QByteArray("2"));
        QCOMPARE(log.Entry(2).Bytes, QByteArray("4"));
        QVERIFY(log.Entry(0).Time <= log.Entry(2).Time);
    }
    void trafficPrintable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // Printable bytes stay as they are; carriage return and line feed show as named marks,
        // other bytes as two hex digits in brackets.
        QTest::newRow("read request") << QByteArray(" RM\r") << QStringLiteral(" RM<CR>");
        QTest::newRow("reply") << QByteArray(" M001E\r") << QStringLiteral(" M001E<CR>");
        // The length is given, because the embedded zero byte would otherwise end the literal
        // early.
        QTest::newRow("noise") << QByteArray("\xff\x00\n ", 4) << QStringLiteral("<FF><00><LF> ");
        QTest::newRow("Latin-1 letter") << QByteArray("\xe5") << QStringLiteral("<E5>");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void trafficPrintable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(TTrafficLog::Printable(bytes), text);
    }

    // Qt's own dialogs and buttons in Swedish.
    void qtSpeaksSwedish()
    {
        // Installing the translations must succeed before Qt's own captions can be checked.
        QVERIFY(InstallQtTranslations());
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Avbryt"));
        QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Spara"));

        QFileDialog dialog;
        // Qt's own dialog is forced, so its button box and labels exist as widgets to inspect.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        auto *box = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(box);
        QStringList texts;
        for (QAbstractButton *b : box->buttons())
            texts << b->text();
        QVERIFY2(texts.contains(QStringLiteral("&Öppna")), qPrintable(texts.join(u',')));
        QVERIFY2(texts.contains(QStringLiteral("Avbryt")), qPrintable(texts.join(u',')));
        QCOMPARE(dialog.labelText(QFileDialog::FileName), QStringLiteral("Fil&namn:"));
        // Texts Debian's catalogue lacks are the program's own.
        QCOMPARE(dialog.labelText(QFileDialog::LookIn), QStringLiteral("Leta i:"));
        // A save file on a folder must fail to open, with the program's own Swedish error text.
        QSaveFile onAFolder(scratch.path());
        QVERIFY(!onAFolder.open(QIODevice::WriteOnly));
        QCOMPARE(onAFolder.errorString(), QStringLiteral("Namnet är en mapp, inte en fil"));
    }
};

int main(int argc, char **argv)
{
    // The application must exist before the test object and before any widget; the title is set
    // before the tests build any window.
    TApplication app(argc, argv);
    TApplication::SetTitle(QStringLiteral("Torvix"));
    TestDesktop test;
    // argc and argv go to qExec, so Qt Test's own options, such as choosing one test function,
    // still work.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
