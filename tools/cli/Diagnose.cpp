#include "Diagnose.h"

#include "Console.h"
#include "LineCheck.h"
#include "TrafficLog.h"

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QLocale>

namespace {

// One per finding; 1 stays the code of bad arguments, as for every command
// (the command table has checked them already).
int ExitCodeOf(TLineFinding finding)
{
    switch (finding) {
    case TLineFinding::Answers:
        return 0;
    case TLineFinding::NoReply:
        return 2;
    case TLineFinding::PortMissing:
        return 3;
    case TLineFinding::PortBusy:
        return 4;
    case TLineFinding::PortDenied:
        return 5;
    case TLineFinding::PortFailed:
        return 6;
    case TLineFinding::Echo:
        return 7;
    case TLineFinding::ForeignBytes:
        return 8;
    case TLineFinding::MarginalLine:
        return 9;
    }
    return 1;
}

} // namespace

int CommandDiagnose(const QCommandLineParser &parser, const QStringList &arguments)
{
    TLineCheckSettings settings;
    settings.Reader = TAdviceFor::CommandLine;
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
                if (exchange.AnswerMs >= 0)
                    line += QStringLiteral(" (svar efter %1 ms)").arg(QLocale().toString(exchange.AnswerMs, 'f', 1));
                lines << line;
            }
        }
        WriteText(stdout, lines.join(u'\n') + u'\n');
    }
    return ExitCodeOf(check.Finding);
}
