// What a line check says, in Swedish for people and in JSON for scripts.

#include "LineCheck.h"

#include "TrafficLog.h"

#include <QJsonArray>
#include <QLocale>

#include <cmath>

namespace {

using TOutcome = TLineExchange::TOutcome;

// How many bytes the evidence shows.
constexpr int ShownBytes = 16;

// The number and its unit stay on one line.
QString Milliseconds(double ms)
{
    // Below 10 ms one decimal is kept, e.g. 4.25 becomes "4.3 ms" with the locale's decimal sign.
    // From 10 to under 1000 it is rounded to whole milliseconds (512.6 gives "513 ms"). From 1000
    // up it turns into seconds with one decimal (1530 gives "1.5 s"). The no-break space keeps
    // number and unit together in wrapped text.
    if (ms < 10)
        return QStringLiteral("%1\u00A0ms").arg(QLocale().toString(ms, 'f', 1));
    if (ms < 1000)
        return QStringLiteral("%1\u00A0ms").arg(qRound(ms));
    return QStringLiteral("%1\u00A0s").arg(QLocale().toString(ms / 1000.0, 'f', 1));
}

// "AB<C4>" (hex 41 42 C4), the first of the bytes.
QString ShownBytesOf(const QByteArray &bytes)
{
    // Only the first ShownBytes (16) bytes are shown. The multi-argument arg fills %1, %2 and %3
    // in number order and replaces every %3, so with more bytes the " …" mark follows both the
    // printable text and the hex, e.g. 20 bytes gives "\"…\" … (hex 41 42 … …)".
    const QByteArray shown = bytes.left(ShownBytes);
    const QString more = bytes.size() > ShownBytes ? QStringLiteral(" …") : QString();
    return QStringLiteral("\"%1\"%3 (hex %2%3)")
        .arg(TTrafficLog::Printable(shown), QString::fromLatin1(shown.toHex(' ').toUpper()), more);
}

// Chooses the singular word only for exactly 1. Callers that pass the same word twice, as with
// "byte", get a text where only the number changes.
QString Count(qsizetype n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

// Without a modem line report this gives just one sentence. Otherwise DSR or CTS on is read as
// something powered at the far end answering the local DTR and RTS. Both off means nothing powered
// is attached, provided the cable carries those lines.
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

} // namespace

// Sets Summary and appends to Evidence and Advice without clearing them, so a second call on the
// same check adds every sentence again. The texts depend only on Finding and the check's figures,
// plus the reader for the two advice lines that name another-port search.
void DescribeLineCheck(TLineCheck &check, TAdviceFor reader)
{
    const QString port = check.Port;
    const int sent = int(check.Exchanges.size());
    const QString otherPorts = check.OtherPorts.join(QStringLiteral(", "));
    QStringList &evidence = check.Evidence;
    QStringList &advice = check.Advice;
    // Captures the check by reference, so the times are read when the text is built. The
    // one-second limit in the sentence is fixed text, not taken from the settings.
    const auto timesText = [&check] {
        return QStringLiteral("Svarstider: snabbast %1, långsammast %2 (gränsen är 1\u00A0s).")
            .arg(Milliseconds(check.FastestMs), Milliseconds(check.SlowestMs));
    };

    // The four port findings get only their own words and return here, before the modem lines,
    // line loss and unprompted bytes are added; those belong only to the findings where the port
    // was open.
    switch (check.Finding) {
    case TLineFinding::PortMissing:
        check.Summary = QStringLiteral("Serieporten %1 finns inte.").arg(port);
        evidence << QStringLiteral("Systemet känner inte till någon port med det namnet.");
        // OtherPorts excludes the checked port, so when it is empty the sentence says the computer
        // has no serial ports at all.
        evidence << (otherPorts.isEmpty() ? QStringLiteral("Datorn har inga serieportar just nu.")
                                          : QStringLiteral("Portar som finns: %1.").arg(otherPorts));
        advice << QStringLiteral("Sätt i USB-adaptern ordentligt; en adapter som just satts i kan få ett annat "
                                 "namn än förra gången.");
        // The window's check offers the search itself; torvix-cli has a command for it.
        if (!otherPorts.isEmpty())
            advice << (reader == TAdviceFor::Window
                           ? QStringLiteral("Välj en av de portar som finns, eller låt Torvix söka efter styrsystemet "
                                            "på dem.")
                           : QStringLiteral("Välj en av de portar som finns, eller sök efter styrsystemet på dem med "
                                            "\"torvix-cli ports --probe\"."));
        return;
    case TLineFinding::PortBusy:
        check.Summary = QStringLiteral("Serieporten %1 används av ett annat program.").arg(port);
        evidence << QStringLiteral("Porten finns, men systemet lämnar inte ut den: den är redan öppnad.");
        advice << QStringLiteral("Stäng det andra programmet (ett terminalprogram, en annan Torvix, ett "
                                 "modemprogram) och försök igen.");
        return;
    case TLineFinding::PortDenied:
        check.Summary = QStringLiteral("Du har inte behörighet att öppna serieporten %1.").arg(port);
        // With a known group both the evidence and the advice name it, and the advice includes the
        // usermod command with the group filled in. Without one, the user is sent to whoever runs
        // the computer.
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
        // The system's own message is passed on word for word after a colon.
        evidence << QStringLiteral("Systemet svarar: %1").arg(check.SystemText);
        advice << QStringLiteral("Kontrollera att %1 är en serieport, och välj annars en annan.").arg(port);
        return;
    default:
        break;
    }

    // Evidence shared by the line findings goes in first; each case below then prepends or inserts
    // its main sentence, so that sentence ends up at the top.
    evidence << ModemLinesText(check);
    if (check.LineLost)
        evidence << QStringLiteral("Förbindelsen bröts under kontrollen: adaptern togs bort eller linjen lades på.");
    if (!check.Unprompted.isEmpty())
        evidence << QStringLiteral("%1 kom innan något hade skickats: %2.")
                        .arg(Count(check.Unprompted.size(), "byte", "byte"), ShownBytesOf(check.Unprompted));

    // Added before the finding's own advice, so a lost line is the first thing to act on.
    if (check.LineLost)
        advice << QStringLiteral("Kontrollera att USB-adaptern sitter i ordentligt; en adapter som tappar "
                                 "förbindelsen bryter varje överföring.");

    switch (check.Finding) {
    case TLineFinding::NoReply: {
        check.Summary = QStringLiteral("Ingenting kommer tillbaka på %1.").arg(port);
        // ElapsedMs is the whole check's time, so a 3100 ms check reads "3.1 s" after the request
        // count.
        evidence.prepend(QStringLiteral("%1 skickades, och inte en enda byte kom tillbaka på %2.")
                             .arg(Count(sent, "läsbegäran", "läsbegäranden"), Milliseconds(double(check.ElapsedMs))));
        advice << QStringLiteral("Kontrollera att styrsystemet är påslaget.");
        advice << QStringLiteral("Kontrollera att kabeln sitter i, i båda ändar.");
        advice << (otherPorts.isEmpty()
                       ? QStringLiteral("Kontrollera att det är rätt port; datorn har ingen annan serieport just nu.")
                   : reader == TAdviceFor::Window
                       ? QStringLiteral("Kontrollera att det är rätt port, eller sök efter styrsystemet på de andra "
                                        "portarna: %1.")
                             .arg(otherPorts)
                       : QStringLiteral("Kontrollera att det är rätt port, eller sök efter styrsystemet på de andra "
                                        "portarna (%1) med \"torvix-cli ports --probe\".")
                             .arg(otherPorts));
        return;
    }
    case TLineFinding::Echo: {
        check.Summary = QStringLiteral("Det som skickas på %1 kommer tillbaka som eko.").arg(port);
        // Picks the earliest echoed exchange; its request bytes and its first-byte time serve as
        // the example in the sentence below.
        const auto first = std::find_if(check.Exchanges.cbegin(), check.Exchanges.cend(),
                                        [](const TLineExchange &e) { return e.Echoed; });
        // The first arg fills %1 with the echo count; the three-argument arg then fills the
        // remaining %2, %3 and %4 in number order.
        evidence.prepend(QStringLiteral("%1 av %2 kom tillbaka precis som de skickades, till exempel %3, första "
                                        "gången efter %4.")
                             .arg(check.Echoed)
                             .arg(Count(sent, "läsbegäran", "läsbegäranden"), ShownBytesOf(first->Sent),
                                  Milliseconds(first->FirstByteMs)));
        // Late answers count too. Any answer after the echo points to a half-duplex adapter
        // echoing its own sending; none points to a loopback or a wrong cable. Either sentence
        // goes at index 1, right under the echo sentence.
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
        // Unprompted bytes come first, then each exchange's bytes in order, so the bytes shown are
        // the earliest that came. The total counts all of them, e.g. 3 unprompted and 5 received
        // give "8 byte".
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
        // The figures are collected apart and put in front of the shared evidence on the last
        // step, so they come before the modem lines.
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
        // Counts requests that got no answer of the controller's at all; cut and late answers are
        // reported by their own counters above.
        const qsizetype missing = std::count_if(check.Exchanges.cbegin(), check.Exchanges.cend(), [](const TLineExchange &e) {
            return e.Outcome == TOutcome::Nothing || e.Outcome == TOutcome::Foreign;
        });
        if (missing > 0)
            seen << QStringLiteral("%1 fick inget svar.").arg(Count(missing, "läsbegäran", "läsbegäranden"));
        if (check.StrayBytes > 0)
            seen << QStringLiteral("%1 kom utanför svaren: %2.")
                        .arg(Count(check.StrayBytes, "störande byte", "störande byte"), ShownBytesOf(check.Stray));
        // SlowestMs stays -1 when no answer came whole, and then there are no times to show.
        if (check.SlowestMs >= 0)
            seen << timesText();
        // Keeps the order of seen: whole answers first, then slow, late, cut, missing, stray bytes
        // and times.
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
        // Prepending the times first and the main sentence second leaves the main sentence first
        // and the times right after it.
        evidence.prepend(timesText());
        // The version goes in parentheses only when it is known; otherwise %1 becomes empty and
        // the sentence reads on without it.
        evidence.prepend(QStringLiteral("Styrsystemet%1 gav ett helt svar på alla %2.")
                             .arg(check.Version.isEmpty() ? QString() : QStringLiteral(" (version %1)").arg(check.Version),
                                  Count(sent, "läsbegäran", "läsbegäranden")));
        advice << QStringLiteral("Förbindelsen fungerar nu. Felet förut var tillfälligt (en kabel som glappar, ett "
                                 "styrsystem som startade om) eller kom av något annat än förbindelsen: försök igen.");
        return;
    }
    // The port findings already returned in the first switch.
    default:
        return;
    }
}

// Gives the fixed key for the JSON "finding" field; a value outside the enum gives an empty
// string.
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

// Two sections under headings, each item with a leading dash and a blank line before each heading.
// A check with two evidence lines and one advice line yields eight lines: summary, blank, heading,
// two items, blank, heading, one item.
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

// -1 ("none") becomes a JSON null; other times are rounded to tenths, e.g. 12.345 becomes 12.3.
QJsonObject LineCheckJson(const TLineCheck &check)
{
    // Tenths of a millisecond are as fine as the line's timing goes.
    const auto orNull = [](double ms) { return ms < 0 ? QJsonValue() : QJsonValue(std::round(ms * 10) / 10); };
    QJsonArray exchanges;
    for (const TLineExchange &exchange : check.Exchanges) {
        // Indexed by the outcome's enum value, so this list must keep the order Whole, Late, Cut,
        // Foreign, Nothing.
        static const char *const outcomes[] = {"whole", "late", "cut", "foreign", "nothing"};
        // Bytes are written as uppercase hex without spaces, whereas the evidence separates them
        // with spaces.
        exchanges.append(QJsonObject{
            {QStringLiteral("sent"), QString::fromLatin1(exchange.Sent.toHex().toUpper())},
            {QStringLiteral("received"), QString::fromLatin1(exchange.Received.toHex().toUpper())},
            {QStringLiteral("echoed"), exchange.Echoed},
            {QStringLiteral("outcome"), QString::fromLatin1(outcomes[int(exchange.Outcome)])},
            {QStringLiteral("answerMs"), orNull(exchange.AnswerMs)},
            {QStringLiteral("firstByteMs"), orNull(exchange.FirstByteMs)},
        });
    }
    // Stays null when the adapter does not report the modem lines, so scripts can tell unknown
    // from all off.
    QJsonValue modemLines;
    if (check.ModemLinesKnown)
        modemLines = QJsonObject{{QStringLiteral("dsr"), check.ModemLines.Dsr},
                                 {QStringLiteral("cts"), check.ModemLines.Cts},
                                 {QStringLiteral("dcd"), check.ModemLines.Dcd},
                                 {QStringLiteral("ri"), check.ModemLines.Ri}};
    // A missing version is written as null rather than an empty string; "requests" is the number
    // of exchanges.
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
