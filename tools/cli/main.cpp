// torvix-cli: reads, backs up, compares and sets a Kalo40 controller's
// parameters from a script. Uses the window's own point table, transfer
// pass, file checks and file writer; needs no display and asks no questions.

#include "Backups.h"
#include "ComPort.h"
#include "Console.h"
#include "Conversions.h"
#include "Diagnose.h"
#include "Exceptions.h"
#include "ParameterPoints.h"
#include "PointSet.h"
#include "Probe.h"
#include "SafeFile.h"
#include "SerialPorts.h"
#include "ServiceRecord.h"
#include "Session.h"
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

enum ExitCode { Success = 0, Refused = 1, NoContact = 2, PortFailed = 3, Differences = 4 };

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

// The controller behind one port: its points, and passes over them.
class Session
{
public:
    Session(const QString &device, const QString &tracePath) : points_(CreatePoints(&owner_, list_))
    {
        // Nothing is read unless a command asks for it.
        for (TSmIO *point : points_.Points)
            point->UpdateRequest = false;
        port_.SetComName(device);
        port_.PromptForPort = false;
        if (!tracePath.isEmpty()) {
            trace_ = std::make_unique<QFile>(tracePath);
            if (!trace_->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
                throw Failure{Refused, QStringLiteral("Spårfilen kan inte skrivas: %1 (%2)")
                                           .arg(tracePath, trace_->errorString())};
            trace_->write(QStringLiteral("Torvix %1, trafik på %2, %3\n")
                              .arg(QStringLiteral(TORVIX_VERSION), device,
                                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd")))
                              .toUtf8());
            session_.Transfer().OnTraffic = [this](TTrafficDirection direction, const QByteArray &bytes) {
                const TTrafficEntry entry{QDateTime::currentDateTime(), direction, bytes};
                trace_->write(TTrafficLog::Line(entry).toUtf8() + '\n');
                trace_->flush();
            };
        }
    }

    TSmIOList &List() { return list_; }
    QString Device() const { return port_.ComName(); }
    TSmIO *Point(const QString &title) { return list_.Find(title); }

    // One pass for whatever is flagged; a failure ends the command.
    void Pass(const QString &verb, const QList<TSmIO *> &reading)
    {
        const TPassReport &report = TryPass(verb, reading);
        if (report.End != TPassEnd::Completed)
            throw Failure{NoContact, failureText(report)};
    }

    // As Pass, but a pass that ended early is the caller's to report; only
    // a port that cannot be opened ends the command here.
    const TPassReport &TryPass(const QString &verb, const QList<TSmIO *> &reading)
    {
        for (TSmIO *point : reading)
            point->UpdateRequest = true;
        open(verb);
        error_.clear();
        try {
            session_.RunPass();
        } catch (const Exception &error) {
            error_ = error.Message();
        }
        host_.EndPass();
        return session_.Transfer().Report();
    }

    // Reads every point and saves a copy of the controller's values; without
    // a whole copy the command ends, and nothing has been written.
    TBackup MakeCopy(const QString &site)
    {
        for (TSmIO *point : points_.Points)
            point->UpdateRequest = true;
        open(QStringLiteral("Läser"));
        TBackup copy;
        QString why;
        TSession::TCopy made = TSession::TCopy::NotRead;
        try {
            made = session_.MakeCopy(site, copy, why);
        } catch (const Exception &error) {
            why = error.Message();
        }
        host_.EndPass();
        if (made == TSession::TCopy::Saved)
            return copy;
        throw Failure{made == TSession::TCopy::NotSaved ? Refused : NoContact,
                      QStringLiteral("Ingen säkerhetskopia kunde göras, så ingenting har skickats. ") + why};
    }

    // Why a pass ended early, naming the point and what came.
    QString failureText(const TPassReport &report) const
    {
        if (!error_.isEmpty())
            return QStringLiteral("Fel i svaret från styrsystemet: %1").arg(error_);
        return QStringLiteral("Ingen kontakt med styrsystemet på %1. Kontrollera kabeln och att rätt serieport "
                              "används. %2")
            .arg(port_.ComName(), report.Detail);
    }

    void ReadAll() { Pass(QStringLiteral("Läser"), points_.Points); }

private:
    // Opened before the pass so that a port that cannot be opened has its
    // own exit code; the progress counts the frames flagged.
    void open(const QString &verb)
    {
        int frames = 0;
        for (TSmIO *point : points_.Points)
            frames += point->UpdateRequest || point->WriteRequest ? 1 : 0;
        try {
            port_.SetOpen(true);
        } catch (const Exception &error) {
            throw Failure{PortFailed, QStringLiteral("Serieporten %1 kan inte öppnas: %2").arg(port_.ComName(), error.Message())};
        }
        host_.StartPass(verb, frames);
    }

    QObject owner_;
    TSmIOList list_{&owner_};
    TPointSet points_;
    TComPort port_;
    CliHost host_;
    TSession session_{list_, port_, host_};
    std::unique_ptr<QFile> trace_;
    QString error_;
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
    session.ReadAll();
    TServiceRecord record;
    record.Installer = installer;
    record.Site = site;
    record.Port = session.Device();
    record.When = QDateTime::currentDateTime();
    record.Changes = ChangesOfVisit(record.When.date(), record.Port, ControllerVersion(session.List()));
    QString error;
    if (!record.WritePdf(output, session.List(), error))
        throw Failure{Refused, QStringLiteral("%1 kan inte skrivas: %2").arg(output, error)};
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
                                    ConfirmedValues(session.List()));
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
    const TBackup copy = session.MakeCopy(site);
    if (!quiet)
        printLine(QStringLiteral("Säkerhetskopia: ") + QDir::toNativeSeparators(copy.Path));

    // A copy goes back as the way back: only what differs now, named as a restore.
    QList<TParameterValue> values = file.Values;
    QString source = QFileInfo(file.Path).fileName();
    if (ReadBackupInfo(file.Path)) {
        source = QStringLiteral("återställning (%1)").arg(source);
        values.clear();
        for (const TKeyComparison &row : CompareWithFile(session.List(), file.Values))
            if (row.Differs())
                values.append({row.Key->Key.toString(), row.Key->PointTitle.toString(), row.FileValue});
        if (values.isEmpty()) {
            if (!quiet)
                printLine(QStringLiteral("Styrsystemet har redan kopians alla värden."));
            return Success;
        }
    }
    const QList<TSmIO *> written = ApplyParameterValues(session.List(), values, source);
    const TPassReport report = session.TryPass(QStringLiteral("Skriver"), {});
    // What the controller took is in the journal, however the pass ended.
    QString error;
    if (!AppendChanges(ConfirmedChanges(report, session.Device(), ControllerVersion(session.List())), error))
        printError(QStringLiteral("Ändringarna kunde inte skrivas in i ändringsloggen %1: %2")
                       .arg(QDir::toNativeSeparators(ChangeJournalPath()), error));
    bool allTaken = report.End == TPassEnd::Completed;
    for (const TWriteOutcome &write : report.Writes)
        allTaken = allTaken && write.State == TWriteState::Taken;
    if (!quiet || !allTaken)
        for (const TWriteOutcome &write : report.Writes)
            printLine(writeLine(write));
    if (report.End != TPassEnd::Completed)
        throw Failure{NoContact, session.failureText(report)};
    int code = allTaken ? Success : Differences;
    if (!verify)
        return code;
    session.Pass(QStringLiteral("Kontrollerar"), written);
    if (reportDifferences(CompareWithFile(session.List(), file.Values), QStringLiteral("skickat")) != Success)
        code = Differences;
    return code;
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
    printLine(ChangeJournalHeader());
    for (const TChange &change : ReadChanges())
        if (!from.isValid() || change.When.date() >= from)
            printLine(ChangeLine(change));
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

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Läser och ställer in parametrarna i styrsystemet Kalo40 över en serieport, utan fönster.\n"
        "\n"
        "Kommandon:\n"
        "  ports                      Listar serieportarna med beskrivning.\n"
        "  read PORT [-o FIL] [--json]\n"
        "                             Läser alla parametrar och skriver en parameterfil\n"
        "                             (eller JSON med råa och visade värden) till FIL\n"
        "                             eller standard ut.\n"
        "  write PORT FIL [--verify] [--quiet] [--ignore-unknown] [--site PLATS]\n"
        "                             Kontrollerar filen som \"Ladda Parametrar\" gör,\n"
        "                             läser styrsystemet och sparar en säkerhetskopia\n"
        "                             (utan kopia skickas ingenting), och skickar de\n"
        "                             nycklar filen nämner, inga andra; av en kopia bara\n"
        "                             de som skiljer. En rad per nyckel: värdet före, det\n"
        "                             skickade och om styrsystemet tog det (--quiet: inga\n"
        "                             rader när alla togs). Med --verify läses de\n"
        "                             tillbaka och varje nyckel som avviker skrivs ut.\n"
        "  diff PORT FIL [--ignore-unknown]\n"
        "                             Läser styrsystemet och skriver ut varje nyckel där\n"
        "                             det avviker från filen.\n"
        "  ports --probe [PORT ...]   Frågar varje serieport (eller de som anges) efter\n"
        "                             styrsystemets version (en läsbegäran, högst en\n"
        "                             sekund per port) och skriver ut vilken som svarar.\n"
        "  record PORT -o FIL.pdf [--installer NAMN] [--site PLATS]\n"
        "                             Läser styrsystemet och skriver ett serviceprotokoll\n"
        "                             som PDF, med dagens ändringar.\n"
        "  backups                    Listar säkerhetskopiorna, senaste först.\n"
        "  log [--since DATUM]        Skriver ut ändringsloggen (tabbseparerad).\n"
        "\n"
        "En fil med en nyckel som Torvix inte känner till (TempSett för TempSet) godtas\n"
        "inte; med --ignore-unknown hoppas sådana nycklar över och de övriga används.\n"
        "En tid skrivs med decimalkomma eller decimalpunkt (2,5 eller 2.5).\n"
        "\n"
        "Avslutningskoder: 0 klart, 1 fil som inte godtas eller felaktiga argument,\n"
        "2 ingen kontakt med styrsystemet (med --probe: ingen port svarade),\n"
        "3 serieporten kan inte öppnas, 4 write: styrsystemet tog inte alla värden,\n"
        "--verify eller diff hittade skillnader."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("read: skriv till FIL i stället för standard ut; record: "
                                                   "PDF-filen."),
                                    QStringLiteral("FIL"));
    const QCommandLineOption probe(QStringLiteral("probe"), QStringLiteral("ports: fråga portarna efter styrsystemet."));
    const QCommandLineOption installer(QStringLiteral("installer"),
                                       QStringLiteral("record: installatörens namn."), QStringLiteral("NAMN"));
    const QCommandLineOption site(QStringLiteral("site"),
                                  QStringLiteral("record, write: anläggningen (adress eller kund)."),
                                  QStringLiteral("PLATS"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("read: skriv JSON i stället för en parameterfil."));
    const QCommandLineOption verify(QStringLiteral("verify"),
                                    QStringLiteral("write: läs tillbaka de skickade värdena och jämför."));
    const QCommandLineOption ignoreUnknown(QStringLiteral("ignore-unknown"),
                                           QStringLiteral("write, diff: hoppa över nycklar som Torvix inte känner "
                                                          "till i stället för att inte godta filen."));
    const QCommandLineOption trace(QStringLiteral("trace"),
                                   QStringLiteral("Skriv varje ram som skickas och tas emot, med tid i millisekunder "
                                                  "och riktning, till FIL."),
                                   QStringLiteral("FIL"));
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   QStringLiteral("write: skriv inga rader när styrsystemet tog alla värden."));
    const QCommandLineOption since(QStringLiteral("since"), QStringLiteral("log: bara ändringar från och med DATUM."),
                                   QStringLiteral("DATUM"));
    parser.addOptions({output, json, verify, quiet, ignoreUnknown, since, trace, probe, installer, site});
    parser.addPositionalArgument(QStringLiteral("kommando"),
                                 QStringLiteral("ports, read, write, diff, record, backups eller log."));
    parser.addPositionalArgument(QStringLiteral("argument"), QStringLiteral("PORT och FIL efter kommandot."),
                                 QStringLiteral("[PORT] [FIL]"));

    if (!parser.parse(QCoreApplication::arguments())) {
        printError(parser.errorText() + QStringLiteral(" (se torvix-cli --help)"));
        return Refused;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        WriteText(stdout, parser.helpText());
        return Success;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        printLine(QStringLiteral("torvix-cli ") + QCoreApplication::applicationVersion());
        return Success;
    }

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    if (command == QLatin1String("diagnose"))
        return CommandDiagnose(parser, args);
    struct Usage
    {
        const char *command;
        int arguments;
        const char *form;
    };
    static const Usage usages[] = {{"ports", -1, "ports [--probe [PORT ...]]"},
                                   {"backups", 1, "backups"},
                                   {"log", 1, "log [--since DATUM]"},
                                   {"read", 2, "read PORT [-o FIL] [--json]"},
                                   {"write", 3, "write PORT FIL [--verify] [--quiet] [--ignore-unknown]"},
                                   {"diff", 3, "diff PORT FIL [--ignore-unknown]"},
                                   {"record", 2, "record PORT -o FIL.pdf [--installer NAMN] [--site PLATS]"}};
    const Usage *usage = nullptr;
    for (const Usage &u : usages)
        if (command == QLatin1String(u.command))
            usage = &u;
    if (!usage) {
        printError(command.isEmpty() ? QStringLiteral("ange ett kommando: ports, read, write, diff, record, backups "
                                                      "eller log (se --help).")
                                     : QStringLiteral("okänt kommando \"%1\" (se --help).").arg(command));
        return Refused;
    }
    const bool portsNamed = usage->arguments < 0 && args.size() > 1;
    if ((usage->arguments >= 0 && args.size() != usage->arguments) || (portsNamed && !parser.isSet(probe))) {
        printError(QStringLiteral("användning: torvix-cli %1").arg(QLatin1String(usage->form)));
        return Refused;
    }
    const bool isRecord = command == QLatin1String("record");
    if ((parser.isSet(output) && command != QLatin1String("read") && !isRecord)
        || (parser.isSet(json) && command != QLatin1String("read"))
        || ((parser.isSet(verify) || parser.isSet(quiet)) && command != QLatin1String("write"))
        || (parser.isSet(trace) && (command == QLatin1String("ports") || command == QLatin1String("backups")
                                    || command == QLatin1String("log")))
        || (parser.isSet(since) && command != QLatin1String("log"))
        || (parser.isSet(ignoreUnknown) && command != QLatin1String("write") && command != QLatin1String("diff"))
        || (parser.isSet(probe) && command != QLatin1String("ports"))
        || (parser.isSet(installer) && !isRecord)
        || (parser.isSet(site) && !isRecord && command != QLatin1String("write"))) {
        printError(QStringLiteral("flaggan passar inte till %1 (se --help).").arg(command));
        return Refused;
    }
    if (isRecord && parser.value(output).isEmpty()) {
        printError(QStringLiteral("record behöver en PDF-fil: -o FIL.pdf (se --help)."));
        return Refused;
    }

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
