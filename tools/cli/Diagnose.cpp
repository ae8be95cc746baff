/*
 * Checks the serial line to the controller named on the command line and reports the finding. The
 * report is either indented UTF-8 JSON or Swedish text lines, followed by each exchange seen on
 * the line with its times. Either way, the finding alone decides the exit code.
 */
#include "Diagnose.h"

#include "Console.h"
#include "ExitCodes.h"
#include "LineCheck.h"
#include "TrafficLog.h"

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QLocale>

int CommandDiagnose(const QCommandLineParser &parser, const QStringList &arguments)
{
    TLineCheckSettings settings;
    settings.Reader = TAdviceFor::CommandLine;
    // Index 0 holds the command's name, so the port is at index 1; the command table's check makes
    // sure it is there.
    const TLineCheck check = CheckLine(arguments.at(1), settings);
    if (parser.isSet(QStringLiteral("json"))) {
        WriteStandardOutput(QJsonDocument(LineCheckJson(check)).toJson(QJsonDocument::Indented), TTextEncoding::Utf8);
    } else {
        QStringList lines = LineCheckText(check);
        if (!check.Exchanges.isEmpty()) {
            lines << QString() << QStringLiteral("På linjen:");
            for (const TLineExchange &exchange : check.Exchanges) {
                QString line = QStringLiteral("  %1  skickat \"%2\", ")
                                   .arg(exchange.SentAt.toString(QStringLiteral("HH:mm:ss.zzz")),
                                        TTrafficLog::Printable(exchange.Sent));
                line += exchange.Received.isEmpty()
                            ? QStringLiteral("mottaget ingenting")
                            : QStringLiteral("mottaget \"%1\"").arg(TTrafficLog::Printable(exchange.Received));
                // A negative AnswerMs adds no timing; otherwise the time is shown with one decimal
                // in the locale's number format.
                if (exchange.AnswerMs >= 0)
                    line += QStringLiteral(" (svar efter %1 ms)").arg(QLocale().toString(exchange.AnswerMs, 'f', 1));
                lines << line;
            }
        }
        WriteText(stdout, lines.join(u'\n') + u'\n');
    }
    // The same finding gives the same code in both output forms; for example, PortBusy exits 4 and
    // Echo exits 7.
    return DiagnoseExitCode(check.Finding);
}
