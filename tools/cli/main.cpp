// torvix-cli: reads, backs up, compares and sets a Kalo40 controller's
// parameters from a script. Uses the window's own point table, transfer
// pass, file checks and file writer; needs no display and asks no questions.

#include "CliSession.h"
#include "CommandTable.h"
#include "Commands.h"
#include "Console.h"
#include "Diagnose.h"
#include "FileCommands.h"
#include "StopSignals.h"
#include "TorvixVersion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A command over the line ends as it always does; after a stop signal its
// exit code and its one line are the stop's, with what was done before it.
int endOfCommand(CliSession &session, bool writing, const std::function<int()> &command)
{
    int code = Success;
    QString message;
    QString hint;
    try {
        code = command();
    } catch (const Failure &failure) {
        code = failure.code;
        message = failure.message;
        hint = failure.hint;
    }
    if (StopRequested()) {
        QString stopped = session.StoppedText(writing);
        // The command had ended by itself already: how, is said too.
        if (!session.WasStopped() && !message.isEmpty())
            stopped += u' ' + message;
        PrintError(stopped);
        return Stopped;
    }
    if (!message.isEmpty())
        PrintError(message);
    if (!hint.isEmpty())
        PrintError(hint);
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    QuietQtMessages();
    // A record is drawn with fonts, which take a GUI application; on a
    // headless platform it needs no display.
    std::vector<char *> arguments(argv, argv + argc);
    std::unique_ptr<QCoreApplication> application;
    if (argc > 1 && qstrcmp(argv[1], "record") == 0) {
        static char platform[] = "-platform";
        static QByteArray headless = HeadlessPlatform();
        if (!headless.isEmpty())
            arguments.insert(arguments.begin() + 1, {platform, headless.data()});
        static int count = int(arguments.size());
        application = std::make_unique<QGuiApplication>(count, arguments.data());
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("torvix-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TORVIX_VERSION));

    // Every option of the table; which command takes which is the table's too.
    QCommandLineParser parser;
    for (const TCliOption &option : CliOptions()) {
        QStringList names{QLatin1String(option.Name)};
        if (option.Short)
            names.prepend(QString(QLatin1Char(option.Short)));
        QCommandLineOption added(names, QString::fromUtf8(option.Help));
        if (option.ValueName)
            added.setValueName(QLatin1String(option.ValueName));
        parser.addOption(added);
    }
    if (!parser.parse(QCoreApplication::arguments())) {
        // Qt's own words are English: the fault is told here.
        const QStringList unknown = parser.unknownOptionNames();
        PrintError(unknown.isEmpty() ? QStringLiteral("en flagga saknar sitt värde (se torvix-cli --help).")
                                     : QStringLiteral("okänd flagga \"%1%2\" (se torvix-cli --help).")
                                           .arg(unknown.constFirst().size() == 1 ? QStringLiteral("-")
                                                                                 : QStringLiteral("--"),
                                                unknown.constFirst()));
        return Refused;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        WriteText(stdout, CliHelpText());
        return Success;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        PrintLine(QStringLiteral("torvix-cli ") + QCoreApplication::applicationVersion());
        return Success;
    }

    const QStringList positional = parser.positionalArguments();
    qsizetype named = 0;
    const QString command = CliCommandName(positional, named);
    // As if the command were one word: its arguments after it.
    const QStringList args = QStringList(command) + positional.mid(named);
    const TCliCommand *usage = FindCliCommand(command);
    if (!usage) {
        PrintError(UnknownCliCommand(command));
        return Refused;
    }
    QStringList given;
    for (const TCliOption &option : CliOptions())
        if (parser.isSet(QLatin1String(option.Name)))
            given << QLatin1String(option.Name);
    const QString problem = CheckCliUsage(*usage, args.mid(1), given);
    if (!problem.isEmpty()) {
        PrintError(problem);
        return Refused;
    }
    if (command == QLatin1String("diagnose"))
        return CommandDiagnose(parser, args);
    const QCommandLineOption output(QStringLiteral("output")), json(QStringLiteral("json")),
        verify(QStringLiteral("verify")), quiet(QStringLiteral("quiet")), ignoreUnknown(QStringLiteral("ignore-unknown")),
        since(QStringLiteral("since")), trace(QStringLiteral("trace")), probe(QStringLiteral("probe")),
        installer(QStringLiteral("installer")), site(QStringLiteral("site")),
        otherController(QStringLiteral("other-controller")), newStore(QStringLiteral("new-store"));
    const bool isRecord = command == QLatin1String("record");

    try {
        if (command == QLatin1String("ports"))
            return CommandPorts(parser.isSet(probe), args.mid(1));
        if (command == QLatin1String("backups"))
            return CommandBackups();
        if (command == QLatin1String("log"))
            return CommandLog(parser.value(since));
        if (command.startsWith(QLatin1String("file ")))
            return CommandFile(command, args.mid(1), parser);
        CliSession session(args.at(1), parser.value(trace));
        if (parser.isSet(newStore))
            session.StartNewStore();
        CatchStopSignals();
        const bool writing = command == QLatin1String("write");
        return endOfCommand(session, writing, [&] {
            if (command == QLatin1String("read"))
                return CommandRead(session, parser.value(output), parser.isSet(json));
            if (writing)
                return CommandWrite(session, args.at(2), parser.isSet(verify), parser.isSet(quiet),
                                    parser.value(site), parser.isSet(ignoreUnknown), parser.isSet(otherController));
            if (isRecord)
                return CommandRecord(session, parser.value(output), parser.value(installer), parser.value(site));
            return CommandDiff(session, args.at(2), parser.isSet(ignoreUnknown));
        });
    } catch (const Failure &failure) {
        PrintError(failure.message);
        if (!failure.hint.isEmpty())
            PrintError(failure.hint);
        return failure.code;
    }
}
