/*
 * Opens a serial port, listens for bytes nobody asked for, sends up to ten read requests and sorts
 * what came back into a finding. CheckLine turns open failures into findings, then runs Measure.
 * Measure gathers one reply window per request and stops early on repeated silence or repeated
 * strangeness. Afterwards it splits each window into frames with the echo removed, gives each
 * frame to its own request or an earlier unanswered one, and tallies. Conclude picks the finding
 * from those tallies, and DescribeLineCheck runs last in every case.
 */
#include "LineCheck.h"

#include "ComPort.h"
#include "Exceptions.h"
#include "Frames.h"
#include "PointTable.h"
#include "SerialPorts.h"
#include "Win1252.h"

#include <QElapsedTimer>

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
// How many stray bytes are kept.
constexpr int KeptBytes = 64;

// The version first: its answer names the controller.
QByteArray RequestCodes()
{
    // String points go first because the first exchange's answer is taken as the version. The cap
    // of Requests is checked only for the other points.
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
    // Valid when the first byte is a known code and the value fits its type: printable ASCII with
    // no space for strings, one to four hex digits otherwise. With a numeric code, "A1F" passes
    // and "A12345" does not.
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
    // Only the first occurrence is removed, and Times loses the same span, so Bytes and Times stay
    // aligned index for index.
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
    // Text before the last space is stray and text after it is the frame. For "xx Ab12\r", "xx" is
    // stray and "Ab12" is a frame timed at its CR. A segment with no space is all stray, with its
    // CR put back.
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
    // The tail after the last CR is an unended frame if it holds a space, else stray.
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
        // A left time of 2.3 ms waits 3 ms; at or past the deadline the wait is 0, a mere poll.
        const bool arrived = port.WaitForChar(left > 0 ? int(std::ceil(left)) : 0);
        if (arrived) {
            const double at = Elapsed(clock);
            // Every byte already waiting gets the same arrival time.
            while (port.CharReady()) {
                window.Bytes += port.GetChar();
                window.Times.append(at);
            }
            // The test runs only after bytes arrive. A lost line is checked before the deadline,
            // so it is reported even at the last moment.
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
    // Tests run in order of certainty. No bytes at all means NoReply. If every exchange that
    // brought bytes held its echo, the finding is Echo. If no exchange reached Whole, Late or Cut,
    // the bytes were foreign. Answers needs every exchange Whole with none slow, no stray or
    // unprompted bytes, and at least one exchange.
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
    // With no enough test, the listen phase always lasts ListenMs unless the line is lost.
    Gather(port, clock, settings.ListenMs, before, {}, lost);
    check.Unprompted = before.Bytes;

    const QByteArray codes = RequestCodes();
    QList<TWindow> windows;
    QList<double> sentAt;
    int silentInARow = 0;
    int strangeInARow = 0;
    bool controllerSeen = false;
    // The budget is checked only before each request, so a check can run over it by up to one
    // reply timeout.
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
        // Each arrival re-splits the whole window, and gathering stops once a valid frame carries
        // this request's code.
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
        // Two empty windows in a row end the check. Two windows in a row with bytes but no valid
        // frame end it only while no valid frame has been seen yet.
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
        // The code a reply must start with is read from index 2 of the sent request.
        const char code = exchange.Sent.at(2);
        const TPieces pieces = Split(WithoutEcho(window, exchange.Sent, &exchange.Echoed));
        check.StrayBytes += pieces.Stray.size();
        // Only the first KeptBytes stray bytes are kept, but StrayBytes counts them all.
        check.Stray += pieces.Stray.left(KeptBytes - check.Stray.size());
        bool garbled = !pieces.Unended.isEmpty();
        for (const TPieces::TFrame &frame : pieces.Frames) {
            // This finds the first earlier exchange still unanswered whose code matches the frame.
            const auto earlier = std::find_if(check.Exchanges.begin(), check.Exchanges.begin() + i, [&frame](const TLineExchange &e) {
                return e.AnswerMs < 0 && !frame.Text.isEmpty() && e.Sent.at(2) == frame.Text.at(0);
            });
            // Only the first valid frame with the request's own code counts. Sent at 120 ms with
            // its CR at 290 ms, the answer takes 170 ms: Whole under a 250 ms timeout. Late is
            // possible for bytes taken in the final drain.
            if (frame.Valid && frame.Text.at(0) == code && exchange.AnswerMs < 0) {
                exchange.AnswerMs = frame.At - sentAt.at(i);
                exchange.Outcome = exchange.AnswerMs <= settings.ReplyTimeoutMs ? TOutcome::Whole : TOutcome::Late;
                // Only exchange 0 sets the version, decoded from Windows-1252.
                if (i == 0)
                    check.Version = FromWin1252(frame.Text.mid(1));
            } else if (frame.Valid && earlier != check.Exchanges.begin() + i) {
                const qsizetype j = earlier - check.Exchanges.begin();
                earlier->AnswerMs = frame.At - sentAt.at(j);
                earlier->Outcome = TOutcome::Late;
            } else {
                // Anything else marks the window garbled: an invalid frame, a repeat of its own
                // code, or a code nobody awaits.
                garbled = true;
            }
        }
        // Only an exchange still without an outcome falls to Cut (garbled or unended) or Foreign
        // (stray bytes only); otherwise it stays Nothing.
        if (exchange.Outcome == TOutcome::Nothing) {
            if (garbled)
                exchange.Outcome = TOutcome::Cut;
            else if (!pieces.Stray.isEmpty())
                exchange.Outcome = TOutcome::Foreign;
        }
    }
    for (const TLineExchange &exchange : check.Exchanges) {
        check.AnsweredWhole += exchange.Outcome == TOutcome::Whole ? 1 : 0;
        // Slow counts Whole answers over half the timeout, e.g. over 125 ms with a 250 ms timeout.
        check.Slow += exchange.Outcome == TOutcome::Whole && exchange.AnswerMs > settings.ReplyTimeoutMs / 2.0 ? 1 : 0;
        check.Late += exchange.Outcome == TOutcome::Late ? 1 : 0;
        check.Cut += exchange.Outcome == TOutcome::Cut ? 1 : 0;
        check.Echoed += exchange.Echoed ? 1 : 0;
        if (exchange.AnswerMs >= 0) {
            // FastestMs starts below zero, so the first answer sets it.
            check.FastestMs = check.FastestMs < 0 ? exchange.AnswerMs : qMin(check.FastestMs, exchange.AnswerMs);
            check.SlowestMs = qMax(check.SlowestMs, exchange.AnswerMs);
        }
    }
    // Unprompted bytes count as stray and are kept ahead of the others, still within KeptBytes.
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
    // Each open failure becomes its own finding. Permission failures also record the group from
    // the last open failure, and other errors keep the system's text.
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
    // Measure and Conclude run only on an open port; otherwise the finding from the failed open
    // stands.
    if (port.Open()) {
        check.ModemLinesKnown = port.ReadModemLines(check.ModemLines);
        try {
            Measure(port, check, settings);
        } catch (const Exception &) {
            // The port closed under the check: what came so far stands.
            check.LineLost = true;
        }
        // Flush errors are ignored so the port is still closed.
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
    // This runs even when the port never opened, so every finding gets its description.
    DescribeLineCheck(check, settings.Reader);
    return check;
}
