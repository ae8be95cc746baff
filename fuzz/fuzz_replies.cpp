// Bytes from the serial line (noise, cut-off replies, another device on the
// port), as a transfer pass takes them: gathered into replies by the reply
// assembly, each complete reply decoded by UnpackMsg into the full point
// table, with what its value boxes and alarm LEDs would show.
//
// What must hold for every stream:
// - the assembly gives exactly what followed the last space before the
//   carriage return;
// - a reply either updates the points of its code as the decoding rule says,
//   or fails with the one documented conversion error and changes nothing;
// - a point shows a value in its range that reads back to the value held;
// - a point the reply does not name is left exactly as it was;
// - nothing raises a change event or queues a write.

#include "Conversions.h"
#include "Exceptions.h"
#include "FuzzCheck.h"
#include "Frames.h"
#include "PointSet.h"
#include "SmIOList.h"
#include "Win1252.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace {

// What each box and LED would show: the points' and bits' last word.
std::map<const TSmIO *, QString> boxes;
std::map<const TSmBit *, bool> leds;
int changes = 0;

struct ChangeCounter
{
    void Changed(QObject *) { ++changes; }
} counter;

struct PointState
{
    qint32 value;
    QString shown;
    QString textValue;
    bool hasValue;
    bool updateRequest;
    bool writeRequest;
    QByteArray writeMsg;
    QList<int> bits;
    QList<bool> leds;

    bool operator==(const PointState &o) const
    {
        return value == o.value && shown == o.shown && textValue == o.textValue && hasValue == o.hasValue
               && updateRequest == o.updateRequest && writeRequest == o.writeRequest && writeMsg == o.writeMsg
               && bits == o.bits && leds == o.leds;
    }
};

PointState stateOf(TSmIO &point)
{
    const auto box = boxes.find(&point);
    PointState s{point.Value(), box != boxes.end() ? box->second : QString(), point.TextValue,
                 point.HasValue(), point.UpdateRequest, point.WriteRequest, point.WriteMsg, {}, {}};
    if (point.Bits) {
        TThreadList<TSmBit>::Locked bits(*point.Bits);
        for (TSmBit *bit : *bits) {
            s.bits << bit->Value();
            s.leds << leds[bit];
        }
    }
    return s;
}

// The decoding rule written out on its own: the up to four characters after
// the code, up to a NUL, must be one or more hexadecimal digits.
bool expectedNumber(const QByteArray &reply, qint32 &value)
{
    QByteArray window = reply.mid(1, 4);
    const qsizetype nul = window.indexOf('\0');
    if (nul >= 0)
        window.truncate(nul);
    if (window.isEmpty())
        return false;
    qint32 n = 0;
    for (const char c : window) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        n = n * 16 + digit;
    }
    value = n;
    return true;
}

bool isNumeric(IOType type)
{
    return type == sByte || type == sWord || type == SignsWord;
}

// The box of a numeric point holding raw: a number in the point's range that
// reads back (divided by the scale, truncated) to raw itself.
void checkShown(const TSmIO &point, qint32 raw)
{
    const auto box = boxes.find(&point);
    if (box == boxes.end())
        return;
    const QString shown = box->second;
    long double number = 0;
    FUZZ_CHECK(TryStrToFloat(shown, number), QStringLiteral("%1 shows \"%2\"").arg(point.Title, shown));
    const long double top = point.Scale == 1.0 ? 65535.0L : std::ceil(65535.0L * point.Scale * 100.0L) / 100.0L;
    FUZZ_CHECK(number >= 0 && number <= top + 1e-9L, QStringLiteral("%1 shows %2").arg(point.Title, shown));
    const long double back = std::trunc(number / static_cast<long double>(point.Scale));
    FUZZ_CHECK(back == raw, QStringLiteral("%1 shows %2 for %3").arg(point.Title, shown).arg(raw));
}

void decode(TSmIOList &list, const QList<TSmIO *> &points, const QByteArray &reply)
{
    QList<PointState> before;
    for (TSmIO *point : points)
        before << stateOf(*point);

    const char code = reply.isEmpty() ? 0 : reply.at(0);
    TSmIO *named = nullptr;
    for (TSmIO *point : points)
        if (!reply.isEmpty() && point->MsgCode == code)
            named = point;

    qint32 expected = 0;
    const bool numberOk = expectedNumber(reply, expected);
    const bool mustFail = named && isNumeric(named->Type) && !numberOk;

    bool failed = false;
    try {
        list.UnpackMsg(reply);
    } catch (const EConvertError &error) {
        failed = true;
        const QString message =
            QStringLiteral("'0x") + FromWin1252(reply.mid(1, 4)) + QStringLiteral("' is not a valid integer value");
        FUZZ_CHECK(error.Message() == message, Escaped(error.Message()));
    } catch (const std::exception &error) {
        FUZZ_CHECK(false, QStringLiteral("unexpected exception: %1").arg(QString::fromUtf8(error.what())));
    }
    FUZZ_CHECK(failed == mustFail, QStringLiteral("reply \"%1\"").arg(Escaped(reply)));
    FUZZ_CHECK(changes == 0, QStringLiteral("a reply raised a change event"));

    for (int i = 0; i < points.size(); ++i) {
        TSmIO &point = *points.at(i);
        if (&point != named || failed) {
            FUZZ_CHECK(stateOf(point) == before.at(i),
                       QStringLiteral("%1 changed by reply \"%2\"").arg(point.Title, Escaped(reply)));
            continue;
        }
        FUZZ_CHECK(!point.WriteRequest && point.WriteMsg.isEmpty(), point.Title);
        FUZZ_CHECK(point.UpdateRequest == before.at(i).updateRequest, point.Title);
        switch (point.Type) {
        case sByte:
        case sWord:
        case SignsWord:
            FUZZ_CHECK(point.Value() == expected && point.HasValue(),
                       QStringLiteral("%1 = %2 from \"%3\"").arg(point.Title).arg(point.Value()).arg(Escaped(reply)));
            FUZZ_CHECK(point.Value() >= 0 && point.Value() <= 0xFFFF, point.Title);
            checkShown(point, expected);
            if (point.Bits) {
                TThreadList<TSmBit>::Locked bits(*point.Bits);
                for (TSmBit *bit : *bits) {
                    const int on = (expected >> bit->Bit) & 1;
                    FUZZ_CHECK(bit->Value() == on, QStringLiteral("bit %1").arg(bit->Bit));
                    FUZZ_CHECK(leds[bit] == bool(on),
                               QStringLiteral("LED of bit %1").arg(bit->Bit));
                }
            }
            break;
        case sString:
            FUZZ_CHECK(point.TextValue == FromWin1252(reply.mid(1)), point.Title);
            FUZZ_CHECK(point.Value() == 0 && point.HasValue(), point.Title);
            FUZZ_CHECK(boxes[&point] == point.TextValue, point.Title);
            break;
        case sBit:
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz_replies";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    // The boxes show times as a Swedish user sees them.
    QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Fresh points for every stream; the boxes and LEDs back at their start.
    changes = 0;
    boxes.clear();
    leds.clear();

    auto owner = std::make_unique<QObject>();
    auto *list = new TSmIOList(owner.get());
    list->OnIOChange = TIOChangeEvent(&counter, &ChangeCounter::Changed);
    const TPointSet set = CreatePoints(owner.get(), *list);
    for (TSmIO *point : set.Points) {
        // The mask shows in LEDs, every other point in a box.
        if (point->Title == LarmMaskTitle())
            continue;
        boxes[point] = QStringLiteral("***");
        QObject::connect(point, &TSmIO::Displayed, [point](const QString &text) { boxes[point] = text; });
    }
    for (TSmBit *bit : set.LarmBits) {
        leds[bit] = false;
        QObject::connect(bit, &TSmBit::Shown, [bit](bool on) { leds[bit] = on; });
    }

    TReplyAssembler assembler;
    QByteArray model;
    for (size_t i = 0; i < size; ++i) {
        const char byte = char(data[i]);
        const bool complete = assembler.Put(byte);
        FUZZ_CHECK(complete == (byte == FrameEnd));
        if (byte == FrameStart)
            model.clear();
        else if (byte != FrameEnd)
            model += byte;
        if (!complete) {
            FUZZ_CHECK(assembler.Text() == model);
            continue;
        }
        FUZZ_CHECK(assembler.Text() == model, Escaped(assembler.Text()));
        FUZZ_CHECK(!model.contains(FrameStart) && !model.contains(FrameEnd));
        decode(*list, set.Points, assembler.Text());
        // The next frame's reply starts afresh, as the pass starts each.
        assembler = TReplyAssembler();
        model.clear();
    }
    return 0;
}
