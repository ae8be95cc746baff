#include "LineCheck.h"

#include "ComPort.h"
#include "Exceptions.h"
#include "Frames.h"
#include "PointTable.h"
#include "SerialPorts.h"
#include "TrafficLog.h"
#include "Win1252.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QLocale>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

namespace {

using TOutcome = TLineExchange::TOutcome;

constexpr int Requests = 10;
// Requests in a row that bring nothing, or only what is not the
// controller's, before the check has seen enough.
constexpr int EnoughSilence = 2;
constexpr int EnoughStrangeness = 2;
// How many bytes the evidence shows, and how many stray ones are kept.
constexpr int ShownBytes = 16;
constexpr int KeptBytes = 64;

// The version first: its answer names the controller.
QByteArray RequestCodes()
{
    QByteArray codes;
    for (const TPointRow &row : PointTable())
        if (row.Type == sString)
            codes += row.MsgCode;
    for (const TPointRow &row : PointTable())
        if (row.Type != sString && codes.size() < Requests)
            codes += row.MsgCode;
    return codes;
}

// A reply text (the code and its value) as the controller would send it.
bool ControllersFrame(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    const auto row = std::find_if(PointTable().cbegin(), PointTable().cend(),
                                  [&text](const TPointRow &r) { return r.MsgCode == text.at(0); });
    if (row == PointTable().cend())
        return false;
    const QByteArray value = text.mid(1);
    if (row->Type == sString)
        return !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](char c) { return c > ' ' && c < 0x7F; });
    return !value.isEmpty() && value.size() <= 4
           && std::all_of(value.cbegin(), value.cend(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The bytes a request's time brought, and when each came (ms from the start).
struct TWindow
{
    QByteArray Bytes;
    QList<double> Times;
};

// The window without the first echo of the request, if it holds one.
TWindow WithoutEcho(TWindow window, const QByteArray &sent, bool *echoed = nullptr)
{
    const qsizetype at = window.Bytes.indexOf(sent);
    if (echoed)
        *echoed = at >= 0;
    if (at >= 0) {
        window.Bytes.remove(at, sent.size());
        window.Times.remove(at, sent.size());
    }
    return window;
}

// What the bytes of one request's time hold.
struct TPieces
{
    struct TFrame
    {
        QByteArray Text; // between the frame's space and its carriage return
        double At;       // when its carriage return came
        bool Valid;
    };
    QList<TFrame> Frames;
    // A frame begun but not ended, and the bytes that were no frame at all.
    QByteArray Unended;
    QByteArray Stray;
};

// Splits the bytes at each carriage return; a frame is what follows the
// last space before it, as the transfer pass reads it.
TPieces Split(const TWindow &window)
{
    TPieces pieces;
    const QByteArray &bytes = window.Bytes;
    const auto piece = [&](qsizetype from, qsizetype to, bool ended) {
        const QByteArray segment = bytes.mid(from, to - from);
        const qsizetype space = segment.lastIndexOf(' ');
        if (space < 0) {
            pieces.Stray += segment + (ended ? QByteArray(1, '\r') : QByteArray());
            return;
        }
        pieces.Stray += segment.left(space);
        const QByteArray text = segment.mid(space + 1);
        if (ended)
            pieces.Frames.append({text, window.Times.at(to), ControllersFrame(text)});
        else
            pieces.Unended = text;
    };
    qsizetype start = 0;
    for (qsizetype end = bytes.indexOf('\r'); end >= 0; end = bytes.indexOf('\r', start)) {
        piece(start, end, true);
        start = end + 1;
    }
    piece(start, bytes.size(), false);
    return pieces;
}

double Elapsed(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Takes what comes until the time is up or enough says the bytes suffice.
void Gather(TComPort &port, const QElapsedTimer &clock, double untilMs, TWindow &window,
            const std::function<bool()> &enough, bool &lost)
{
    for (;;) {
        // Whole milliseconds, rounded up: a wait never ends short of its time.
        const double left = untilMs - Elapsed(clock);
        const bool arrived = port.WaitForChar(left > 0 ? int(std::ceil(left)) : 0);
        if (arrived) {
            const double at = Elapsed(clock);
            while (port.CharReady()) {
                window.Bytes += port.GetChar();
                window.Times.append(at);
            }
            if (enough && enough())
                return;
        }
        if (port.LineDown()) {
            lost = true;
            return;
        }
        if (Elapsed(clock) >= untilMs)
            return;
    }
}

// The number and its unit stay on one line.
QString Milliseconds(double ms)
{
    if (ms < 10)
        return QStringLiteral("%1\u00A0ms").arg(QLocale().toString(ms, 'f', 1));
    if (ms < 1000)
        return QStringLiteral("%1\u00A0ms").arg(qRound(ms));
    return QStringLiteral("%1\u00A0s").arg(QLocale().toString(ms / 1000.0, 'f', 1));
}

// "AB<C4>" (hex 41 42 C4), the first of the bytes.
QString ShownBytesOf(const QByteArray &bytes)
{
    const QByteArray shown = bytes.left(ShownBytes);
    const QString more = bytes.size() > ShownBytes ? QStringLiteral(" …") : QString();
    return QStringLiteral("\"%1\"%3 (hex %2%3)")
        .arg(TTrafficLog::Printable(shown), QString::fromLatin1(shown.toHex(' ').toUpper()), more);
}

QString Count(qsizetype n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

QString ModemLinesText(const TLineCheck &check)
{
    if (!check.ModemLinesKnown)
        return QStringLiteral("Modemlinjerna (DSR, CTS, DCD, RI): adaptern rapporterar dem inte.");
    const auto state = [](bool on) { return on ? QStringLiteral("till") : QStringLiteral("från"); };
    const TModemLines &lines = check.ModemLines;
    QString text = QStringLiteral("Modemlinjerna: DSR %1, CTS %2, DCD %3, RI %4")
                       .arg(state(lines.Dsr), state(lines.Cts), state(lines.Dcd), state(lines.Ri));
    if (lines.Dsr || lines.Cts)
        text += QStringLiteral(" (något påslaget svarar på DTR och RTS i kabelns andra ände).");
    else
        text += QStringLiteral(" (med en kabel som för över dem: inget påslaget är anslutet i andra änden).");
    return text;
}

void Describe(TLineCheck &check)
{
    const QString port = check.Port;
    const int sent = int(check.Exchanges.size());
    const QString otherPorts = check.OtherPorts.join(QStringLiteral(", "));
    QStringList &evidence = check.Evidence;
    QStringList &advice = check.Advice;
    const auto timesText = [&check] {
        return QStringLiteral("Svarstider: snabbast %1, långsammast %2 (gränsen är 1\u00A0s).")
            .arg(Milliseconds(check.FastestMs), Milliseconds(check.SlowestMs));
    };

    switch (check.Finding) {
    case TLineFinding::PortMissing:
        check.Summary = QStringLiteral("Serieporten %1 finns inte.").arg(port);
        evidence << QStringLiteral("Systemet känner inte till någon port med det namnet.");
        evidence << (otherPorts.isEmpty() ? QStringLiteral("Datorn har inga serieportar just nu.")
                                          : QStringLiteral("Portar som finns: %1.").arg(otherPorts));
        advice << QStringLiteral("Sätt i USB-adaptern ordentligt; en adapter som just satts i kan få ett annat "
                                 "namn än förra gången.");
        if (!otherPorts.isEmpty())
            advice << QStringLiteral("Välj en av de portar som finns, eller låt Torvix söka efter styrsystemet på dem.");
        return;
    case TLineFinding::PortBusy:
        check.Summary = QStringLiteral("Serieporten %1 används av ett annat program.").arg(port);
        evidence << QStringLiteral("Porten finns, men systemet lämnar inte ut den: den är redan öppnad.");
        advice << QStringLiteral("Stäng det andra programmet (ett terminalprogram, en annan Torvix, ett "
                                 "modemprogram) och försök igen.");
        return;
    case TLineFinding::PortDenied:
        check.Summary = QStringLiteral("Du har inte behörighet att öppna serieporten %1.").arg(port);
        evidence << (check.Group.isEmpty()
                         ? QStringLiteral("Porten finns, men systemet vägrar din användare att öppna den.")
                         : QStringLiteral("Porten finns, men bara medlemmar i gruppen \"%1\" får öppna den, och din "
                                          "användare är inte med i den.")
                               .arg(check.Group));
        advice << (check.Group.isEmpty()
                       ? QStringLiteral("Be den som sköter datorn om rätt att använda serieporten.")
                       : QStringLiteral("Lägg till din användare i gruppen \"%1\" (sudo usermod -aG %1 $USER), "
                                        "logga sedan ut och in igen.")
                             .arg(check.Group));
        return;
    case TLineFinding::PortFailed:
        check.Summary = QStringLiteral("Serieporten %1 kan inte öppnas.").arg(port);
        evidence << QStringLiteral("Systemet svarar: %1").arg(check.SystemText);
        advice << QStringLiteral("Kontrollera att %1 är en serieport, och välj annars en annan.").arg(port);
        return;
    default:
        break;
    }

    evidence << ModemLinesText(check);
    if (check.LineLost)
        evidence << QStringLiteral("Förbindelsen bröts under kontrollen: adaptern togs bort eller linjen lades på.");
    if (!check.Unprompted.isEmpty())
        evidence << QStringLiteral("%1 kom innan något hade skickats: %2.")
                        .arg(Count(check.Unprompted.size(), "byte", "byte"), ShownBytesOf(check.Unprompted));

    if (check.LineLost)
        advice << QStringLiteral("Kontrollera att USB-adaptern sitter i ordentligt; en adapter som tappar "
                                 "förbindelsen bryter varje överföring.");

    switch (check.Finding) {
    case TLineFinding::NoReply: {
        check.Summary = QStringLiteral("Ingenting kommer tillbaka på %1.").arg(port);
        evidence.prepend(QStringLiteral("%1 skickades, och inte en enda byte kom tillbaka på %2.")
                             .arg(Count(sent, "läsbegäran", "läsbegäranden"), Milliseconds(double(check.ElapsedMs))));
        advice << QStringLiteral("Kontrollera att styrsystemet är påslaget.");
        advice << QStringLiteral("Kontrollera att kabeln sitter i, i båda ändar.");
        advice << (otherPorts.isEmpty()
                       ? QStringLiteral("Kontrollera att det är rätt port; datorn har ingen annan serieport just nu.")
                       : QStringLiteral("Kontrollera att det är rätt port, eller sök efter styrsystemet på de andra "
                                        "portarna: %1.")
                             .arg(otherPorts));
        return;
    }
    case TLineFinding::Echo: {
        check.Summary = QStringLiteral("Det som skickas på %1 kommer tillbaka som eko.").arg(port);
        const auto first = std::find_if(check.Exchanges.cbegin(), check.Exchanges.cend(),
                                        [](const TLineExchange &e) { return e.Echoed; });
        evidence.prepend(QStringLiteral("%1 av %2 kom tillbaka precis som de skickades, till exempel %3, första "
                                        "gången efter %4.")
                             .arg(check.Echoed)
                             .arg(Count(sent, "läsbegäran", "läsbegäranden"), ShownBytesOf(first->Sent),
                                  Milliseconds(first->FirstByteMs)));
        const int answered = check.AnsweredWhole + check.Late;
        if (answered > 0) {
            evidence.insert(1, QStringLiteral("Efter ekot svarade styrsystemet på %1 av dem.").arg(answered));
            advice << QStringLiteral("Adaptern skickar tillbaka det den sänder (halv duplex, som en RS-485-adapter "
                                     "med eko): Torvix läser ekot som ett svar. Använd en RS-232-adapter med full "
                                     "duplex, eller stäng av ekot i adapterns inställningar.");
        } else {
            evidence.insert(1, QStringLiteral("Inget svar från styrsystemet kom efter ekot."));
            advice << QStringLiteral("Sändning och mottagning är sammankopplade: en loopback-kontakt sitter i, eller "
                                     "kabeln är av fel sort. Ta bort loopback-kontakten och använd kabeln som hör "
                                     "till styrsystemet.");
            advice << QStringLiteral("En adapter med halv duplex (RS-485) ger också eko; styrsystemet behöver RS-232.");
        }
        return;
    }
    case TLineFinding::ForeignBytes: {
        check.Summary = QStringLiteral("Det kommer tecken på %1, men aldrig ett svar från styrsystemet.").arg(port);
        QByteArray all = check.Unprompted;
        qint64 total = check.Unprompted.size();
        for (const TLineExchange &exchange : check.Exchanges) {
            all += exchange.Received;
            total += exchange.Received.size();
        }
        evidence.prepend(QStringLiteral("%1 kom på %2, inget av det i styrsystemets form. Först kom %3.")
                             .arg(Count(total, "byte", "byte"), Count(sent, "läsbegäran", "läsbegäranden"),
                                  ShownBytesOf(all)));
        advice << QStringLiteral("En annan enhet kan sitta på porten (ett modem, en annan styrning): kontrollera att "
                                 "det är styrsystemets port.");
        advice << QStringLiteral("Linjens inställningar kan vara fel: styrsystemet talar 19200 baud, 8 databitar, "
                                 "ingen paritet och 1 stoppbit; en omvandlare med andra inställningar ger sådana "
                                 "tecken.");
        advice << QStringLiteral("Kontrollera kablaget: fel sorts kabel eller en lös ledare.");
        return;
    }
    case TLineFinding::MarginalLine: {
        check.Summary = QStringLiteral("Styrsystemet svarar på %1, men förbindelsen är störd.").arg(port);
        QStringList seen;
        seen << QStringLiteral("%1 av %2 fick ett helt svar inom en sekund.")
                    .arg(check.AnsweredWhole)
                    .arg(Count(sent, "läsbegäran", "läsbegäranden"));
        if (check.Slow > 0)
            seen << QStringLiteral("%1 tog mer än en halv sekund, nära gränsen.").arg(Count(check.Slow, "svar", "svar"));
        if (check.Late > 0)
            seen << QStringLiteral("%1 kom för sent, efter sekunden.").arg(Count(check.Late, "svar", "svar"));
        if (check.Cut > 0)
            seen << QStringLiteral("%1 kom avbrutna eller förvanskade.").arg(Count(check.Cut, "svar", "svar"));
        const qsizetype missing = std::count_if(check.Exchanges.cbegin(), check.Exchanges.cend(), [](const TLineExchange &e) {
            return e.Outcome == TOutcome::Nothing || e.Outcome == TOutcome::Foreign;
        });
        if (missing > 0)
            seen << QStringLiteral("%1 fick inget svar.").arg(Count(missing, "läsbegäran", "läsbegäranden"));
        if (check.StrayBytes > 0)
            seen << QStringLiteral("%1 kom utanför svaren: %2.")
                        .arg(Count(check.StrayBytes, "störande byte", "störande byte"), ShownBytesOf(check.Stray));
        if (check.SlowestMs >= 0)
            seen << timesText();
        evidence = seen + evidence;
        advice << QStringLiteral("Linjen är störd eller på gränsen: byt kabel eller gör den kortare, dra den inte "
                                 "längs starkströmskablar (motorer, matarskruv) och kontrollera kontakterna.");
        advice << QStringLiteral("En USB-adapter av dålig kvalitet ger samma fel: prova en annan.");
        advice << QStringLiteral("Läsning och skickande kan gå igenom, men ett svar som uteblir avbryter dem: försök "
                                 "igen när felet är åtgärdat.");
        return;
    }
    case TLineFinding::Answers: {
        check.Summary = QStringLiteral("Styrsystemet svarar som det ska på %1.").arg(port);
        evidence.prepend(timesText());
        evidence.prepend(QStringLiteral("Styrsystemet%1 gav ett helt svar på alla %2.")
                             .arg(check.Version.isEmpty() ? QString() : QStringLiteral(" (version %1)").arg(check.Version),
                                  Count(sent, "läsbegäran", "läsbegäranden")));
        advice << QStringLiteral("Förbindelsen fungerar nu. Felet förut var tillfälligt (en kabel som glappar, ett "
                                 "styrsystem som startade om) eller kom av något annat än förbindelsen: försök igen.");
        return;
    }
    default:
        return;
    }
}

// Which finding fits: the order of the tests is the order of certainty.
void Conclude(TLineCheck &check)
{
    qint64 received = check.Unprompted.size();
    int withBytes = 0;
    bool controllerSpoke = false;
    for (const TLineExchange &exchange : check.Exchanges) {
        received += exchange.Received.size();
        if (!exchange.Received.isEmpty())
            ++withBytes;
        if (exchange.Outcome != TOutcome::Nothing && exchange.Outcome != TOutcome::Foreign)
            controllerSpoke = true;
    }
    const bool allWhole = std::all_of(check.Exchanges.cbegin(), check.Exchanges.cend(),
                                      [](const TLineExchange &e) { return e.Outcome == TOutcome::Whole; });
    if (received == 0)
        check.Finding = TLineFinding::NoReply;
    else if (check.Echoed > 0 && check.Echoed == withBytes)
        check.Finding = TLineFinding::Echo;
    else if (!controllerSpoke)
        check.Finding = TLineFinding::ForeignBytes;
    else if (allWhole && check.Slow == 0 && check.StrayBytes == 0 && check.Unprompted.isEmpty()
             && !check.Exchanges.isEmpty())
        check.Finding = TLineFinding::Answers;
    else
        check.Finding = TLineFinding::MarginalLine;
}

void Measure(TComPort &port, TLineCheck &check, const TLineCheckSettings &settings)
{
    QElapsedTimer clock;
    clock.start();
    bool lost = false;
    TWindow before;
    Gather(port, clock, settings.ListenMs, before, {}, lost);
    check.Unprompted = before.Bytes;

    const QByteArray codes = RequestCodes();
    QList<TWindow> windows;
    QList<double> sentAt;
    int silentInARow = 0;
    int strangeInARow = 0;
    bool controllerSeen = false;
    for (const char code : codes) {
        if (lost || Elapsed(clock) >= settings.BudgetMs)
            break;
        const QByteArray request = ReadRequest(code);
        TLineExchange exchange;
        exchange.Sent = request;
        exchange.SentAt = QDateTime::currentDateTime();
        port.PutString(request);
        port.ProcessCommunications();
        const double start = Elapsed(clock);
        sentAt.append(start);
        TWindow window;
        const auto answered = [&] {
            const TPieces pieces = Split(WithoutEcho(window, request));
            return std::any_of(pieces.Frames.cbegin(), pieces.Frames.cend(),
                               [code](const TPieces::TFrame &f) { return f.Valid && f.Text.at(0) == code; });
        };
        Gather(port, clock, start + settings.ReplyTimeoutMs, window, answered, lost);
        windows.append(window);
        check.Exchanges.append(exchange);

        const TPieces pieces = Split(WithoutEcho(window, request));
        const bool valid = std::any_of(pieces.Frames.cbegin(), pieces.Frames.cend(),
                                       [](const TPieces::TFrame &f) { return f.Valid; });
        controllerSeen = controllerSeen || valid;
        silentInARow = window.Bytes.isEmpty() ? silentInARow + 1 : 0;
        strangeInARow = !window.Bytes.isEmpty() && !valid ? strangeInARow + 1 : 0;
        if (silentInARow >= EnoughSilence || (!controllerSeen && strangeInARow >= EnoughStrangeness))
            break;
    }
    // What has come already belongs to the last request; nothing more is waited for.
    if (!windows.isEmpty() && !lost) {
        const double at = Elapsed(clock);
        while (port.CharReady()) {
            windows.last().Bytes += port.GetChar();
            windows.last().Times.append(at);
        }
    }
    check.LineLost = lost;

    // Each window's frames: its own answer, a late one of an earlier
    // request, or something garbled.
    for (int i = 0; i < windows.size(); ++i) {
        TLineExchange &exchange = check.Exchanges[i];
        const TWindow &window = windows.at(i);
        exchange.Received = window.Bytes;
        if (!window.Bytes.isEmpty())
            exchange.FirstByteMs = window.Times.first() - sentAt.at(i);
        const char code = exchange.Sent.at(2);
        const TPieces pieces = Split(WithoutEcho(window, exchange.Sent, &exchange.Echoed));
        check.StrayBytes += pieces.Stray.size();
        check.Stray += pieces.Stray.left(KeptBytes - check.Stray.size());
        bool garbled = !pieces.Unended.isEmpty();
        for (const TPieces::TFrame &frame : pieces.Frames) {
            const auto earlier = std::find_if(check.Exchanges.begin(), check.Exchanges.begin() + i, [&frame](const TLineExchange &e) {
                return e.AnswerMs < 0 && !frame.Text.isEmpty() && e.Sent.at(2) == frame.Text.at(0);
            });
            if (frame.Valid && frame.Text.at(0) == code && exchange.AnswerMs < 0) {
                exchange.AnswerMs = frame.At - sentAt.at(i);
                exchange.Outcome = exchange.AnswerMs <= settings.ReplyTimeoutMs ? TOutcome::Whole : TOutcome::Late;
                if (i == 0)
                    check.Version = FromWin1252(frame.Text.mid(1));
            } else if (frame.Valid && earlier != check.Exchanges.begin() + i) {
                const qsizetype j = earlier - check.Exchanges.begin();
                earlier->AnswerMs = frame.At - sentAt.at(j);
                earlier->Outcome = TOutcome::Late;
            } else {
                garbled = true;
            }
        }
        if (exchange.Outcome == TOutcome::Nothing) {
            if (garbled)
                exchange.Outcome = TOutcome::Cut;
            else if (!pieces.Stray.isEmpty())
                exchange.Outcome = TOutcome::Foreign;
        }
    }
    for (const TLineExchange &exchange : check.Exchanges) {
        check.AnsweredWhole += exchange.Outcome == TOutcome::Whole ? 1 : 0;
        check.Slow += exchange.Outcome == TOutcome::Whole && exchange.AnswerMs > settings.ReplyTimeoutMs / 2.0 ? 1 : 0;
        check.Late += exchange.Outcome == TOutcome::Late ? 1 : 0;
        check.Cut += exchange.Outcome == TOutcome::Cut ? 1 : 0;
        check.Echoed += exchange.Echoed ? 1 : 0;
        if (exchange.AnswerMs >= 0) {
            check.FastestMs = check.FastestMs < 0 ? exchange.AnswerMs : qMin(check.FastestMs, exchange.AnswerMs);
            check.SlowestMs = qMax(check.SlowestMs, exchange.AnswerMs);
        }
    }
    check.StrayBytes += check.Unprompted.size();
    check.Stray = (check.Unprompted + check.Stray).left(KeptBytes);
}

} // namespace

TLineCheck CheckLine(const QString &device, const TLineCheckSettings &settings)
{
    QElapsedTimer clock;
    clock.start();
    TLineCheck check;
    check.Port = device;
    check.StartedAt = QDateTime::currentDateTime();
    for (const auto &port : AvailableSerialPorts())
        if (port.first != device)
            check.OtherPorts << port.first;

    TComPort port;
    port.PromptForPort = false;
    port.SetComName(device);
    try {
        port.SetOpen(true);
    } catch (const EBadId &) {
        check.Finding = TLineFinding::PortMissing;
    } catch (const EAlreadyOpen &) {
        check.Finding = TLineFinding::PortBusy;
    } catch (const EPortPermission &) {
        check.Finding = TLineFinding::PortDenied;
        check.Group = port.LastOpenFailure().Group;
    } catch (const Exception &error) {
        check.Finding = TLineFinding::PortFailed;
        check.SystemText = error.Message();
    }
    if (port.Open()) {
        check.ModemLinesKnown = port.ReadModemLines(check.ModemLines);
        try {
            Measure(port, check, settings);
        } catch (const Exception &) {
            // The port closed under the check: what came so far stands.
            check.LineLost = true;
        }
        try {
            port.FlushInBuffer();
            port.FlushOutBuffer();
        } catch (const Exception &) {
            // The port is going away anyway.
        }
        port.SetOpen(false);
        Conclude(check);
    }
    check.ElapsedMs = clock.elapsed();
    Describe(check);
    return check;
}

QString LineFindingKey(TLineFinding finding)
{
    switch (finding) {
    case TLineFinding::Answers:
        return QStringLiteral("answers");
    case TLineFinding::NoReply:
        return QStringLiteral("no-reply");
    case TLineFinding::Echo:
        return QStringLiteral("echo");
    case TLineFinding::ForeignBytes:
        return QStringLiteral("foreign-bytes");
    case TLineFinding::MarginalLine:
        return QStringLiteral("marginal-line");
    case TLineFinding::PortMissing:
        return QStringLiteral("port-missing");
    case TLineFinding::PortBusy:
        return QStringLiteral("port-busy");
    case TLineFinding::PortDenied:
        return QStringLiteral("port-denied");
    case TLineFinding::PortFailed:
        return QStringLiteral("port-failed");
    }
    return QString();
}

QStringList LineCheckText(const TLineCheck &check)
{
    QStringList lines{check.Summary, QString(), QStringLiteral("Det här såg Torvix:")};
    for (const QString &line : check.Evidence)
        lines << QStringLiteral("- ") + line;
    lines << QString() << QStringLiteral("Gör så här:");
    for (const QString &line : check.Advice)
        lines << QStringLiteral("- ") + line;
    return lines;
}

QJsonObject LineCheckJson(const TLineCheck &check)
{
    // Tenths of a millisecond are as fine as the line's timing goes.
    const auto orNull = [](double ms) { return ms < 0 ? QJsonValue() : QJsonValue(std::round(ms * 10) / 10); };
    QJsonArray exchanges;
    for (const TLineExchange &exchange : check.Exchanges) {
        static const char *const outcomes[] = {"whole", "late", "cut", "foreign", "nothing"};
        exchanges.append(QJsonObject{
            {QStringLiteral("sent"), QString::fromLatin1(exchange.Sent.toHex().toUpper())},
            {QStringLiteral("received"), QString::fromLatin1(exchange.Received.toHex().toUpper())},
            {QStringLiteral("echoed"), exchange.Echoed},
            {QStringLiteral("outcome"), QString::fromLatin1(outcomes[int(exchange.Outcome)])},
            {QStringLiteral("answerMs"), orNull(exchange.AnswerMs)},
            {QStringLiteral("firstByteMs"), orNull(exchange.FirstByteMs)},
        });
    }
    QJsonValue modemLines;
    if (check.ModemLinesKnown)
        modemLines = QJsonObject{{QStringLiteral("dsr"), check.ModemLines.Dsr},
                                 {QStringLiteral("cts"), check.ModemLines.Cts},
                                 {QStringLiteral("dcd"), check.ModemLines.Dcd},
                                 {QStringLiteral("ri"), check.ModemLines.Ri}};
    return QJsonObject{
        {QStringLiteral("port"), check.Port},
        {QStringLiteral("finding"), LineFindingKey(check.Finding)},
        {QStringLiteral("summary"), check.Summary},
        {QStringLiteral("evidence"), QJsonArray::fromStringList(check.Evidence)},
        {QStringLiteral("advice"), QJsonArray::fromStringList(check.Advice)},
        {QStringLiteral("requests"), int(check.Exchanges.size())},
        {QStringLiteral("answeredWhole"), check.AnsweredWhole},
        {QStringLiteral("slow"), check.Slow},
        {QStringLiteral("late"), check.Late},
        {QStringLiteral("cut"), check.Cut},
        {QStringLiteral("echoed"), check.Echoed},
        {QStringLiteral("strayBytes"), check.StrayBytes},
        {QStringLiteral("unprompted"), QString::fromLatin1(check.Unprompted.toHex().toUpper())},
        {QStringLiteral("fastestMs"), orNull(check.FastestMs)},
        {QStringLiteral("slowestMs"), orNull(check.SlowestMs)},
        {QStringLiteral("version"), check.Version.isEmpty() ? QJsonValue() : QJsonValue(check.Version)},
        {QStringLiteral("modemLines"), modemLines},
        {QStringLiteral("lineLost"), check.LineLost},
        {QStringLiteral("otherPorts"), QJsonArray::fromStringList(check.OtherPorts)},
        {QStringLiteral("elapsedMs"), check.ElapsedMs},
        {QStringLiteral("exchanges"), exchanges},
    };
}
