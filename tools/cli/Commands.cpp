// The commands of torvix-cli, each over the visit's use cases.

#include "Commands.h"

#include "Backups.h"
#include "CliSession.h"
#include "Console.h"
#include "Conversions.h"
#include "ParameterMessages.h"
#include "ParameterPoints.h"
#include "Probe.h"
#include "SafeFile.h"
#include "SerialPorts.h"
#include "ServiceRecord.h"
#include "SmIOList.h"
#include "Store.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A file the command may use; with ignoreUnknown, keys the file names that
// Torvix does not know are left out instead of refusing the file.
TParameterFileResult checkedFile(const QString &path, bool ignoreUnknown)
{
    TParameterFileResult file = ReadParameterFile(path);
    if (!file.Ok())
        throw Failure{Refused, ParameterFileMessage(file)};
    if (file.UnknownKeys.isEmpty())
        return file;
    if (!ignoreUnknown)
        throw Failure{Refused, QStringLiteral("Parameterfilen har nycklar som Torvix inte känner till:\n%1\nFilen "
                                              "används inte; med --ignore-unknown hoppas de nycklarna över.")
                                   .arg(UnknownKeysText(file))};
    WriteText(stderr, QStringLiteral("torvix-cli: okända nycklar hoppas över: %1\n")
                          .arg(OneLine(UnknownKeysText(file))));
    return file;
}

// The keys whose value the controller did not give, though it answered.
QStringList missingKeys(CliSession &session)
{
    QStringList missing;
    for (const TSmIO *point : session.Visit().Points())
        if (!point->FromController())
            missing.append(PointKeyName(*point));
    return missing;
}

QString shownRaw(const TSmIO &point, qint32 raw)
{
    return ShownText(point.Type, point.Scale, raw);
}

QJsonObject readJson(CliSession &session)
{
    QJsonArray points;
    for (const TSmIO *point : session.Visit().Points()) {
        QJsonObject entry{{QStringLiteral("title"), point->Title},
                          {QStringLiteral("code"), QString(QLatin1Char(point->MsgCode))}};
        if (!point->FromController()) {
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
            {QStringLiteral("version"), session.Visit().ControllerVersion()},
            {QStringLiteral("points"), points}};
}

} // namespace

int CommandPorts(bool probe, const QStringList &named)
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
            PrintLine(port.first + u'\t' + port.second);
            continue;
        }
        // Every port is asked, so that the list says what each one is.
        const TProbeOutcome outcome = ProbeController(port.first);
        PrintLine(port.first + u'\t' + port.second + u'\t'
                  + (outcome.Answered ? QStringLiteral("styrsystemet svarar: ") + outcome.Detail
                                      : OneLine(outcome.Detail)));
        if (outcome.Answered && found.isEmpty())
            found = port.first;
    }
    if (!probe)
        return Success;
    if (found.isEmpty())
        throw Failure{NoContact, QStringLiteral("Inget styrsystem svarade på någon serieport.")};
    PrintLine(QStringLiteral("Styrsystemet svarar på %1").arg(found));
    return Success;
}

int CommandRecord(CliSession &session, const QString &output, const QString &installer, const QString &site)
{
    session.Visit().SetSite(site);
    session.ReadAll();
    const TServiceRecord record = TServiceRecord::OfVisit(session.Visit(), {installer, std::nullopt, QString()});
    const TOutcome written = record.WritePdf(output);
    if (!written.Ok())
        throw Failure{Refused, QStringLiteral("%1 kan inte skrivas: %2").arg(output, written.Error)};
    if (!record.ChangesError.isEmpty())
        throw Failure{NotKept, QStringLiteral("Besökets historik kan inte läsas, så protokollet visar inte besökets "
                                              "ändringar:\n%1")
                                   .arg(record.ChangesError)};
    return Success;
}

int CommandRead(CliSession &session, const QString &output, bool json)
{
    session.ReadAll();
    QByteArray bytes;
    if (json)
        bytes = QJsonDocument(readJson(session)).toJson();
    else
        bytes = FormatParameterFile(SavedFileComments(session.Device(), session.Visit().ControllerVersion()),
                                    session.Visit().ConfirmedValues().Values);
    if (output.isEmpty() || output == QLatin1String("-")) {
        if (!WriteStandardOutput(bytes, json ? TTextEncoding::Utf8 : TTextEncoding::Windows1252))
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

namespace {

// Every key of the file whose value the controller does not hold, one line each.
int reportDifferences(const QList<TKeyComparison> &rows, const QString &fileWord)
{
    int differing = 0;
    for (const TKeyComparison &row : rows) {
        if (!row.Differs())
            continue;
        ++differing;
        const QString controller = row.Known() ? ShownValue(*row.Key, row.ControllerValue()) : QStringLiteral("okänt");
        PrintLine(QStringLiteral("%1: styrsystemet %2, %3 %4")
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

} // namespace

namespace {

int writeFile(CliSession &session, const QString &path, bool verify, bool quiet, const QString &site,
              bool ignoreUnknown, bool otherController)
{
    const TParameterFileResult file = checkedFile(path, ignoreUnknown);
    // The controller's values first, kept as a copy: nothing is written to a
    // controller of which there is no copy, and the lines say what each key was.
    session.Visit().SetSite(site);
    const TCommandReport copied = session.Run(QStringLiteral("Läser"), [&session] { return session.Visit().MakeCopy(); });
    if (!copied.CopyFailure.isEmpty())
        throw Failure{copied.CopyNotSaved ? NotKept : NoContact,
                      QStringLiteral("Ingen säkerhetskopia kunde göras, så ingenting har skickats. ") + copied.CopyFailure,
                      copied.CopyNotSaved ? QString() : session.LineHint(copied)};
    CliSession::Check(copied);
    if (copied.End != TPassEnd::Completed || copied.Copy.Path.isEmpty())
        throw Failure{NoContact,
                      QStringLiteral("Ingen säkerhetskopia kunde göras, så ingenting har skickats. ")
                          + session.failureText(copied),
                      session.LineHint(copied)};
    if (!quiet)
        PrintLine(QStringLiteral("Säkerhetskopia: ") + QDir::toNativeSeparators(copied.Copy.Path));

    // A copy goes back as the way back: only what differs now, named as a restore.
    QList<TParameterValue> values = file.Values;
    QString source = QFileInfo(file.Path).fileName();
    if (const std::optional<TBackup> copy = ReadBackupInfo(file.Path)) {
        if (!otherController && !session.Visit().CopyIsOfThisController(file.Path, copy->Version))
            throw Failure{Refused, QStringLiteral("Kopian är av ett annat styrsystem än det som svarar på %1 (kopians "
                                                  "version %2, styrsystemets %3), så ingenting har skickats. Ge "
                                                  "--other-controller för att ändå återställa den.")
                                       .arg(session.Device(), copy->Version, session.Visit().State().Controller.Version)};
        source = RestoreSource(file.Path);
        values = session.Visit().Differing(file.Values);
        if (values.isEmpty()) {
            if (!quiet)
                PrintLine(QStringLiteral("Styrsystemet har redan kopians alla värden."));
            return Success;
        }
    }
    const TCommandReport report = session.Run(verify ? QStringLiteral("Skriver och kontrollerar") : QStringLiteral("Skriver"),
                                              [&] { return session.Visit().SendValues(values, source, verify); });
    // Each key as the controller's latest word has it, however the command ended.
    if (!quiet || !report.AllTaken())
        for (const TWriteOutcome &write : report.Writes)
            PrintLine(writeLine(write));
    CliSession::Check(report);
    if (report.End != TPassEnd::Completed)
        throw Failure{NoContact, session.failureText(report), session.LineHint(report)};
    // The reading back has had its say in the lines above; here each key the
    // controller does not hold is named once more against the file.
    if (verify)
        reportDifferences(session.Visit().Compare(file.Values), QStringLiteral("skickat"));
    return report.AllTaken() ? Success : Differences;
}

} // namespace

int CommandWrite(CliSession &session, const QString &path, bool verify, bool quiet, const QString &site,
                 bool ignoreUnknown, bool otherController)
{
    // One command from the copy's reading to the last write: the controller
    // is read once, and the story's last sync is part of the command.
    CliSession::Whole whole(session);
    const int code = writeFile(session, path, verify, quiet, site, ignoreUnknown, otherController);
    whole.End();
    return code;
}

int CommandBackups()
{
    for (const TBackup &backup : ListBackups())
        PrintLine(QStringList{backup.When.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), backup.Port, backup.Version,
                              backup.Site, backup.Path}
                      .join(u'\t'));
    return Success;
}

int CommandLog(const QString &since)
{
    QDate from;
    if (!since.isEmpty()) {
        from = QDate::fromString(since, Qt::ISODate);
        if (!from.isValid())
            throw Failure{Refused, QStringLiteral("--since vill ha ett datum som 2026-12-15, inte \"%1\".").arg(since)};
    }
    // Printed as it is read, from the day's first change on (found by the
    // store's index): a long history costs no more than the lines asked for.
    TStore store;
    const TOutcome opened = store.Open();
    if (!opened.Ok())
        throw Failure{NotKept, QStringLiteral("Besökets historik kan inte läsas:\n%1").arg(opened.Error)};
    if (!store.ImportNote().isEmpty())
        PrintError(store.ImportNote());
    PrintLine(ChangeExportHeader());
    try {
        store.ForEachChange(from.isValid() ? QDateTime(from, QTime(0, 0)) : QDateTime(),
                            [](const TChange &change) { PrintLine(ChangeExportLine(change)); });
    } catch (const EStoreError &error) {
        throw Failure{NotKept, QStringLiteral("Besökets historik kan inte läsas:\n%1").arg(error.Message())};
    }
    return Success;
}

int CommandDiff(CliSession &session, const QString &path, bool ignoreUnknown)
{
    const TParameterFileResult file = checkedFile(path, ignoreUnknown);
    session.ReadAll();
    const int code = reportDifferences(session.Visit().Compare(file.Values), QStringLiteral("filen"));
    if (code == Success)
        PrintLine(QStringLiteral("Inga skillnader."));
    return code;
}
