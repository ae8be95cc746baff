// torvix-cli file show, set and new.

#include "FileCommands.h"

#include "CliSession.h"
#include "Commands.h"
#include "Console.h"
#include "IniFile.h"
#include "KeySuggestion.h"
#include "ParameterDocument.h"
#include "ParameterMessages.h"
#include "SafeFile.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The import's message without what it says of sending: these commands send nothing.
QString fileMessage(const TParameterFileResult &file)
{
    // section(sep, 0, 0) keeps everything before the first occurrence of the sending sentence; a
    // message without it is kept whole.
    return ParameterFileMessage(file).section(QStringLiteral("\n\nIngenting har skickats."), 0, 0);
}

// The file as text lines; only a file the import could read at all.
TParameterDocument readDocument(const QString &path)
{
    const TParameterFileResult checked = ReadParameterFile(path);
    // Only refusals about reaching the file's bytes stop here. A file with bad values or unknown
    // keys is still read as a document, so show can list its problems and set can change them.
    switch (checked.Refusal) {
    case TFileRefusal::Missing:
    case TFileRefusal::NotRegular:
    case TFileRefusal::TooLarge:
    case TFileRefusal::Unreadable:
        throw Failure{Refused, fileMessage(checked)};
    default:
        break;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure{Refused, QStringLiteral("Parameterfilen kan inte läsas:\n%1").arg(checked.Path)};
    // Reads at most one byte beyond MaxParameterFileBytes; the TooLarge refusal above has already
    // been checked.
    return TParameterDocument::FromBytes(file.read(MaxParameterFileBytes + 1));
}

const TParameterKey *findKey(const QString &name)
{
    // Case is ignored, so "abc" finds a key written "ABC". The first match in ParameterKeys order
    // wins; null when nothing matches.
    for (const TParameterKey &key : ParameterKeys())
        if (key.Key.compare(name, Qt::CaseInsensitive) == 0)
            return &key;
    return nullptr;
}

// A value as the import takes it from "key=value".
QString asRead(const QString &text)
{
    // The dummy key "k=" puts the text through the import's own line reading, so a value is
    // checked as the import will later take it from the file.
    return TIniFile::ReadLine(QStringLiteral("k=") + text).Value;
}

QString unknownKeysRefusal(const TParameterFileResult &file)
{
    return QStringLiteral("Parameterfilen har nycklar som Torvix inte känner till:\n%1\nwrite godtar inte filen "
                          "utan --ignore-unknown.")
        .arg(UnknownKeysText(file));
}

} // namespace

int CommandFileShow(const QString &path, bool json)
{
    const TParameterDocument document = readDocument(path);
    // Check judges the document as the import would judge the file at path; its result decides
    // acceptance below.
    const TParameterFileResult file = document.Check(path);
    QJsonArray keys;
    // Keys come out in ParameterKeys order, not file order, and keys the file lacks are skipped.
    // Unknown keys appear only in the message and in the JSON "unknown" array.
    for (const TParameterKey &key : ParameterKeys()) {
        const QString name = key.Key.toString();
        if (!document.Has(name))
            continue;
        const QString text = document.Text(name);
        qint32 raw = 0;
        QString hint;
        // On failure, hint carries ParameterValue's explanation into the problem text, together
        // with the key's range.
        const bool meant = ParameterValue(key, text, raw, &hint);
        const QString problem = meant ? QString() : TParameterProblem{name, text, ParameterRange(key), hint}.Describe();
        const QString unit = KeyUnit(key);
        // Decimal keys get " s" after their bounds.
        const QString bounds = ParameterBounds(key) + (key.Kind == TParameterKind::Decimal ? QStringLiteral(" s") : QString());
        if (json) {
            keys.append(QJsonObject{{QStringLiteral("key"), name},
                                    {QStringLiteral("text"), text},
                                    {QStringLiteral("raw"), meant ? QJsonValue(raw) : QJsonValue()},
                                    {QStringLiteral("stored"), meant ? StoredValueText(key, text, raw) : QString()},
                                    {QStringLiteral("unit"), unit},
                                    {QStringLiteral("range"), bounds},
                                    {QStringLiteral("step"), KeyStep(key)},
                                    {QStringLiteral("problem"), problem}});
        } else if (meant) {
            PrintLine(QStringLiteral("%1=%2: styrsystemet lagrar %3 (tillåtet %4, steg %5)")
                          .arg(name, text, StoredValueText(key, text, raw), bounds, KeyStep(key)));
        } else {
            PrintLine(problem);
        }
    }
    // A file counts as accepted only when the import takes it and it has no unknown keys, which
    // matches what write requires without --ignore-unknown.
    const bool accepted = file.Ok() && file.UnknownKeys.isEmpty();
    const QString message = !file.Ok() ? fileMessage(file) : accepted ? QString() : unknownKeysRefusal(file);
    if (json) {
        QJsonArray unknown;
        for (const TUnknownKey &key : file.UnknownKeys)
            unknown.append(QJsonObject{{QStringLiteral("key"), key.Key}, {QStringLiteral("suggestion"), key.Suggestion}});
        const QJsonObject shown{{QStringLiteral("file"), file.Path},
                                {QStringLiteral("accepted"), accepted},
                                {QStringLiteral("message"), message},
                                {QStringLiteral("keys"), keys},
                                {QStringLiteral("unknown"), unknown}};
        // In JSON mode the whole report is written before any refusal, so a refused file still
        // gives complete JSON on standard out and exits 1.
        if (!WriteStandardOutput(QJsonDocument(shown).toJson(), TTextEncoding::Utf8))
            throw Failure{Refused, QStringLiteral("Standard ut kan inte skrivas.")};
    }
    if (!accepted)
        throw Failure{Refused, message};
    return Success;
}

int CommandFileSet(const QString &path, const QStringList &assignments, const QString &output)
{
    TParameterDocument document = readDocument(path);
    // Every pair is checked before anything is written: one bad pair and the
    // file stays as it was.
    QStringList refused;
    // Every refusal is collected rather than stopping at the first, so one run names all bad
    // pairs.
    for (const QString &assignment : assignments) {
        // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c". Without '=', left(-1)
        // returns the whole text, and equals < 0 then refuses it.
        const qsizetype equals = assignment.indexOf(u'=');
        const QString name = assignment.left(equals).trimmed();
        if (equals < 0 || name.isEmpty()) {
            refused.append(QStringLiteral("\"%1\" är inte NYCKEL=VÄRDE").arg(QuoteValue(assignment)));
            continue;
        }
        const TParameterKey *key = findKey(name);
        if (!key) {
            refused.append(QStringLiteral("okänd nyckel %1").arg(TUnknownKey{name, NearestParameterKey(name)}.Describe()));
            continue;
        }
        const QString text = assignment.mid(equals + 1).trimmed();
        // Any control character, such as a tab, refuses the value.
        const bool control = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
        qint32 raw = 0;
        QString hint;
        // The check uses the value as the import will read it, but the document keeps the text as
        // typed.
        if (control || !ParameterValue(*key, asRead(text), raw, &hint)) {
            refused.append(TParameterProblem{key->Key.toString(), asRead(text), ParameterRange(*key), hint}.Describe());
            continue;
        }
        // Changes apply only to the in-memory document; if any pair is refused, the throw below
        // keeps the file untouched.
        document.Set(key->Key.toString(), text);
    }
    if (!refused.isEmpty())
        throw Failure{Refused, QStringLiteral("Ingenting är ändrat: %1.").arg(refused.join(QStringLiteral("; ")))};

    // With no --output, the input file itself is overwritten.
    const QString target = output.isEmpty() ? path : output;
    QString error;
    if (!WriteFileSafely(target, document.ToBytes(), error))
        throw Failure{Refused, QStringLiteral("%1 kan inte skrivas: %2").arg(target, error)};
    // The file is already written when this check runs, so problems set did not touch, such as
    // other bad values or unknown keys, leave a written file that is refused.
    const TParameterFileResult file = document.Check(target);
    if (!file.Ok())
        throw Failure{Refused, QStringLiteral("%1 är skriven, men godtas inte än. %2").arg(target, fileMessage(file))};
    if (!file.UnknownKeys.isEmpty())
        throw Failure{Refused, QStringLiteral("%1 är skriven, men godtas inte än. %2").arg(target, unknownKeysRefusal(file))};
    return Success;
}

int CommandFileNew(const QString &output, const QString &port, const QString &copy)
{
    // Exactly one source is required: both empty or both given is refused.
    if (port.isEmpty() == copy.isEmpty())
        throw Failure{Refused, QStringLiteral("file new behöver antingen --from PORT eller --from-copy KOPIA "
                                              "(användning: torvix-cli file new -o FIL [--from PORT | --from-copy "
                                              "KOPIA]).")};
    if (!port.isEmpty()) {
        // The same file as read makes: every key the controller confirmed.
        CliSession session(port, QString());
        // Runs read's path in file form, so its exit codes apply, including NoContact when the
        // controller left keys without values.
        return CommandRead(session, output, false);
    }
    const TParameterFileResult file = ReadParameterFile(copy);
    if (!file.Ok())
        throw Failure{Refused, fileMessage(file)};
    // Only file.Values goes into the new file, under a single comment line naming the time and the
    // copy.
    const QByteArray bytes = FormatParameterFile(
        {QStringLiteral("Gjord %1 av torvix-cli ur %2")
             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")), QFileInfo(copy).fileName())},
        file.Values);
    QString error;
    if (!WriteFileSafely(output, bytes, error))
        throw Failure{Refused, QStringLiteral("%1 kan inte skrivas: %2").arg(output, error)};
    QStringList missing;
    // Keys the copy lacks are only warned about on standard error; the command still returns
    // Success.
    for (const TParameterKey &key : ParameterKeys())
        if (std::none_of(file.Values.cbegin(), file.Values.cend(),
                         [&key](const TParameterValue &value) { return value.Key == key.Key; }))
            missing.append(key.Key.toString());
    if (!missing.isEmpty())
        WriteText(stderr, QStringLiteral("torvix-cli: kopian saknar %1, så filen har dem inte heller.\n")
                              .arg(missing.join(QStringLiteral(", "))));
    return Success;
}

int CommandFile(const QString &command, const QStringList &arguments, const QCommandLineParser &parser)
{
    const QString output = parser.value(QStringLiteral("output"));
    if (command == QLatin1String("file show"))
        return CommandFileShow(arguments.at(0), parser.isSet(QStringLiteral("json")));
    if (command == QLatin1String("file set"))
        return CommandFileSet(arguments.at(0), arguments.mid(1), output);
    // Any command other than show or set is handled as file new; the indexes used above rely on
    // the command table's argument check.
    return CommandFileNew(output, parser.value(QStringLiteral("from")), parser.value(QStringLiteral("from-copy")));
}
