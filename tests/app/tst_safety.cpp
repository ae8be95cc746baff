// What reaches the burner: scenarios of reads, alarm clicks and parameter
// files run through the real window against the simulator, each judged by
// the write commands in the simulator's log.

#include "FormRig.h"

#include "Led.h"

#include <QStatusBar>
#include <QtTest>

#include <sys/stat.h>

// Registering QList<QByteArray> as a metatype lets it serve as a QTest data column, which both
// addColumn and QFETCH need.
Q_DECLARE_METATYPE(QList<QByteArray>)

namespace {

// The result is UTF-16 little-endian with the FF FE byte order mark. Each UTF-16 code unit is
// written low byte first, so 'T' (0x0054) becomes 54 00.
QByteArray utf16le(const QString &text)
{
    QByteArray bytes("\xFF\xFE");
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// A file with every key, each line ended with CRLF. Its values mix decimal commas with the "$" and
// "0x" prefixes, so all these forms pass through one import.
const QByteArray AllKeys = "[Parametrar]\r\nT1=10\r\nT2=2,5\r\nT2B=100\r\nT3=1\r\nT4=5\r\nPeriodtid=2,5\r\n"
                           "T7=3\r\nT8=4\r\nVMax=73,728\r\nVTill=0\r\nReduceringstid=4294,9\r\n"
                           "Reduceringsprocent=50\r\nN_FelInnanLarm=3\r\nPulsKvotMax=255\r\n"
                           "PulsKvotMin=$0A\r\nDriftTid=0\r\nDriftGrans=65535\r\nTempSet=70\r\nPT=3\r\n"
                           "PN=4\r\nIntegrator=0x78\r\nLarmMask=0x3F\r\nLarmTemp=95\r\nMaxTid=180\r\n";

// The writes that AllKeys must produce, in the order the simulator's log must show them: one frame
// for each of the 24 keys above.
const QList<QByteArray> AllWrites{
    " WM0098\r", " WN0026\r", " WQ05F5\r", " WO000F\r", " WP004C\r", " W50026\r", " WS002D\r", " WT003D\r",
    " WR0464\r", " W90000\r", " WK03\r",   " WU0046\r", " W1FF\r",   " W20A\r",   " W3FFFE\r", " W432\r",
    " W70000\r", " W8FFFF\r", " Wb04\r",   " Wc03\r",   " Wd0078\r", " Wg3F\r",   " Wh005F\r", " Wi00B4\r"};

// Lines here end with a bare LF, unlike AllKeys. The single write it causes is T1Write.
const QByteArray T1Only = "[Parametrar]\nT1=10\n";
const QList<QByteArray> T1Write{" WM0098\r"};

} // namespace

// A single data-driven test. Each row starts a fresh rig and simulator, so no row can affect
// another.
class TestSafety : public QObject
{
    Q_OBJECT

private slots:
    // Steps: "read" (Styrsystem ==> Formulär), "left N" / "right N" (a click
    // on alarm LED N), "import" (the row's file), "send" (a pass for what is
    // pending), "answer BUTTON" (the answer to the questions that follow). The file may be "<fifo>", "<folder>", "<device>", "<missing>"
    // or "<too large>" instead of contents.
    void scenario_data()
    {
        // These arguments go to the simulator when it starts. A row that needs a controller
        // misbehaving uses them.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<QByteArray>>("expected");
        QTest::addColumn<QStringList>("messages"); // a piece of each message box, in order
        QTest::addColumn<bool>("statusNote");      // the mask-unknown note in the status bar

        // Empty lists stand for "no simulator options", "no message boxes" and "no writes".
        const QStringList none;
        const QStringList readImport{"read", "import"};
        const QList<QByteArray> noWrites;

        // What an import writes.
        QTest::newRow("one key after a read") << none << readImport << T1Only << T1Write << none << false;
        // Even with no read step, the check after the steps still requires a full round of reads
        // right before the write. The import itself must therefore copy the controller first.
        QTest::newRow("one key, never read") << none << QStringList{"import"} << T1Only << T1Write << none << false;
        QTest::newRow("all keys") << none << readImport << AllKeys << AllWrites << none << false;
        // A click waiting to be sent is sent first, thrown away, or kept.
        QTest::newRow("a click is sent before an import")
            << none << QStringList{"read", "left 7", "answer Skicka ändringen", "import"} << T1Only
            << QList<QByteArray>{" WgBF\r", " WM0098\r"} << none << false;
        QTest::newRow("a click is thrown away before an import")
            << none << QStringList{"read", "left 7", "answer Släng ändringen", "import"} << T1Only << T1Write
            << none << false;
        // A cancelled import writes nothing and leaves the click pending. The later "send" pass is
        // what writes it.
        QTest::newRow("a click waits while the import is cancelled")
            << none << QStringList{"read", "left 7", "answer Avbryt", "import", "send"} << T1Only
            << QList<QByteArray>{" WgBF\r"} << none << false;
        // Two clicks on the alarm LEDs yield one write, not two: only the last state of the mask
        // is sent.
        QTest::newRow("the latest click only")
            << none << QStringList{"read", "left 7", "right 0", "send"} << QByteArray()
            << QList<QByteArray>{" WgBE\r"} << none << false;

        // Clicks on a mask nobody knows.
        QTest::newRow("click before reading")
            << none << QStringList{"left 0", "import"} << T1Only << T1Write << none << true;
        // The simulator is told to stop after a number of frames, so each read fails with the
        // no-contact message. The click on a mask that was never fully read is never written.
        QTest::newRow("click after a read that stopped short of the mask")
            << QStringList{"--stop-after", "47"} << QStringList{"read", "read", "left 0", "send"} << QByteArray()
            << noWrites
            << QStringList{"Ingen kontakt med styrsystemet", "Ingen kontakt med styrsystemet"} << true;
        // A second read after the click was thrown away leaves nothing of that click, so the
        // import writes T1 alone.
        QTest::newRow("a read drops a click thrown away")
            << none << QStringList{"read", "left 7", "answer Släng ändringen", "read", "import"} << T1Only
            << T1Write << none << false;

        // Files that are refused, whole.
        const QStringList &readImportRefused = readImport;
        QTest::newRow("empty value") << none << readImportRefused << QByteArray("[Parametrar]\nT1=10\nLarmMask=\n")
                                     << noWrites << QStringList{"LarmMask = \"\": värdet saknas"} << false;
        // The explicit length of 27 keeps the embedded NUL, where the C-string constructor would
        // stop. The message shows the NUL as U+2400.
        QTest::newRow("NUL in a value") << none << readImportRefused
                                        << QByteArray("[Parametrar]\nLarmMask=0\0FF\n", 27) << noWrites
                                        << QStringList{"LarmMask = \"0\u2400FF\""} << false;
        QTest::newRow("grouped digits")
            << none << readImportRefused << QByteArray("[Parametrar]\nT1=1.000,5\n") << noWrites
            << QStringList{"tusentalsavgränsare"} << false;
        QTest::newRow("a key twice with different values")
            << none << readImportRefused << QByteArray("[Parametrar]\nT1=10\nT1=11\n") << noWrites
            << QStringList{"T1 = \"10\" och \"11\""} << false;
        QTest::newRow("misspelt section") << none << readImportRefused << QByteArray("[Parameter]\nT1=10\n")
                                          << noWrites << QStringList{"Inga parametrar hittades"} << false;
        // The angle-bracket markers are replaced in scenario() by real filesystem objects rather
        // than written out as file contents.
        QTest::newRow("FIFO") << none << readImportRefused << QByteArray("<fifo>") << noWrites
                              << QStringList{"ingen vanlig fil"} << false;
        QTest::newRow("folder") << none << readImportRefused << QByteArray("<folder>") << noWrites
                                << QStringList{"ingen vanlig fil"} << false;
        QTest::newRow("device") << none << readImportRefused << QByteArray("<device>") << noWrites
                                << QStringList{"ingen vanlig fil"} << false;
        // The file is T1Only followed by MaxParameterFileBytes semicolons. It exceeds the limit by
        // the length of T1Only, while its start is still a valid file.
        QTest::newRow("over 1 MiB") << none << readImportRefused << QByteArray("<too large>") << noWrites
                                    << QStringList{"för stor"} << false;
        QTest::newRow("missing") << none << readImportRefused << QByteArray("<missing>") << noWrites
                                 << QStringList{"finns inte"} << false;

        // Files that Windows editors save are read.
        QTest::newRow("UTF-8 with mark") << none << readImport << QByteArray("\xEF\xBB\xBF[Parametrar]\r\nT1=10\r\n")
                                         << T1Write << none << false;
        QTest::newRow("UTF-16 with mark") << none << readImport
                                          << utf16le(QStringLiteral("[Parametrar]\r\nT1=10\r\n")) << T1Write << none
                                          << false;
        QTest::newRow("lone CR") << none << readImport << QByteArray("[Parametrar]\rT1=10\r") << T1Write << none
                                 << false;
    }
    // The file is prepared first, then the steps run in order, and finally the simulator's log,
    // the message boxes and the status bar notes are checked.
    void scenario()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, file);
        QFETCH(QList<QByteArray>, expected);
        QFETCH(QStringList, messages);
        QFETCH(bool, statusNote);

        FormRig rig;
        // The row's options reach the simulator here, before the window talks to it.
        QVERIFY(rig.startSimulator(options));
        QStringList notes;
        // Every status bar message is collected, so a note that was shown and later replaced still
        // counts in the check near the end.
        QObject::connect(rig.form->ui->StatusBar1, &QStatusBar::messageChanged,
                         [&notes](const QString &text) { notes << text; });
        QString path;
        if (file == "<fifo>") {
            path = rig.dir.filePath(QStringLiteral("fifo.Txt"));
            // A FIFO with mode 0600 is created; mkfifo returns 0 on success. Opening it for
            // reading could block, so the import has to refuse it by its type.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (file == "<folder>") {
            path = rig.dir.filePath(QStringLiteral("mapp.Txt"));
            QVERIFY(QDir().mkpath(path));
        } else if (file == "<device>") {
            // A character device that never ends. It must be refused as not being a regular file,
            // before any size is taken.
            path = QStringLiteral("/dev/zero");
        } else if (file == "<missing>") {
            // This path is never created, so the import meets a missing file.
            path = rig.dir.filePath(QStringLiteral("saknas.Txt"));
        } else if (file == "<too large>") {
            path = rig.writeFile(T1Only + QByteArray(MaxParameterFileBytes, ';'));
        } else {
            path = rig.writeFile(file);
        }
        // The path is handed to the rig before any step runs, so every import step in the row uses
        // this file.
        rig.chooseFile(path);

        TFormMain &form = *rig.form;
        for (const QString &step : steps) {
            // Splitting on a space gives "left"/"right" and the LED index, or "answer" and the
            // first word of the button text.
            const QStringList words = step.split(u' ');
            if (step == QLatin1String("read")) {
                rig.readAll();
            } else if (step == QLatin1String("import")) {
                QTest::mouseClick(form.ui->Button1, Qt::LeftButton);
            } else if (step == QLatin1String("send")) {
                form.TransferPoints(&form);
            } else if (words.at(0) == QLatin1String("answer")) {
                // mid(7) drops "answer " (seven characters), leaving the whole button text, e.g.
                // "Släng ändringen". It must come before the step that asks.
                rig.answer = step.mid(7);
            } else if (words.size() == 2) {
                // The number indexes LarmLeds directly. Any first word other than "left" gives a
                // right click.
                TLed *led = form.LarmLeds.at(words.at(1).toInt());
                QTest::mouseClick(led, words.at(0) == QLatin1String("left") ? Qt::LeftButton : Qt::RightButton);
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }

        // Writes go only to a controller whose values were copied first, in full.
        QCOMPARE(rig.writes(), expected);
        // The first expected frame is looked up in the full receive log, and the PointCount frames
        // just before it must all be reads. With PointCount P and the write at index P, frames 0
        // to P-1 must start with " R".
        if (!expected.isEmpty()) {
            const QList<QByteArray> frames = rig.sim->receivedFrames();
            const qsizetype first = frames.indexOf(expected.first());
            QVERIFY(first >= PointCount);
            for (qsizetype i = first - PointCount; i < first; ++i)
                QVERIFY(frames.at(i).startsWith(" R"));
        }
        // Boxes are matched in order, each only by a piece of its text. Their number must match
        // exactly, so an extra box fails the row.
        QCOMPARE(rig.shown.size(), messages.size());
        for (int i = 0; i < messages.size(); ++i)
            QVERIFY2(rig.shown.at(i).text.contains(messages.at(i)), qPrintable(rig.shown.at(i).text));
        // The note must appear exactly in the rows that expect it; a stray note fails the others.
        QCOMPARE(notes.contains(TFormMain::LarmMaskUnknownMessage()), statusNote);
        // Nothing that was refused stays pending for a later pass either.
        if (expected.isEmpty()) {
            // Each point is checked for a leftover WriteRequest, which a later pass would
            // otherwise send.
            for (TSmIO *point : rig.points())
                QVERIFY2(!point->WriteRequest, qPrintable(point->Title));
        }
    }
};

// A hand-written main sets up TApplication and the window title that the window under test
// expects.
int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TApplication::SetTitle(QStringLiteral("Torvix"));
    TestSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safety.moc"
