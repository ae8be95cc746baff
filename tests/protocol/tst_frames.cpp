/*
 * Checks the frame helpers byte for byte under the C locale: the read request for one code, the
 * write command for each IOType, TReplyAssembler fed one byte at a time, and ShownText turning a
 * raw value into display text. Every case is a data-driven row except the read request.
 */
#include "Frames.h"
#include "PointTable.h"

#include <QLocale>
#include <QtTest>

class TestFrames : public QObject
{
    Q_OBJECT

private slots:
    // Numbers in the C locale's form, whatever the system's language.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void readRequest() { QCOMPARE(ReadRequest('M'), QByteArray::fromHex("20524D0D")); }

    // Byte values are written in upper-case hex with at least two digits, growing as needed: 255
    // gives FF, 256 gives 100, 4096 gives 1000. Word values always use four digits. For a
    // SignsWord point, the low 16 bits are written as two's complement, so -1 gives FFFF and
    // -32768 gives 8000. An sString or sBit point has no write command, so its frame is empty.
    void writeCommand_data()
    {
        QTest::addColumn<char>("code");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("word T1 30") << 'M' << int(sWord) << 30 << QByteArray::fromHex("20574D303031450D");
        QTest::newRow("byte g 5") << 'g' << int(sByte) << 5 << QByteArray::fromHex("20576730350D");
        QTest::newRow("byte 300 three digits") << 'K' << int(sByte) << 300 << QByteArray::fromHex("20574B3132430D");
        QTest::newRow("byte 0") << 'K' << int(sByte) << 0 << QByteArray(" WK00\r");
        QTest::newRow("byte 255") << 'K' << int(sByte) << 255 << QByteArray(" WKFF\r");
        QTest::newRow("byte 256") << 'K' << int(sByte) << 256 << QByteArray(" WK100\r");
        QTest::newRow("byte 4095") << 'K' << int(sByte) << 4095 << QByteArray(" WKFFF\r");
        QTest::newRow("byte 4096") << 'K' << int(sByte) << 4096 << QByteArray(" WK1000\r");
        QTest::newRow("byte 65535") << 'K' << int(sByte) << 65535 << QByteArray(" WKFFFF\r");
        QTest::newRow("upper case hex") << 'K' << int(sByte) << 171 << QByteArray(" WKAB\r");
        QTest::newRow("word 0") << 'U' << int(sWord) << 0 << QByteArray(" WU0000\r");
        QTest::newRow("word 65535") << 'U' << int(sWord) << 65535 << QByteArray(" WUFFFF\r");
        QTest::newRow("signed -1") << 'X' << int(SignsWord) << -1 << QByteArray(" WXFFFF\r");
        QTest::newRow("signed -32768") << 'X' << int(SignsWord) << -32768 << QByteArray(" WX8000\r");
        QTest::newRow("signed 32767") << 'X' << int(SignsWord) << 32767 << QByteArray(" WX7FFF\r");
        // 65534 is already within 16 bits, so it is written unchanged as FFFE rather than treated
        // as a negative number.
        QTest::newRow("signed 65534") << 'X' << int(SignsWord) << 65534 << QByteArray(" WXFFFE\r");
        QTest::newRow("string none") << 'V' << int(sString) << 1 << QByteArray();
        QTest::newRow("bit none") << 'B' << int(sBit) << 1 << QByteArray();
    }
    void writeCommand()
    {
        QFETCH(char, code);
        QFETCH(int, type);
        QFETCH(int, value);
        QFETCH(QByteArray, frame);
        QCOMPARE(WriteCommand(code, IOType(type), value), frame);
    }

    // Reply assembly: bytes in, reply text out when the carriage return comes.
    void assembly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QByteArray>("text");
        // Bytes before the space are dropped. The "second space" row expects only U1, so a later
        // space starts the text over. A lone carriage return completes with empty text. Without a
        // carriage return the reply stays incomplete, but Text() still holds what has arrived.
        // High and control bytes pass through unchanged.
        QTest::newRow("plain") << QByteArray::fromHex("204D303031450D") << true << QByteArray("M001E");
        QTest::newRow("noise before space") << QByteArray::fromHex("4142204D303030310D") << true << QByteArray("M0001");
        QTest::newRow("second space") << QByteArray::fromHex("204D312055310D") << true << QByteArray("U1");
        QTest::newRow("empty") << QByteArray::fromHex("200D") << true << QByteArray();
        QTest::newRow("cr alone") << QByteArray::fromHex("0D") << true << QByteArray();
        QTest::newRow("cut short") << QByteArray::fromHex("204D3030") << false << QByteArray("M00");
        QTest::newRow("high and control bytes kept") << QByteArray::fromHex("2056E4010D") << true << QByteArray::fromHex("56E401");
    }
    void assembly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, complete);
        QFETCH(QByteArray, text);
        TReplyAssembler reply;
        // Feeding stops as soon as Put reports the reply complete, so no bytes past the carriage
        // return reach the assembler.
        for (char byte : bytes) {
            if (reply.Put(byte))
                break;
        }
        QCOMPARE(reply.Complete(), complete);
        QCOMPARE(reply.Text(), text);
    }

    // The one way a raw value becomes the text shown, saved and printed:
    // a signed point's low 16 bits signed, a time in seconds rounded up.
    void shownText_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("shown");
        // With scale 1 a word keeps its full raw value, so 70000 is not cut to 16 bits. A byte
        // point likewise shows 300 rather than its low 8 bits. For signed points only the low 16
        // bits count: 65534 shows as -2, and 65535 becomes -1 before the time scale is applied.
        QTest::newRow("word") << int(sWord) << 1.0 << 70000 << "70000";
        QTest::newRow("time") << int(sWord) << TimeScale << 30 << "1.97";
        QTest::newRow("signed") << int(SignsWord) << 1.0 << 65534 << "-2";
        QTest::newRow("signed time") << int(SignsWord) << TimeScale << 65535 << "-0.06";
        QTest::newRow("byte") << int(sByte) << 1.0 << 300 << "300";
    }
    void shownText()
    {
        QFETCH(int, type);
        QFETCH(double, scale);
        QFETCH(int, raw);
        QFETCH(QString, shown);
        QCOMPARE(ShownText(IOType(type), scale, raw), shown);
    }
};

// No application object is created, so the event loop never runs while these frame checks execute.
QTEST_APPLESS_MAIN(TestFrames)
#include "tst_frames.moc"
