/*
 * Turns an argv-style list into one of four actions and the message to print. Qt's own options are
 * registered as hidden options, so the parser accepts them instead of reporting them as unknown;
 * they are then ignored here and left to the application object. The checks run in a fixed order:
 * parse failure, help, version, stray positional arguments, and finally the port value for a
 * normal run.
 */
#include "CommandLine.h"

#include "TorvixVersion.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// Options that QGuiApplication and QApplication take from the command line
// themselves, with whether each takes a value.
const struct
{
    // Written without its dash, as the parser takes option names.
    const char *name;
    // True when the next argument is the option's value, as in "-style fusion". Without a value
    // name, that argument would be left over as a positional one and rejected.
    bool takesValue;
} QtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"geometry", true},
    {"display", true}, {"style", true}, {"stylesheet", true}, {"session", true}, {"reverse", false},
    {"widgetcount", false}, {"nograb", false}, {"dograb", false}, {"sync", false},
};

QString programName(const QStringList &arguments)
{
    // Every message starts with the base name of argv[0], or "torvix" when the list is empty.
    return arguments.isEmpty() ? QStringLiteral("torvix") : QFileInfo(arguments.constFirst()).fileName();
}

} // namespace

TCommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Long options with one dash are Qt's ("-platform offscreen"); ours all have a short name too.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Visar den här hjälpen och avslutar."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Visar programmets version och avslutar."));
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("Förväljer PORT i portväljaren, till exempel /dev/ttyUSB0 eller COM3."),
                                  QStringLiteral("PORT"));
    parser.addOptions({help, version, port});
    for (const auto &qt : QtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.takesValue)
            option.setValueName(QStringLiteral("värde"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    const QString name = programName(arguments);
    const QString seeHelp = QStringLiteral("\nSe \"%1 --help\".\n").arg(name);
    TCommandLine result;
    // When parsing fails and names unknown options, the first of them is reported. Any other
    // failure is reported as a flag missing its value.
    if (!parser.parse(arguments)) {
        result.Action = TCommandLine::Error;
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            result.Message = QStringLiteral("%1: okänd flagga \"%2\".").arg(name, unknown.constFirst());
        else
            result.Message = QStringLiteral("%1: en flagga saknar sitt värde.").arg(name);
        // The pointer to --help is added to every kind of error.
        result.Message += seeHelp;
        return result;
    }
    if (parser.isSet(help)) {
        result.Action = TCommandLine::Help;
        // The option descriptions are reused here, so the help text and the registered options
        // keep the same wording.
        result.Message = QStringLiteral("Användning: %1 [flaggor]\n\n"
                                        "Torvix läser och ställer in parametrarna i styrsystemet till\n"
                                        "pelletsbrännaren Kalo40 över en serieport.\n\n"
                                        "Flaggor:\n"
                                        "  -h, --help       %2\n"
                                        "  -v, --version    %3\n"
                                        "  -p, --port PORT  %4\n")
                             .arg(name, help.description(), version.description(), port.description());
        return result;
    }
    if (parser.isSet(version)) {
        result.Action = TCommandLine::Version;
        // The version comes from a macro pasted into the literal at compile time.
        result.Message = QStringLiteral("Torvix " TORVIX_VERSION "\n");
        return result;
    }
    // Any positional argument is an error, and only the first one is named.
    if (!parser.positionalArguments().isEmpty()) {
        result.Action = TCommandLine::Error;
        result.Message =
            QStringLiteral("%1: okänt argument \"%2\".").arg(name, parser.positionalArguments().constFirst()) +
            seeHelp;
        return result;
    }
    // The port is empty when -p or --port was not given.
    result.Port = parser.value(port);
    return result;
}
