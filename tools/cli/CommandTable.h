#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// What torvix-cli accepts, said once: each command with its arguments, its
// options and its usage line. The help text, the check of a command line's
// arguments and the check of its options are all made from these tables.

struct TCliOption
{
    const char *Name;      // "output" for --output
    char Short;            // 'o' for -o; 0 for none
    const char *ValueName; // "FIL"; null for an option without a value
    const char *Help;      // what it does, in Swedish, without the commands it is for
};

struct TCliCommand
{
    const char *Name;
    int MinArguments; // after the command's name
    int MaxArguments; // -1: any number
    // Arguments beyond MinArguments only with this option ("probe"); null: no such rule.
    const char *MoreArgumentsWith;
    // The options the command takes; Required must be given.
    std::vector<const char *> Options;
    const char *Required;
    const char *Usage; // "read PORT [-o FIL] [--json] [--trace FIL]"
    const char *Help;  // what it does, in Swedish
};

// The commands in the order the help lists them.
const std::vector<TCliCommand> &CliCommands();
// The options of the commands, and --help and --version, in the help's order.
const std::vector<TCliOption> &CliOptions();
bool IsGeneralOption(const TCliOption &option);

const TCliCommand *FindCliCommand(const QString &name);
// The command a command line names ("read", or "file show" in two words),
// and how many of its arguments that took.
QString CliCommandName(const QStringList &arguments, qsizetype &used);

// The whole of --help, in Swedish.
QString CliHelpText();

// What is wrong with a command line, as one Swedish line without the
// program's name; empty when nothing is. arguments are those after the
// command's name, options the names of the options given.
QString CheckCliUsage(const TCliCommand &command, const QStringList &arguments, const QStringList &options);
// The line for a command line without a known command.
QString UnknownCliCommand(const QString &name);
