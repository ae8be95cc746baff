// torvix-simulator: a Kalo40 controller on a pseudo-terminal.
//
// Prints the slave device on its first line, then one line per frame:
// "RX <hex>" for every frame received (all bytes since the previous carriage
// return, that one included), followed by either "TX <hex>" with the bytes
// sent back or "SILENT <reason>" when it does not answer. Frames with an
// unknown code or a bad shape get no answer, as a real controller would
// simply not react. With --echo every chunk of bytes received is also sent
// straight back and logged as "ECHO <hex>"; bytes put on the line before
// any frame came (--stale) are logged as "STALE <hex>". SIGINT and SIGTERM end it with
// exit code 0, and so does a hang-up (--hang-up-after), which closes the
// line under the program.
//
// Here: the options, and the loop that hands frames to the Controller and
// its answers to the Line.

#include "Controller.h"
#include "Line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

// A late answer comes this long after its frame, past the line's second.
constexpr long LateMs = 1500;

// Flushes after each line because stdout is a pipe when a test runs the simulator, and a buffered
// line would otherwise reach the reader only much later or at exit.
void logLine(const char *tag, const QByteArray &text)
{
    std::printf("%s %s\n", tag, text.constData());
    std::fflush(stdout);
}

// Accepts exactly one Latin-1 character that the controller knows as a point; an empty text or two
// characters such as "AB" fail with the reason on stderr, and code is then left untouched.
bool codeArgument(const QString &text, const Controller &controller, char &code)
{
    const QByteArray bytes = text.toLatin1();
    if (bytes.size() != 1 || !controller.find(bytes.at(0))) {
        std::fprintf(stderr, "torvix-simulator: unknown point code '%s'\n", qPrintable(text));
        return false;
    }
    code = bytes.at(0);
    return true;
}

// Stops at the first unknown code, so its message is the only one printed; codes inserted before
// it stay in the set, and duplicates simply collapse into one entry.
bool codeSet(const QStringList &texts, const Controller &controller, QSet<char> &codes)
{
    for (const QString &text : texts) {
        char code = 0;
        if (!codeArgument(text, controller, code))
            return false;
        codes.insert(code);
    }
    return true;
}

// Takes whole milliseconds only: "250" gives 250000000 ns, while "-1", "1.5" or an empty text fail
// with a message. Multiplying as long matters, since 3000 ms is 3000000000 ns, beyond an int.
bool milliseconds(const QString &text, long &nanoseconds)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0) {
        std::fprintf(stderr, "torvix-simulator: bad delay '%s'\n", qPrintable(text));
        return false;
    }
    nanoseconds = long(value) * 1000000L;
    return true;
}

// Until a stop signal or a hang-up; the exit code.
int serve(const Line &line, Controller &controller, const Timing &timing, bool echoing, int hangUpAt)
{
    // frame gathers bytes across reads until a carriage return, so a request split over two reads
    // is still one frame; frames is only counted while a hang-up is set.
    QByteArray frame;
    int frames = 0;
    char buffer[256];
    while (!stopRequested()) {
        // The wait mask lets a stop signal in only during this ppoll (or a sleep), where it shows
        // as EINTR; the loop condition then ends serve with exit code 0.
        if (line.waitForInput() < 0) {
            if (errno == EINTR)
                continue;
            std::perror("torvix-simulator: ppoll");
            return 1;
        }
        // The master is non-blocking, so a wakeup with nothing to read gives EAGAIN and the loop
        // simply waits again instead of hanging in read.
        const ssize_t got = line.read(buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            std::perror("torvix-simulator: read");
            return 1;
        }
        // Echo works on the whole chunk before it is cut into frames, so the program gets its own
        // bytes back before any answer; a failed echo write ends serve with exit code 0.
        if (echoing) {
            logLine("ECHO", QByteArray(buffer, got).toHex().toUpper());
            if (!line.write(buffer, got))
                break;
        }
        // Checking the stop request per byte lets a signal that came during a paced or late sleep
        // end the work in the middle of a chunk.
        for (ssize_t i = 0; i < got && !stopRequested(); ++i) {
            frame.append(buffer[i]);
            if (buffer[i] != '\r')
                continue;
            // The logged frame includes its carriage return and every byte since the previous one:
            // bytes "A\r" log as "410D".
            logLine("RX", frame.toHex().toUpper());
            // On a real line the request itself took this long to arrive.
            if (timing.pace && !sleepFor(long(frame.size()) * ByteTimeNs))
                break;
            // frames++ runs only when hangUpAt is set. With --hang-up-after 2, frames 0 and 1 are
            // answered normally; the third, counted as 2, ends serve after the reply delay without
            // reaching the controller.
            if (hangUpAt >= 0 && frames++ == hangUpAt) {
                // If a stop signal cuts the reply delay short, the SILENT line is skipped, but the
                // exit code is still 0.
                if (sleepFor(timing.replyDelayNs))
                    logLine("SILENT", "hang-up");
                // Leaving closes both sides of the pseudo-terminal.
                return 0;
            }
            // The frame is cleared right after it is handed over, so the next byte starts a new
            // frame whatever the answer turns out to be.
            const Controller::Answer answer = controller.handle(frame);
            frame.clear();
            if (!answer.send) {
                logLine("SILENT", answer.reason);
                continue;
            }
            // A late answer first waits LateMs, which is 1.5 s; any reply delay that send adds
            // comes on top of it, and a stop during this wait ends the loop before TX is logged.
            if (answer.late && !sleepFor(LateMs * 1000000L))
                break;
            // TX is logged before send waits out the reply delay and paces the bytes, so this line
            // can come ahead of the bytes themselves by that much.
            logLine("TX", answer.bytes.toHex().toUpper());
            // Only answers marked delayed wait the reply delay; a copy is changed, so pacing and
            // the byte delay still apply to every answer.
            Timing answering = timing;
            if (!answer.delayed)
                answering.replyDelayNs = 0;
            line.send(answer.bytes, answering);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("torvix-simulator"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulates a Kalo40 controller on a pseudo-terminal. Prints the device on the first line, then "
        "\"RX <hex>\" per frame received and \"TX <hex>\" or \"SILENT <reason>\" for its answer."));
    parser.addHelpOption();
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Never answer."));
    const QCommandLineOption stopAfter(QStringLiteral("stop-after"),
                                       QStringLiteral("Answer N frames, then stay silent."), QStringLiteral("N"));
    const QCommandLineOption hangUpAfter(
        QStringLiteral("hang-up-after"),
        QStringLiteral("Deal with N frames, then hang up when the next one comes (after the reply delay) and exit."),
        QStringLiteral("N"));
    const QCommandLineOption byteDelay(QStringLiteral("byte-delay"),
                                       QStringLiteral("Send replies byte by byte, MS apart."), QStringLiteral("MS"));
    const QCommandLineOption replyDelay(QStringLiteral("reply-delay"),
                                        QStringLiteral("Wait MS before each reply."), QStringLiteral("MS"));
    const QCommandLineOption pace(QStringLiteral("pace"),
                                  QStringLiteral("Pace every byte, received and sent, like a 19200-baud line."));
    const QCommandLineOption noise(QStringLiteral("noise"),
                                   QStringLiteral("Put noise bytes before each reply's leading space."));
    const QCommandLineOption noiseAfter(QStringLiteral("noise-after"),
                                        QStringLiteral("Put noise bytes after each reply's carriage return."));
    const QCommandLineOption badHex(QStringLiteral("bad-hex"),
                                    QStringLiteral("Answer CODE with digits that are not hexadecimal."),
                                    QStringLiteral("CODE"));
    const QCommandLineOption wrongCode(QStringLiteral("wrong-code"),
                                       QStringLiteral("Answer with the next point's code and value."));
    const QCommandLineOption crOnly(QStringLiteral("cr-only"),
                                    QStringLiteral("Answer CODE with the carriage return alone."),
                                    QStringLiteral("CODE"));
    const QCommandLineOption crOnlyWrite(QStringLiteral("cr-only-write"),
                                         QStringLiteral("Answer writes of CODE with the carriage return alone."),
                                         QStringLiteral("CODE"));
    const QCommandLineOption emptyReply(QStringLiteral("empty"),
                                        QStringLiteral("Answer CODE with a space and a carriage return."),
                                        QStringLiteral("CODE"));
    const QCommandLineOption codeOnly(QStringLiteral("no-payload"),
                                      QStringLiteral("Answer CODE with its code and no value."), QStringLiteral("CODE"));
    const QCommandLineOption noEnd(QStringLiteral("no-end"),
                                   QStringLiteral("Answer CODE without the final carriage return."),
                                   QStringLiteral("CODE"));
    const QCommandLineOption ignore(QStringLiteral("ignore"), QStringLiteral("Never answer CODE."),
                                    QStringLiteral("CODE"));
    const QCommandLineOption readOnly(QStringLiteral("read-only"),
                                      QStringLiteral("Answer writes of CODE but keep its value."), QStringLiteral("CODE"));
    const QCommandLineOption echoOnly(QStringLiteral("echo-only"),
                                      QStringLiteral("Answer writes of CODE with the value sent, but keep its own."),
                                      QStringLiteral("CODE"));
    const QCommandLineOption value(QStringLiteral("value"),
                                   QStringLiteral("Preset a numeric point, e.g. M=001E."), QStringLiteral("CODE=HEX"));
    const QCommandLineOption versionText(QStringLiteral("version-text"),
                                         QStringLiteral("The version text (point V)."), QStringLiteral("TEXT"));
    const QCommandLineOption echo(QStringLiteral("echo"),
                                  QStringLiteral("Send every byte received straight back, as a loop-back plug or a "
                                                 "half-duplex adapter does (with --silent nothing else comes)."));
    const QCommandLineOption foreign(QStringLiteral("foreign"),
                                     QStringLiteral("Be another device: answer every frame with these bytes."),
                                     QStringLiteral("HEX"));
    const QCommandLineOption dropEvery(QStringLiteral("drop-every"),
                                       QStringLiteral("Lose every Nth answer on the line."), QStringLiteral("N"));
    const QCommandLineOption cutEvery(QStringLiteral("cut-every"),
                                      QStringLiteral("Cut every Nth answer short, ending in noise."), QStringLiteral("N"));
    const QCommandLineOption lateEvery(
        QStringLiteral("late-every"),
        QStringLiteral("Send every Nth answer late, after the line's second (1.5 s after its frame)."),
        QStringLiteral("N"));
    const QCommandLineOption stray(
        QStringLiteral("stray"),
        QStringLiteral("Send a reply of CODE just before the answer to the first request, as a command stopped in the "
                       "middle of its pass leaves it on the line."),
        QStringLiteral("CODE"));
    const QCommandLineOption stale(QStringLiteral("stale"),
                                   QStringLiteral("Put a reply of CODE on the line at the start, before any program "
                                                  "opens it."),
                                   QStringLiteral("CODE"));
    const QCommandLineOption slow(QStringLiteral("slow"),
                                  QStringLiteral("Wait the reply delay only before answering CODE (read or written)."),
                                  QStringLiteral("CODE"));
    parser.addOptions({stray, stale, slow, silent, stopAfter, hangUpAfter, byteDelay, replyDelay, pace, noise, noiseAfter, badHex, wrongCode, crOnly,
                       crOnlyWrite, emptyReply, codeOnly, noEnd, ignore, readOnly, echoOnly, value, versionText, echo,
                       foreign, dropEvery, cutEvery, lateEvery});
    // process exits the program itself on --help or an unknown option, so nothing below runs in
    // those cases.
    parser.process(app);

    Controller controller;
    // faults is a reference, so each assignment below sets the controller's own fault settings
    // directly.
    Controller::Faults &faults = controller.faults;
    Timing timing;
    faults.silent = parser.isSet(silent);
    faults.wrongCode = parser.isSet(wrongCode);
    faults.noise = parser.isSet(noise);
    faults.noiseAfter = parser.isSet(noiseAfter);
    timing.pace = parser.isSet(pace);
    // The slack is tightened only when pacing, because only then are sleeps of ByteTimeNs, about
    // 520833 ns at 10 bits per byte, taken for each byte.
    if (timing.pace)
        tightenTimerSlack();
    // Zero is accepted here, while the three every-N counts below must be at least 1; bad counts
    // exit with code 2, and failures of the line exit with code 1.
    if (parser.isSet(stopAfter)) {
        bool ok = false;
        faults.stopAfter = parser.value(stopAfter).toInt(&ok);
        if (!ok || faults.stopAfter < 0) {
            std::fprintf(stderr, "torvix-simulator: bad count '%s'\n", qPrintable(parser.value(stopAfter)));
            return 2;
        }
    }
    // One loop parses all three every-N options through pointers into their fault fields; a
    // non-number or anything below 1 is refused.
    for (const auto &[option, every] : {std::pair{&dropEvery, &faults.dropEvery}, std::pair{&cutEvery, &faults.cutEvery},
                                        std::pair{&lateEvery, &faults.lateEvery}}) {
        if (!parser.isSet(*option))
            continue;
        bool ok = false;
        *every = parser.value(*option).toInt(&ok);
        if (!ok || *every < 1) {
            std::fprintf(stderr, "torvix-simulator: bad count '%s'\n", qPrintable(parser.value(*option)));
            return 2;
        }
    }
    if (parser.isSet(foreign)) {
        const QByteArray hex = parser.value(foreign).toLatin1();
        faults.foreign = QByteArray::fromHex(hex);
        // The round trip refuses text that fromHex would quietly skip or shorten: "abc" decodes to
        // bytes whose hex is "0abc", so it fails. Case is ignored, so "0d" passes, and text that
        // decodes to nothing is refused too.
        if (faults.foreign.isEmpty() || faults.foreign.toHex().compare(hex, Qt::CaseInsensitive) != 0) {
            std::fprintf(stderr, "torvix-simulator: bad bytes '%s'\n", hex.constData());
            return 2;
        }
    }
    const bool echoing = parser.isSet(echo);
    // -1 means no hang-up; serve checks hangUpAt >= 0 before it counts any frame.
    int hangUpAt = -1;
    if (parser.isSet(hangUpAfter)) {
        bool ok = false;
        hangUpAt = parser.value(hangUpAfter).toInt(&ok);
        if (!ok || hangUpAt < 0) {
            std::fprintf(stderr, "torvix-simulator: bad count '%s'\n", qPrintable(parser.value(hangUpAfter)));
            return 2;
        }
    }
    // The chain stops at the first failure, whose own message says which value was bad. The code
    // options may be repeated, so --ignore A --ignore B fills one set.
    if ((parser.isSet(byteDelay) && !milliseconds(parser.value(byteDelay), timing.byteDelayNs))
        || (parser.isSet(replyDelay) && !milliseconds(parser.value(replyDelay), timing.replyDelayNs))
        || !codeSet(parser.values(badHex), controller, faults.badHex)
        || !codeSet(parser.values(crOnly), controller, faults.crOnly)
        || !codeSet(parser.values(crOnlyWrite), controller, faults.crOnlyWrites)
        || !codeSet(parser.values(emptyReply), controller, faults.emptyReply)
        || !codeSet(parser.values(codeOnly), controller, faults.codeOnly)
        || !codeSet(parser.values(noEnd), controller, faults.noEnd)
        || !codeSet(parser.values(ignore), controller, faults.ignore)
        || !codeSet(parser.values(readOnly), controller, faults.readOnly)
        || !codeSet(parser.values(echoOnly), controller, faults.echoOnly)
        || !codeSet(parser.values(slow), controller, faults.slow))
        return 2;
    // Each preset is split at its first '=': "M=001E" gives code M and 0x001E, which is 30. A
    // missing '=', a code that is not one known character, a non-hex value, a value above 0xFFFF,
    // or a point that setValue refuses each exit with 2.
    for (const QString &preset : parser.values(value)) {
        const qsizetype equals = preset.indexOf(QLatin1Char('='));
        char code = 0;
        bool ok = false;
        const uint number = preset.mid(equals + 1).toUInt(&ok, 16);
        if (equals < 0 || !codeArgument(preset.left(equals), controller, code) || !ok || number > 0xFFFF
            || !controller.setValue(code, quint16(number))) {
            std::fprintf(stderr, "torvix-simulator: bad preset '%s'\n", qPrintable(preset));
            return 2;
        }
    }
    if (parser.isSet(versionText))
        controller.setText('V', parser.value(versionText).toLatin1());
    char staleCode = 0;
    // --stray goes into the faults for the controller to use; --stale stays here in staleCode,
    // where 0 means none, because it is acted on only once, below.
    if ((parser.isSet(stray) && !codeArgument(parser.value(stray), controller, faults.stray))
        || (parser.isSet(stale) && !codeArgument(parser.value(stale), controller, staleCode)))
        return 2;


    // Signals are set up before the line opens, so the stale write and every wait in serve can be
    // ended by SIGINT or SIGTERM.
    installSignals();
    Line line;
    if (!line.open())
        return 1;
    // On the line before the device is named, so before anyone can open it;
    // the line holds it until someone reads it or throws it away.
    const QByteArray staleBytes = staleCode != 0 ? controller.reply(*controller.find(staleCode)) : QByteArray();
    // A failure here exits with 1 before the path is printed, so a launcher waiting for the first
    // line gets none.
    if (!staleBytes.isEmpty() && !line.write(staleBytes.constData(), staleBytes.size()))
        return 1;
    // The path must be the first line on stdout, because a launcher takes that line as the device;
    // for that reason STALE is logged only after it.
    std::printf("%s\n", line.path().constData());
    std::fflush(stdout);
    if (!staleBytes.isEmpty())
        logLine("STALE", staleBytes.toHex().toUpper());
    // serve returns 0 on a stop, a hang-up or a failed echo, and 1 on a poll or read error; this
    // becomes the exit code, and the Line closes both ends when main returns.
    return serve(line, controller, timing, echoing, hangUpAt);
}
