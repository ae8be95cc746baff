// torvix-cli: reads, backs up, compares and sets a Kalo40 controller's
// parameters from a script. Uses the window's own point table, transfer
// pass, file checks and file writer; needs no display and asks no questions.

#include "Backups.h"
#include "Connection.h"
#include "CommandTable.h"
#include "ComPort.h"
#include "Console.h"
#include "Conversions.h"
#include "Diagnose.h"
#include "Exceptions.h"
#include "ParameterMessages.h"
#include "ParameterPoints.h"
#include "Probe.h"
#include "SafeFile.h"
#include "SerialPorts.h"
#include "ServiceRecord.h"
#include "Session.h"
#include "Visit.h"
#include "SmIOList.h"
#include "TorvixVersion.h"
#include "TrafficLog.h"
#include "Transfer.h"
#include "Win1252.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

enum ExitCode { Success = 0, Refused = 1, NoContact = 2, PortFailed = 3, Differences = 4, NotKept = 5 };

// Ends the command with a code and one line on standard error.
struct Failure
{
    ExitCode code;
    QString message;
};

// One line, whatever the message's own layout. A line that ends without a
// stop of its own (a file's path, a value) stays apart from what follows.
QString oneLine(const QString &message)
{
    QString joined;
    for (const QString &raw : message.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (!joined.isEmpty()) {
            const QChar last = joined.back();
            joined += last == u'.' || last == u':' || last == u'!' || last == u'?' || last == u')'
                          ? QStringLiteral(" ")
                          : QStringLiteral(" \u2013 ");
        }
        joined += line;
    }
    return joined;
}

void printError(const QString &message)
{
    WriteText(stderr, QStringLiteral("torvix-cli: ") + oneLine(message) + u'\n');
}

void printLine(const QString &line)
{
    WriteText(stdout, line + u'\n');
}

// The pass's partner: progress on a terminal, the no-contact message kept
// for the exit code rather than shown.
class CliHost : public TTransferHost
{
public:
    void SetConnected(bool on) override { connected_ = on; }
    bool Connected() const override { return connected_; }
    void ShowFrame(const QByteArray &frame) override
    {
        if (!progress_ || frame.size() < 3)
            return;
        ++sent_;
        WriteText(stderr, QStringLiteral("\r%1 %2 … %3/%4 ").arg(verb_, QChar::fromLatin1(frame.at(2))).arg(sent_).arg(total_));
    }
    void ShowMessage(const QString &) override {}

    void StartPass(const QString &verb, int frames)
    {
        verb_ = verb;
        total_ = frames;
        sent_ = 0;
    }
    void EndPass()
    {
        if (progress_ && sent_ > 0)
            WriteText(stderr, QStringLiteral("\r\033[K"));
    }

private:
    bool connected_ = false;
    bool progress_ = StandardErrorIsTerminal();
    QString verb_;
    int total_ = 0;
    int sent_ = 0;
};

// The controller behind one port, and the visit's use cases run as
// commands: a port that cannot be opened, a copy or a journal that cannot be
// kept each end the command with a code of its own.
class Session
{
public:
    Session(const QString &device, const QString &tracePath) : controller_(device, &host_)
    {
        QObject::connect(&controller_.Visit(), &TVisit::CommandEnded,
                         [this](const TCommandReport &report) { last_ = report; });
        if (!tracePath.isEmpty()) {
            trace_ = std::make_unique<QFile>(tracePath);
            if (!trace_->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
                throw Failure{Refused, QStringLiteral("Spårfilen kan inte skrivas: %1 (%2)")
                                           .arg(tracePath, trace_->errorString())};
            trace_->write(QStringLiteral("Torvix %1, trafik på %2, %3\n")
                              .arg(QStringLiteral(TORVIX_VERSION), device,
                                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd")))
                              .toUtf8());
            controller_.Session().Transfer().OnTraffic = [this](TTrafficDirection direction, const QByteArray &bytes) {
                const TTrafficEntry entry{QDateTime::currentDateTime(), direction, bytes};
                trace_->write(TTrafficLog::Line(entry).toUtf8() + '\n');
                trace_->flush();
            };
        }
    }

    TSmIOList &List() { return controller_.List(); }
    TVisit &Visit() { return controller_.Visit(); }
    QString Device() { return controller_.Port().ComName(); }

    // One use case of the visit; what it did, however it ended. A reply that
    // cannot be read ends it as the report's End says; the journal's
    // failure is the caller's to report once it has said what was done.
    TCommandReport Run(const QString &verb, const std::function<TCommandReport()> &command)
    {
        open(verb);
        error_.clear();
        last_ = TCommandReport();
        try {
            command();
        } catch (const EJournalError &) {
            // In the report, as JournalFailure.
        } catch (const Exception &error) {
            error_ = error.Message();
        }
        host_.EndPass();
        return last_;
    }

    // Reads every point; a read that did not end well ends the command.
    void ReadAll()
    {
        const TCommandReport report = Run(QStringLiteral("Läser"), [this] { return Visit().ReadAll(); });
        Check(report);
        if (report.End != TPassEnd::Completed)
            throw Failure{NoContact, failureText(report)};
    }

    // A journal, a copy or a visit that could not be kept ends the command.
    static void Check(const TCommandReport &report)
    {
        if (!report.JournalFailure.isEmpty())
            throw Failure{NotKept, report.JournalFailure};
    }

    // Why a command ended early, naming the point and what came.
    QString failureText(const TCommandReport &report)
    {
        if (!error_.isEmpty())
            return QStringLiteral("Fel i svaret från styrsystemet: %1").arg(error_);
        return QStringLiteral("Ingen kontakt med styrsystemet på %1. Kontrollera kabeln och att rätt serieport "
                              "används. %2")
            .arg(Device(), report.Detail);
    }

private:
    // Opened before the command so that a port that cannot be opened has
    // its own exit code; the progress counts the frames flagged.
    void open(const QString &verb)
    {
        int frames = 0;
        for (const TSmIO *point : controller_.Points())
            frames += point->UpdateRequest || point->WriteRequest ? 1 : 0;
        try {
            controller_.Port().SetOpen(true);
        } catch (const Exception &error) {
            QString why = error.Message();
            // The port layer's English gets a Swedish line on what to do.
            if (const auto *serial = dynamic_cast<const ESerialError *>(&error)) {
                const QString advice = SerialAdvice(*serial, TAdviceFor::CommandLine);
                if (!advice.isEmpty())
                    why += (why.endsWith(u'.') ? QStringLiteral(" ") : QStringLiteral(". ")) + advice;
            }
            throw Failure{PortFailed, QStringLiteral("Serieporten %1 kan inte öppnas: %2").arg(Device(), why)};
        }
        host_.StartPass(verb, frames);
    }

    CliHost host_;
    TConnection controller_;
    std::unique_ptr<QFile> trace_;
    QString error_;
    TCommandReport last_;
};

// --ignore-unknown, set before any command runs: keys the file names that
// Torvix does not know are left out instead of refusing the file.
bool g_ignoreUnknownKeys = false;

TParameterFileResult checkedFile(const QString &path)
{
    TParameterFileResult file = ReadParameterFile(path);
    if (!file.Ok())
        throw Failure{Refused, ParameterFileMessage(file)};
    if (file.UnknownKeys.isEmpty())
        return file;
    if (!g_ignoreUnknownKeys)
        throw Failure{Refused, QStringLiteral("Parameterfilen har nycklar som Torvix inte känner till:\n%1\nFilen "
                                              "används inte; med --ignore-unknown hoppas de nycklarna över.")
                                   .arg(UnknownKeysText(file))};
    WriteText(stderr, QStringLiteral("torvix-cli: okända nycklar hoppas över: %1\n")
                          .arg(oneLine(UnknownKeysText(file))));
    return file;
}

// The keys whose value the controller did not give, though it answered.
QStringList missingKeys(Session &session)
{
    QStringList missing;
    TThreadList<TSmIO>::Locked items(session.List().Items);
    for (TSmIO *point : *items)
        if (!point->FromController)
            missing.append(PointKeyName(*point));
    return missing;
}

QString shownRaw(const TSmIO &point, qint32 raw)
{
    return ShownText(point.Type, point.Scale, raw);
}

QJsonObject readJson(Session &session)
{
    QJsonArray points;
    TThreadList<TSmIO>::Locked items(session.List().Items);
    for (TSmIO *point : *items) {
        QJsonObject entry{{QStringLiteral("title"), point->Title},
                          {QStringLiteral("code"), QString(QLatin1Char(point->MsgCode))}};
        if (!point->FromController) {
            // Never a value the controller did not send.
            entry.insert(point->Type == sString ? QStringLiteral("text") : QStringLiteral("raw"), QJsonValue::Null);
            entry.insert(QStringLiteral("status"), QStringLiteral("styrsystemet svarade utan värde"));
        } else if (point->Type == sString) {
            entry.insert(QStringLiteral("text"), point->TextValue);
        } else {
            entry.insert(QStringLiteral("raw"), point->Value());
            entry.insert(QStringLiteral("shown"), ShownText(point->Type, point->Scale, point->Value()));
        }
        if (const TParameterKey *key = ParameterKeyOf(point->Title))
            entry.insert(QStringLiteral("key"), key->Key.toString());
        points.append(entry);
    }
    return {{QStringLiteral("port"), session.Device()},
            {QStringLiteral("time"), QDateTime::currentDateTime().toString(Qt::ISODate)},
            {QStringLiteral("version"), ControllerVersion(session.List())},
            {QStringLiteral("points"), points}};
}

int commandPorts(bool probe, const QStringList &named)
{
    QList<QPair<QString, QString>> ports = AvailableSerialPorts();
    if (!named.isEmpty()) {
        QList<QPair<QString, QString>> chosen;
        for (const QString &device : named) {
            QString description;
            for (const auto &port : ports)
                if (port.first == device)
                    description = port.second;
            chosen.append({device, description});
        }
        ports = chosen;
    }
    QString found;
    for (const auto &port : ports) {
        if (!probe) {
            printLine(port.first + u'\t' + port.second);
            continue;
        }
        // Every port is asked, so that the list says what each one is.
        const TProbeOutcome outcome = ProbeController(port.first);
        printLine(port.first + u'\t' + port.second + u'\t'
                  + (outcome.Answered ? QStringLiteral("styrsystemet svarar: ") + outcome.Detail
                                      : QStringLiteral("hoppas över: ") + outcome.Detail));
        if (outcome.Answered && found.isEmpty())
            found = port.first;
    }
    if (!probe)
        return Success;
    if (found.isEmpty())
        throw Failure{NoContact, QStringLiteral("Inget styrsystem svarade på någon serieport.")};
    printLine(QStringLiteral("Styrsystemet svarar på %1").arg(found));
    return Success;
}

int commandRecord(Session &session, const QString &output, const QString &installer, const QString &site)
{
    session.Visit().SetSite(site);
    session.ReadAll();
    TServiceRecord record;
    record.Installer = installer;
    record.Site = session.Visit().Site();
    record.Port = session.Device();
    record.When = QDateTime::currentDateTime();
    const TVisitChanges changes = session.Visit().Changes();
    record.Changes = changes.Changes;
    record.ChangesError = changes.Error;
    const TOutcome written = record.WritePdf(output, session.List());
    if (!written.Ok())
        throw Failure{Refused, QStringLiteral("%1 kan inte skrivas: %2").arg(output, written.Error)};
    if (!changes.Ok())
        throw Failure{NotKept, QStringLiteral("Ändringsloggen kan inte läsas, så protokollet visar inte besökets "
                                              "ändringar:\n%1")
                                   .arg(changes.Error)};
    return Success;
}

int commandRead(Session &session, const QString &output, bool json)
{
    session.ReadAll();
    QByteArray bytes;
    if (json)
        bytes = QJsonDocument(readJson(session)).toJson();
    else
        bytes = FormatParameterFile(SavedFileComments(session.Device(), ControllerVersion(session.List())),
                                    ConfirmedValues(session.List()).Values);
    if (output.isEmpty() || output == QLatin1String("-")) {
        if (!WriteStandardOutput(bytes))
            throw Failure{Refused, QStringLiteral("Standard ut kan inte skrivas.")};
    } else {
        QString error;
        if (!WriteFileSafely(output, bytes, error))
            throw Failure{Refused, QStringLiteral("%1 kan inte skrivas: %2").arg(output, error)};
    }
    // What the file lacks is said, and the backup is not called complete.
    const QStringList missing = missingKeys(session);
    if (!missing.isEmpty())
        throw Failure{NoContact, QStringLiteral("Styrsystemet svarade utan värde för %1; %2 saknas i %3.")
                                     .arg(missing.join(QStringLiteral(", ")),
                                          missing.size() == 1 ? QStringLiteral("det") : QStringLiteral("de"),
                                          json ? QStringLiteral("JSON-utdata (\"raw\": null)")
                                               : QStringLiteral("filen"))};
    return Success;
}

// Every key of the file whose value the controller does not hold, one line each.
int reportDifferences(const QList<TKeyComparison> &rows, const QString &fileWord)
{
    int differing = 0;
    for (const TKeyComparison &row : rows) {
        if (!row.Differs())
            continue;
        ++differing;
        const QString controller = row.Known() ? ShownValue(*row.Key, row.ControllerValue()) : QStringLiteral("okänt");
        printLine(QStringLiteral("%1: styrsystemet %2, %3 %4")
                      .arg(row.Key->Key.toString(), controller, fileWord, ShownValue(*row.Key, row.FileValue)));
    }
    return differing == 0 ? Success : Differences;
}

// One line a key: the value before, the value sent, and what became of it.
QString writeLine(const TWriteOutcome &write)
{
    const TSmIO &point = *write.Point;
    QString how;
    switch (write.State) {
    case TWriteState::Taken:
        how = QStringLiteral("taget");
        break;
    case TWriteState::NotTaken:
        how = QStringLiteral("inte taget, styrsystemet har %1").arg(shownRaw(point, write.Held));
        break;
    case TWriteState::Unconfirmed:
        how = QStringLiteral("obekräftat, svaret saknade värdet");
        break;
    case TWriteState::Unanswered:
        how = QStringLiteral("inget svar, kan ha nått styrsystemet");
        break;
    case TWriteState::NotSent:
        how = QStringLiteral("inte skickat");
        break;
    }
    return QStringLiteral("%1: %2 → %3 (%4)")
        .arg(PointKeyName(point), write.BeforeKnown ? shownRaw(point, write.Before) : QStringLiteral("okänt"),
             shownRaw(point, write.Sent), how);
}

int commandWrite(Session &session, const QString &path, bool verify, bool quiet, const QString &site)
{
    const TParameterFileResult file = checkedFile(path);
    // The controller's values first, kept as a copy: nothing is written to a
    // controller of which there is no copy, and the lines say what each key was.
    session.Visit().SetSite(site);
    const TCommandReport copied = session.Run(QStringLiteral("Läser"), [&session] { return session.Visit().MakeCopy(); });
    if (!copied.CopyFailure.isEmpty())
        throw Failure{copied.CopyNotSaved ? NotKept : NoContact,
                      QStringLiteral("Ingen säkerhetskopia kunde göras, så ingenting har skickats. ") + copied.CopyFailure};
    Session::Check(copied);
    if (copied.End != TPassEnd::Completed || copied.Copy.Path.isEmpty())
        throw Failure{NoContact, QStringLiteral("Ingen säkerhetskopia kunde göras, så ingenting har skickats. ")
                                     + session.failureText(copied)};
    if (!quiet)
        printLine(QStringLiteral("Säkerhetskopia: ") + QDir::toNativeSeparators(copied.Copy.Path));

    // A copy goes back as the way back: only what differs now, named as a restore.
    QList<TParameterValue> values = file.Values;
    QString source = QFileInfo(file.Path).fileName();
    if (ReadBackupInfo(file.Path).has_value()) {
        source = RestoreSource(file.Path);
        values = DifferingValues(session.List(), file.Values);
        if (values.isEmpty()) {
            if (!quiet)
                printLine(QStringLiteral("Styrsystemet har redan kopians alla värden."));
            return Success;
        }
    }
    const TCommandReport report = session.Run(verify ? QStringLiteral("Skriver och kontrollerar") : QStringLiteral("Skriver"),
                                              [&] { return session.Visit().SendValues(values, source, verify); });
    // Each key as the controller's latest word has it, however the command ended.
    if (!quiet || !report.AllTaken())
        for (const TWriteOutcome &write : report.Writes)
            printLine(writeLine(write));
    Session::Check(report);
    if (report.End != TPassEnd::Completed)
        throw Failure{NoContact, session.failureText(report)};
    // The reading back has had its say in the lines above; here each key the
    // controller does not hold is named once more against the file.
    if (verify)
        reportDifferences(CompareWithFile(session.List(), file.Values), QStringLiteral("skickat"));
    return report.AllTaken() ? Success : Differences;
}

int commandBackups()
{
    for (const TBackup &backup : ListBackups())
        printLine(QStringList{backup.When.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), backup.Port, backup.Version,
                              backup.Site, backup.Path}
                      .join(u'\t'));
    return Success;
}

int commandLog(const QString &since)
{
    QDate from;
    if (!since.isEmpty()) {
        from = QDate::fromString(since, Qt::ISODate);
        if (!from.isValid())
            throw Failure{Refused, QStringLiteral("--since vill ha ett datum som 2026-12-15, inte \"%1\".").arg(since)};
    }
    // Read as it is printed, from the first line of the day on: a long
    // journal costs no more than the lines asked for.
    TJournalReader journal;
    const TOutcome opened = journal.Open();
    if (!opened.Ok())
        throw Failure{NotKept, QStringLiteral("Ändringsloggen kan inte läsas:\n%1").arg(opened.Error)};
    printLine(ChangeJournalHeader());
    journal.ForEach(from.isValid() ? journal.FindDay(from) : 0, [&from](const TChange &change) {
        if (!from.isValid() || change.When.date() >= from)
            printLine(ChangeLine(change));
        return true;
    });
    return Success;
}

int commandDiff(Session &session, const QString &path)
{
    const TParameterFileResult file = checkedFile(path);
    session.ReadAll();
    const int code = reportDifferences(CompareWithFile(session.List(), file.Values), QStringLiteral("filen"));
    if (code == Success)
        printLine(QStringLiteral("Inga skillnader."));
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
        printError(unknown.isEmpty() ? QStringLiteral("en flagga saknar sitt värde (se torvix-cli --help).")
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
        printLine(QStringLiteral("torvix-cli ") + QCoreApplication::applicationVersion());
        return Success;
    }

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    const TCliCommand *usage = FindCliCommand(command);
    if (!usage) {
        printError(UnknownCliCommand(command));
        return Refused;
    }
    QStringList given;
    for (const TCliOption &option : CliOptions())
        if (parser.isSet(QLatin1String(option.Name)))
            given << QLatin1String(option.Name);
    const QString problem = CheckCliUsage(*usage, args.mid(1), given);
    if (!problem.isEmpty()) {
        printError(problem);
        return Refused;
    }
    if (command == QLatin1String("diagnose"))
        return CommandDiagnose(parser, args);
    const QCommandLineOption output(QStringLiteral("output")), json(QStringLiteral("json")),
        verify(QStringLiteral("verify")), quiet(QStringLiteral("quiet")), ignoreUnknown(QStringLiteral("ignore-unknown")),
        since(QStringLiteral("since")), trace(QStringLiteral("trace")), probe(QStringLiteral("probe")),
        installer(QStringLiteral("installer")), site(QStringLiteral("site"));
    const bool isRecord = command == QLatin1String("record");

    g_ignoreUnknownKeys = parser.isSet(ignoreUnknown);
    try {
        if (command == QLatin1String("ports"))
            return commandPorts(parser.isSet(probe), args.mid(1));
        if (command == QLatin1String("backups"))
            return commandBackups();
        if (command == QLatin1String("log"))
            return commandLog(parser.value(since));
        Session session(args.at(1), parser.value(trace));
        if (command == QLatin1String("read"))
            return commandRead(session, parser.value(output), parser.isSet(json));
        if (command == QLatin1String("write"))
            return commandWrite(session, args.at(2), parser.isSet(verify), parser.isSet(quiet), parser.value(site));
        if (isRecord)
            return commandRecord(session, parser.value(output), parser.value(installer), parser.value(site));
        return commandDiff(session, args.at(2));
    } catch (const Failure &failure) {
        printError(failure.message);
        return failure.code;
    }
}
