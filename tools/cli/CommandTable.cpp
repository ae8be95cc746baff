/*
 * Keeps the tool's option and command tables and derives from them the help text, the command
 * lookup and the argument checks. Each command lists the option names it accepts, and that one
 * list feeds both the help's "which commands take this" prefix and CheckCliUsage's rejection of a
 * misplaced option. CliCommandName takes one or two leading words from the arguments, and
 * FindCliCommand maps them to a table entry. CheckCliUsage then checks options, the argument count
 * and a required option, in that order. It returns the first problem as text, or an empty string.
 */
#include "CommandTable.h"

#include <QLatin1String>

namespace {

// The widest first column of the help: the option's names and value.
constexpr int OptionColumn = 24;
// The most characters on a help line, indentation included; folded breaks lines to stay within it.
constexpr int HelpWidth = 79;

// A zero short name means no short form, and a null value name means the option takes no value.
// help and version are accepted with any command.
const std::vector<TCliOption> Options = {
    {"output", 'o', "FIL", "skriv till FIL i stället för standard ut (record: PDF-filen; file set: i stället för "
                           "att ändra filen)."},
    {"json", 0, nullptr, "skriv JSON: med read de råa och visade värdena i stället för en parameterfil, med diagnose "
                         "fyndet med det som sågs och råden."},
    {"verify", 0, nullptr, "läs tillbaka de skickade värdena och skriv ut varje nyckel som avviker."},
    {"quiet", 0, nullptr, "skriv inga rader när styrsystemet tog alla värden."},
    {"ignore-unknown", 0, nullptr,
     "hoppa över nycklar som Torvix inte känner till i stället för att inte godta filen."},
    {"site", 0, "PLATS", "anläggningen (adress eller kund)."},
    {"installer", 0, "NAMN", "installatörens namn."},
    {"since", 0, "DATUM", "bara ändringar från och med DATUM (som 2026-12-15)."},
    {"probe", 0, nullptr, "fråga portarna efter styrsystemet."},
    {"other-controller", 0, nullptr,
     "återställ en kopia även när den är av ett annat styrsystem än det som svarar (en annan version eller en "
     "annan panna)."},
    {"new-store", 0, nullptr,
     "är besökets historik skadad: spara undan den och börja en ny (utan flaggan skickas ingenting)."},
    {"from", 0, "PORT", "filens värden läses från styrsystemet på PORT."},
    {"from-copy", 0, "KOPIA", "filens värden tas ur säkerhetskopian KOPIA."},
    {"trace", 0, "FIL", "skriv varje ram som skickas och tas emot, med tid i millisekunder och riktning, till FIL."},
    {"help", 'h', nullptr, "Visar den här hjälpen och avslutar."},
    {"version", 'v', nullptr, "Visar programmets version och avslutar."},
};

// A name containing a space is the two words CliCommandName joins. An upper bound of -1 means no
// upper limit; for ports that applies only with --probe, since without it the count is capped at
// the minimum of zero.
const std::vector<TCliCommand> Commands = {
    {"ports", 0, -1, "probe", {"probe"}, nullptr, "ports [--probe [PORT ...]]",
     "Listar serieportarna med beskrivning. Med --probe frågas varje serieport (eller de som anges) efter "
     "styrsystemets version (en läsbegäran, högst en sekund per port), och den som svarar skrivs ut."},
    {"read", 1, 1, nullptr, {"output", "json", "trace", "new-store"}, nullptr,
     "read PORT [-o FIL] [--json] [--trace FIL] [--new-store]",
     "Läser alla parametrar och skriver en parameterfil (eller JSON) till FIL eller standard ut."},
    {"write", 2, 2, nullptr, {"verify", "quiet", "ignore-unknown", "site", "trace", "other-controller", "new-store"},
     nullptr,
     "write PORT FIL [--verify] [--quiet] [--ignore-unknown] [--site PLATS] [--trace FIL] [--other-controller] "
     "[--new-store]",
     "Kontrollerar filen som \"Ladda Parametrar\" gör, läser styrsystemet och sparar en säkerhetskopia (utan "
     "kopia skickas ingenting), och skickar de nycklar filen nämner, inga andra; av en kopia bara de som skiljer. "
     "En rad per nyckel: värdet före, det skickade och om styrsystemet tog det."},
    {"diff", 2, 2, nullptr, {"ignore-unknown", "trace", "new-store"}, nullptr,
     "diff PORT FIL [--ignore-unknown] [--trace FIL] [--new-store]",
     "Läser styrsystemet och skriver ut varje nyckel där det avviker från filen."},
    {"record", 1, 1, nullptr, {"output", "installer", "site", "trace", "new-store"}, "output",
     "record PORT -o FIL.pdf [--installer NAMN] [--site PLATS] [--trace FIL] [--new-store]",
     "Läser styrsystemet och skriver ett serviceprotokoll som PDF, med besökets ändringar."},
    {"diagnose", 1, 1, nullptr, {"json"}, nullptr, "diagnose PORT [--json]",
     "Felsöker förbindelsen när styrsystemet inte svarar: skickar bara några läsbegäranden och säger vad som "
     "kom tillbaka och vad det tyder på (fel port, ingen kontakt, eko, en annan apparat, en störd linje), med "
     "vad som bör göras. Avslutningskoden säger vad som hittades (se nedan)."},
    {"backups", 0, 0, nullptr, {}, nullptr, "backups", "Listar säkerhetskopiorna, senaste först."},
    {"log", 0, 0, nullptr, {"since"}, nullptr, "log [--since DATUM]",
     "Skriver ut besökens ändringar ur historiken, tabbseparerat: tid (lokal), serieport, version, nyckel, före, "
     "efter, källa, besök, anläggning, installatör och tid i UTC."},
    {"file show", 1, 1, nullptr, {"json"}, nullptr, "file show FIL [--json]",
     "Visar varje nyckel som parameterfilen nämner: värdet, vad styrsystemet lagrar och vad som är tillåtet, och "
     "filens fel med samma ord som \"Ladda Parametrar\". Avslutningskod 0 när write skulle godta filen, annars 1. "
     "Ingen serieport behövs."},
    {"file set", 2, -1, nullptr, {"output"}, nullptr, "file set FIL NYCKEL=VÄRDE ... [-o FIL]",
     "Ändrar eller lägger till nycklar i parameterfilen, kontrollerade som \"Ladda Parametrar\" gör; kommentarer, "
     "andra avsnitt och övriga rader lämnas som de är. En okänd nyckel eller ett värde som inte godtas nämns (med "
     "den nyckel som troligen menas), och då skrivs ingenting. Avslutningskod 1 också när filen är skriven men "
     "ännu inte godtas för något annat fel i den."},
    {"file new", 0, 0, nullptr, {"output", "from", "from-copy"}, "output", "file new -o FIL [--from PORT | --from-copy KOPIA]",
     "Gör en parameterfil med alla nycklar: de värden styrsystemet bekräftar (som read) eller kopians."},
};

// Words of text folded into lines of at most width, each after indent.
QString folded(const QString &text, int indent, int width)
{
    // Greedy: a word stays on the current line unless indent plus line, a space and the word would
    // pass width. The first line gets no indent, because the caller has placed it. With indent 6
    // and width 20, "aa bbbb cccccc dd" gives "aa bbbb cccccc" (6+14=20 fits), then "dd" on a new
    // line after six spaces.
    QString out;
    QString line;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The nonempty test keeps a word longer than width from leaving an empty line before it;
        // such a word stands alone, unbroken.
        if (!line.isEmpty() && indent + line.size() + 1 + word.size() > width) {
            out += line + u'\n' + QString(indent, u' ');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return out + line;
}

QString optionNames(const TCliOption &option)
{
    // Four spaces stand in for "-o, ", so long names line up: "-o, --output FIL" and "    --json".
    QString names = option.Short ? QStringLiteral("-%1, ").arg(QLatin1Char(option.Short)) : QStringLiteral("    ");
    names += QStringLiteral("--") + QLatin1String(option.Name);
    if (option.ValueName)
        names += u' ' + QLatin1String(option.ValueName);
    return names;
}

// For example "a, b eller c"; a single name is returned unchanged, and an empty list gives an
// empty string.
QString commandNames(const QStringList &names)
{
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" eller ") + names.constLast();
}

QStringList allCommandNames()
{
    QStringList names;
    for (const TCliCommand &command : Commands)
        names << QLatin1String(command.Name);
    return names;
}

bool takes(const TCliCommand &command, const QString &option)
{
    for (const char *name : command.Options)
        if (option == QLatin1String(name))
            return true;
    return false;
}

const TCliOption *findOption(const QString &name)
{
    for (const TCliOption &option : Options)
        if (name == QLatin1String(option.Name))
            return &option;
    return nullptr;
}

} // namespace

const std::vector<TCliCommand> &CliCommands()
{
    return Commands;
}

const std::vector<TCliOption> &CliOptions()
{
    return Options;
}

bool IsGeneralOption(const TCliOption &option)
{
    return qstrcmp(option.Name, "help") == 0 || qstrcmp(option.Name, "version") == 0;
}

// used tells the caller how many leading arguments the name consumed. ["file","set","x","A=1"]
// gives "file set" with 2, "file" alone gives "file" with 1, which matches no entry, and an empty
// list gives "" with 0.
QString CliCommandName(const QStringList &arguments, qsizetype &used)
{
    // "file" takes what to do with the file as a second word.
    QString first = arguments.value(0);
    if (first == QLatin1String("file") && arguments.size() > 1) {
        used = 2;
        return first + u' ' + arguments.at(1);
    }
    used = arguments.isEmpty() ? 0 : 1;
    return first;
}

// Exact match only; a null result leads to UnknownCliCommand.
const TCliCommand *FindCliCommand(const QString &name)
{
    for (const TCliCommand &command : Commands)
        if (name == QLatin1String(command.Name))
            return &command;
    return nullptr;
}

QString CliHelpText()
{
    QString text = QStringLiteral("Användning: torvix-cli KOMMANDO [ARGUMENT] [FLAGGOR]\n\n"
                                  "Läser och ställer in parametrarna i styrsystemet Kalo40 över en serieport, utan "
                                  "fönster.\n\nKommandon:\n");
    for (const TCliCommand &command : Commands)
        text += QStringLiteral("  %1\n      %2\n")
                    .arg(QString::fromUtf8(command.Usage), folded(QString::fromUtf8(command.Help), 6, HelpWidth));
    text += QStringLiteral("\nFlaggor:\n");
    for (const TCliOption &option : Options) {
        QString help = QString::fromUtf8(option.Help);
        // help and version get no prefix, because every command accepts them.
        if (!IsGeneralOption(option)) {
            // Which commands take it, from the commands' own lists.
            QStringList users;
            for (const TCliCommand &command : Commands)
                if (takes(command, QLatin1String(option.Name)))
                    users << QLatin1String(command.Name);
            help = users.join(QStringLiteral(", ")) + QStringLiteral(": ") + help;
        }
        const QString names = QStringLiteral("  ") + optionNames(option);
        // Names shorter than the column are padded to it. "  " plus "    --other-controller" is
        // exactly 24 characters and not shorter, so its help starts on the next line at column 24.
        text += names.size() < OptionColumn ? names.leftJustified(OptionColumn)
                                            : names + u'\n' + QString(OptionColumn, u' ');
        text += folded(help, OptionColumn, HelpWidth) + u'\n';
    }
    text += QStringLiteral(
        "\nPORT är serieportens enhet, som /dev/ttyUSB0 eller COM3 (\"torvix-cli ports\" listar dem).\n"
        "En fil med en nyckel som Torvix inte känner till (TempSett för TempSet) godtas\n"
        "inte; med --ignore-unknown hoppas sådana nycklar över och de övriga används.\n"
        "En tid skrivs med decimalkomma eller decimalpunkt (2,5 eller 2.5).\n"
        "\n"
        "Avslutningskoder: 0 klart, 1 fil som inte godtas eller felaktiga argument,\n"
        "2 ingen kontakt med styrsystemet (med --probe: ingen port svarade),\n"
        "3 serieporten kan inte öppnas, 4 write: styrsystemet tog inte alla värden,\n"
        "--verify eller diff hittade skillnader, 5 säkerhetskopian eller ändringsloggen\n"
        "kan inte skrivas eller läsas, 130 avbruten med Ctrl+C eller SIGTERM (det som\n"
        "redan gjorts sägs på standard fel).\n"
        "diagnose: 0 styrsystemet svarar, 2 inget svar alls, 3 porten finns inte,\n"
        "4 porten används av ett annat program, 5 behörighet saknas, 6 porten kan inte\n"
        "öppnas av annat skäl, 7 eko, 8 bara främmande tecken, 9 störd linje.\n"
        "\n"
        "Ett besök är ett styrsystem: det börjar när det läses första gången och varar\n"
        "så länge samma styrsystem svarar, med högst 8 timmar mellan kommandona, och\n"
        "så länge ingen annan anläggning anges med --site. Varje write, read, diff och\n"
        "record som läser samma styrsystem hör till samma besök; record visar besökets\n"
        "ändringar.\n");
    return text;
}

QString CheckCliUsage(const TCliCommand &command, const QStringList &arguments, const QStringList &options)
{
    const QString name = QLatin1String(command.Name);
    // An option missing from the table (findOption returns null) passes this check unremarked.
    for (const QString &option : options) {
        const TCliOption *known = findOption(option);
        if (known && !IsGeneralOption(*known) && !takes(command, option))
            return QStringLiteral("flaggan --%1 passar inte till %2 (se --help).").arg(option, name);
    }
    const int count = int(arguments.size());
    // The extra arguments are allowed only when the named option was given. Plain "ports COM3" is
    // capped at the minimum of 0 and rejected, while "ports --probe COM3" has a maximum of -1 and
    // so no upper limit.
    const bool more = command.MoreArgumentsWith && options.contains(QLatin1String(command.MoreArgumentsWith));
    const int most = command.MoreArgumentsWith && !more ? command.MinArguments : command.MaxArguments;
    if (count < command.MinArguments || (most >= 0 && count > most))
        return QStringLiteral("användning: torvix-cli %1").arg(QLatin1String(command.Usage));
    if (command.Required && !options.contains(QLatin1String(command.Required))) {
        // If the required name is missing from the option table, the raw name is shown instead of
        // the option's formatted names.
        const TCliOption *required = findOption(QLatin1String(command.Required));
        return QStringLiteral("%1 behöver flaggan %2 (användning: torvix-cli %3).")
            .arg(name, required ? optionNames(*required).trimmed() : QLatin1String(command.Required),
                 QLatin1String(command.Usage));
    }
    return QString();
}

QString UnknownCliCommand(const QString &name)
{
    const QString names = commandNames(allCommandNames());
    // The list of names always comes from the command table, so a new command appears here without
    // further changes.
    return name.isEmpty() ? QStringLiteral("ange ett kommando: %1 (se --help).").arg(names)
                          : QStringLiteral("okänt kommando \"%1\"; kommandona är %2 (se --help).").arg(name, names);
}
