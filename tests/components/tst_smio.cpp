/*
 * Exercises TSmIO points, their TSmBit bits and the TSmIOList that holds them through Qt Test. It
 * checks how a raw value is stored, scaled and shown, when a change event reaches the list's
 * handler, how bits mirror a byte point, how edited text is converted back, and how controller
 * replies are decoded and kept apart from pending changes. The helper structs watch a point only
 * from outside, through its Displayed and Shown signals and the list's OnIOChange. Each test sets
 * OnIOChange before AddIO, because the list copies the handler into the point when the point is
 * added.
 */
#include "Exceptions.h"
#include "SmIOList.h"

#include <QLocale>
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Counts the change events a point raises.
struct ChangeCounter : QObject
{
    // Number of OnIOChange calls so far, compared against the expected event count of each case.
    int count = 0;
    // Sender of the latest call, so a test can check that the event names the point that changed.
    QObject *lastSender = nullptr;
    // Bound through TIOChangeEvent as the list's OnIOChange handler.
    void Changed(QObject *sender)
    {
        ++count;
        lastSender = sender;
    }
};

// What a box showing a point would show: the point's last Displayed text.
struct Box
{
    // Starts as the placeholder and changes only when the point emits Displayed, so an unchanged
    // "***" proves nothing was shown.
    QString text;
    explicit Box(TSmIO &point, const QString &start = QStringLiteral("***")) : text(start)
    {
        // The lambda captures this, so a Box must not outlive the point or be moved after
        // construction.
        QObject::connect(&point, &TSmIO::Displayed, [this](const QString &shown) { text = shown; });
    }
};

// What an LED showing a bit would show.
struct Lamp
{
    // Follows the bit's Shown signal; false until the bit first shows a state.
    bool on = false;
    explicit Lamp(TSmBit &bit)
    {
        QObject::connect(&bit, &TSmBit::Shown, [this](bool lit) { on = lit; });
    }
};

} // namespace

// Each private slot is one test. The slots that end in _data supply rows that the slot of the same
// name runs once per row.
class TestSmIO : public QObject
{
    Q_OBJECT

private slots:
    // display and editExit set a Swedish default locale. This restores C after every test, so
    // decimal commas do not leak into later tests.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // The full constructor gives Scale 1 and UpdateRequest set. The bare one leaves Scale 0 and
    // Type sBit.
    void constructors()
    {
        QObject owner;
        auto *full = new TSmIO(&owner, QStringLiteral("T1"), 'M', sWord, In);
        Box edit(*full);
        QCOMPARE(full->Scale, 1.0);
        QVERIFY(full->UpdateRequest);
        QVERIFY(!full->WriteRequest);
        QVERIFY(!full->AutoScan);
        QCOMPARE(full->Value(), 0);
        // Construction emits no Displayed, so the box keeps its placeholder.
        QCOMPARE(edit.text, QStringLiteral("***"));

        auto *bare = new TSmIO(&owner);
        QCOMPARE(bare->Scale, 0.0);
        QVERIFY(!bare->UpdateRequest);
        QCOMPARE(bare->Type, sBit);

        // Giving a bit a number makes it ReadOnly, while a bit built with only an owner is not.
        TSmBit fullBit(nullptr, QString(), 3);
        QVERIFY(fullBit.ReadOnly);
        TSmBit bareBit(nullptr);
        QVERIFY(!bareBit.ReadOnly);
    }

    // The display rule and ScaleValue with the worked examples, in both locales.
    void display_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("shown");
        const QString sv = QStringLiteral("sv_SE");
        const QString c = QStringLiteral("C");
        // With this scale, raw 30 gives 1.96608, which is shown rounded up as 1.97. Raw 15625
        // gives exactly 1024.
        const double t = 0.065536;
        QTest::newRow("word unscaled") << c << int(sWord) << 1.0 << 30 << "30";
        QTest::newRow("time 30 C") << c << int(sWord) << t << 30 << "1.97";
        QTest::newRow("time 30 sv") << sv << int(sWord) << t << 30 << "1,97";
        QTest::newRow("time 1") << sv << int(sWord) << t << 1 << "0,07";
        QTest::newRow("time 0") << sv << int(sWord) << t << 0 << "0";
        QTest::newRow("time 15625 exact") << c << int(sWord) << t << 15625 << "1024";
        // SignsWord reads the 16 bits as two's complement, so 0x8000 is -32768. Scaled, -32768 ×
        // 0.065536 = -2147.483648, and rounding up gives -2147.48.
        QTest::newRow("signed 0x8000 unscaled") << c << int(SignsWord) << 1.0 << 0x8000 << "-32768";
        QTest::newRow("signed 0x8000 scaled C") << c << int(SignsWord) << t << 0x8000 << "-2147.48";
        QTest::newRow("signed 0x8000 scaled sv") << sv << int(SignsWord) << t << 0x8000 << "-2147,48";
        // 37411 - 65536 = -28125, and -28125 × 0.065536 is exactly -1843.2. The case checks that
        // no binary rounding error pushes it up to -1843.19.
        QTest::newRow("signed 37411 extended precision") << sv << int(SignsWord) << t << 37411 << "-1843,2";
        // 65535 is -1, and -0.065536 rounded up to hundredths is -0.06.
        QTest::newRow("signed 65535") << c << int(SignsWord) << t << 65535 << "-0.06";
        QTest::newRow("byte") << c << int(sByte) << 1.0 << 300 << "300";
    }
    void display()
    {
        QFETCH(QString, locale);
        QFETCH(int, type);
        QFETCH(double, scale);
        QFETCH(int, raw);
        QFETCH(QString, shown);
        QLocale::setDefault(QLocale(locale));
        TSmIO point(nullptr, QStringLiteral("P"), 'M', IOType(type), In);
        Box edit(point);
        point.Scale = scale;
        // UpdateWithNoEvent still emits Displayed, which is how the box gets its text without any
        // list involved.
        point.UpdateWithNoEvent(raw);
        QCOMPARE(edit.text, shown);
        QCOMPARE(point.Value(), raw);
    }

    // ScaleValue rounds up to hundredths: 30 gives 1.97, -1 gives -0.06, and exact products stay
    // exact. The expected values are built in long double as multiples of 0.01L, to match its
    // result bit for bit.
    void scaleValueRoundsUp()
    {
        TSmIO point(nullptr, QStringLiteral("P"), 'M', sWord, In);
        point.Scale = 0.065536;
        QCOMPARE(double(point.ScaleValue(30)), double(197 * 0.01L));
        QCOMPARE(double(point.ScaleValue(-1)), double(-6 * 0.01L));
        QCOMPARE(double(point.ScaleValue(15625)), 1024.0);
    }

    // SetValue by type: what is stored, what is shown and when the event comes.
    void setValue_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("events");
        // SetValue masks to 16 bits, 70000 & 0xFFFF = 4464, but the box shows the number as
        // passed. The event fires only when the stored value changes.
        QTest::newRow("word masked, shown as passed") << int(sWord) << 0 << 70000 << 4464 << "70000" << 1;
        // 65541 & 0xFFFF = 5 equals the value before, so no event fires, yet the text 65541 is
        // still shown.
        QTest::newRow("word same low bits, no event") << int(sWord) << 5 << 65541 << 5 << "65541" << 0;
        QTest::newRow("word unchanged still shown") << int(sWord) << 7 << 7 << 7 << "7" << 0;
        QTest::newRow("byte cut to 16 bits not 8") << int(sByte) << 0 << 300 << 300 << "300" << 1;
        // -2 is stored as 65534 and shown signed again.
        QTest::newRow("signed shown signed") << int(SignsWord) << 0 << -2 << 65534 << "-2" << 1;
        // String and bit points emit no Displayed from SetValue, but the event still fires on
        // change.
        QTest::newRow("string shows nothing") << int(sString) << 0 << 9 << 9 << "***" << 1;
        QTest::newRow("bit shows nothing") << int(sBit) << 0 << 1 << 1 << "***" << 1;
    }
    void setValue()
    {
        QFETCH(int, type);
        QFETCH(int, before);
        QFETCH(int, value);
        QFETCH(int, stored);
        QFETCH(QString, shown);
        QFETCH(int, events);
        ChangeCounter counter;
        TSmIOList list(nullptr);
        list.OnIOChange = TIOChangeEvent(&counter, &ChangeCounter::Changed);
        TSmIO point(nullptr, QStringLiteral("P"), 'M', IOType(type), In);
        Box edit(point);
        list.AddIO(&point);
        point.UpdateWithNoEvent(before);
        // Resets the box after the earlier update, so only what SetValue shows is compared.
        edit.text = QStringLiteral("***");
        point.SetValue(value);
        QCOMPARE(point.Value(), stored);
        if (type != sString && type != sBit)
            QCOMPARE(edit.text, shown);
        else
            QCOMPARE(edit.text, QStringLiteral("***"));
        QCOMPARE(counter.count, events);
        if (events)
            QCOMPARE(counter.lastSender, &point);
    }

    // The bits of a byte point follow SetValue with events and UpdateWithNoEvent without.
    void bitsMirrored()
    {
        QObject owner;
        ChangeCounter counter;
        TSmIOList list(&owner);
        list.OnIOChange = TIOChangeEvent(&counter, &ChangeCounter::Changed);
        // Bits are children of the point here, so the owner frees the point and then its bits.
        auto *point = new TSmIO(&owner, QStringLiteral("LarmMask"), 'g', sByte, Out);
        list.AddIO(point);
        QList<TSmBit *> bits;
        std::vector<std::unique_ptr<Lamp>> leds;
        for (int n = 0; n < 8; ++n) {
            auto *bit = new TSmBit(point, QString(), n);
            leds.push_back(std::make_unique<Lamp>(*bit));
            point->AddBit(bit);
            bits << bit;
        }
        // Only the low eight bits reach the eight bits, even though 300 is stored in full.
        point->SetValue(300); // 0x12C: bits 2, 3, 5 within the low byte
        const QList<int> expected{0, 0, 1, 1, 0, 1, 0, 0};
        for (int n = 0; n < 8; ++n) {
            QCOMPARE(bits[n]->Value(), expected[n]);
            QCOMPARE(leds[n]->on, expected[n] == 1);
        }
        QCOMPARE(counter.count, 1);

        // 0x81 sets bits 0 and 7. The lamps follow without an event. A later SetValue of the same
        // value is no change, so the count stays at one.
        point->UpdateWithNoEvent(0x81);
        QVERIFY(leds[0]->on);
        QVERIFY(leds[7]->on);
        QVERIFY(!leds[2]->on);
        QCOMPARE(counter.count, 1);
        point->SetValue(0x81);
        QCOMPARE(counter.count, 1);
    }

    // The click chain: LED -> bit -> point -> one OnIOChange.
    void clickChain_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("events");
        // Left sets bit 2 (0x04), right and middle clear it, and a click that leaves the value as
        // it was raises nothing.
        QTest::newRow("left on dark lights") << int(Out) << 0x00 << int(mbLeft) << 0x04 << 1;
        QTest::newRow("right on lit darkens") << int(Out) << 0x05 << int(mbRight) << 0x01 << 1;
        QTest::newRow("middle on lit darkens") << int(Out) << 0x04 << int(mbMiddle) << 0x00 << 1;
        QTest::newRow("left on lit no change") << int(Out) << 0x04 << int(mbLeft) << 0x04 << 0;
        // A point with direction In ignores clicks altogether.
        QTest::newRow("in point ignores clicks") << int(In) << 0x00 << int(mbLeft) << 0x00 << 0;
    }
    void clickChain()
    {
        QFETCH(int, direction);
        QFETCH(int, initial);
        QFETCH(int, button);
        QFETCH(int, after);
        QFETCH(int, events);
        ChangeCounter counter;
        TSmIOList list(nullptr);
        list.OnIOChange = TIOChangeEvent(&counter, &ChangeCounter::Changed);
        TSmIO point(nullptr, QStringLiteral("LarmMask"), 'g', sByte, IODir(direction));
        list.AddIO(&point);
        auto *bit = new TSmBit(&point, QString(), 2);
        Lamp led(*bit);
        point.AddBit(bit);
        point.UpdateWithNoEvent(initial);
        // The click goes through the bit's LED handler, which changes the owning point. The point
        // then redraws the lamp and raises the list event.
        bit->LedOnMouseDown(nullptr, TMouseButton(button), Qt::NoModifier, 1, 1);
        QCOMPARE(point.Value(), after);
        QCOMPARE(led.on, bool(after & 0x04));
        QCOMPARE(counter.count, events);
    }

    void editExit()
    {
        QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
        ChangeCounter counter;
        TSmIOList list(nullptr);
        list.OnIOChange = TIOChangeEvent(&counter, &ChangeCounter::Changed);
        TSmIO time(nullptr, QStringLiteral("T1"), 'M', sWord, In);
        Box edit(time);
        time.Scale = 0.065536;
        list.AddIO(&time);

        // The rounded-up display reads back to the same raw value.
        time.UpdateWithNoEvent(30);
        QCOMPARE(edit.text, QStringLiteral("1,97"));
        // "1,97" divided by 0.065536 is about 30.06 and is stored as 30. That equals the old
        // value, so no event fires.
        time.EditExit(edit.text);
        QCOMPARE(time.Value(), 30);
        QCOMPARE(counter.count, 0);

        // Enter reads back too.
        edit.text = QStringLiteral("10");
        // Key 13 (Enter) makes EditKeyDown convert the text the way EditExit does.
        quint16 key = 13;
        time.EditKeyDown(edit.text, key, Qt::NoModifier);
        // 10 / 0.065536 ≈ 152.59, stored as 152. The value changes, so one event fires.
        QCOMPARE(time.Value(), 152);
        QCOMPARE(counter.count, 1);

        // A negative signed value does not survive the round trip.
        TSmIO signedTime(nullptr, QStringLiteral("S"), 'X', SignsWord, In);
        Box signedEdit(signedTime);
        signedTime.Scale = 0.065536;
        list.AddIO(&signedTime);
        signedTime.UpdateWithNoEvent(65535);
        QCOMPARE(signedEdit.text, QStringLiteral("-0,06"));
        signedTime.EditExit(signedEdit.text);
        // -0.06 / 0.065536 ≈ -0.92 ends as 0. That differs from 65535, so the second event fires.
        QCOMPARE(signedTime.Value(), 0);
        QCOMPARE(counter.count, 2);
    }

    void editExitFailures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("message");
        // Unparsable text, division by zero and 0/0 each throw an Exception with its own message.
        // Value, text and event count stay as they were.
        QTest::newRow("placeholder") << "***" << 1.0 << "'***' is not a valid floating point value";
        QTest::newRow("empty") << "" << 1.0 << "'' is not a valid floating point value";
        QTest::newRow("zero scale") << "5" << 0.0 << "Floating point division by zero";
        QTest::newRow("zero by zero") << "0" << 0.0 << "Invalid floating point operation";
    }
    void editExitFailures()
    {
        QFETCH(QString, text);
        QFETCH(double, scale);
        QFETCH(QString, message);
        ChangeCounter counter;
        TSmIOList list(nullptr);
        list.OnIOChange = TIOChangeEvent(&counter, &ChangeCounter::Changed);
        TSmIO point(nullptr, QStringLiteral("P"), 'M', sWord, In);
        Box edit(point);
        list.AddIO(&point);
        point.UpdateWithNoEvent(7);
        point.Scale = scale;
        edit.text = text;
        try {
            point.EditExit(edit.text);
            QFAIL("no error");
        } catch (const Exception &error) {
            QCOMPARE(error.Message(), message);
        }
        QCOMPARE(point.Value(), 7);
        QCOMPARE(edit.text, text);
        QCOMPARE(counter.count, 0);
    }

    void stringPoint()
    {
        TSmIO version(nullptr, QStringLiteral("Version"), 'V', sString, In);
        Box edit(version);
        version.TextValue = QStringLiteral("Kalo40 v2.3");
        // For a string point, UpdateWithNoEvent shows TextValue rather than the number.
        version.UpdateWithNoEvent(0);
        QCOMPARE(edit.text, QStringLiteral("Kalo40 v2.3"));
        version.EditExit(edit.text); // never converts
        QCOMPARE(version.Value(), 0);
    }

    void listAndOwnership()
    {
        ChangeCounter first;
        ChangeCounter second;
        auto *owner = new QObject;
        TSmIOList list(nullptr);
        auto *early = new TSmIO(owner, QStringLiteral("A"), 'A', sWord, In);
        // AddIO copies the list's current handler into the point. This point gets the empty one,
        // so its SetValue below counts nowhere.
        list.AddIO(early); // before any handler: keeps an empty one
        list.OnIOChange = TIOChangeEvent(&first, &ChangeCounter::Changed);
        auto *point = new TSmIO(owner, QStringLiteral("B"), 'B', sWord, In);
        list.AddIO(point);
        // Adding the same point twice keeps one entry, so the list holds early and point.
        list.AddIO(point);
        // LockList locks the list, and every read is paired with UnlockList.
        QCOMPARE(list.Items.LockList().size(), 2);
        list.Items.UnlockList();
        // The handler is copied: a later one on the list does not reach the point.
        list.OnIOChange = TIOChangeEvent(&second, &ChangeCounter::Changed);
        point->SetValue(1);
        early->SetValue(1);
        QCOMPARE(first.count, 1);
        QCOMPARE(second.count, 0);

        auto *bit = new TSmBit(point, QString(), 0);
        point->AddBit(bit);
        // A bit added twice is listed once.
        point->AddBit(bit);
        QCOMPARE(point->Bits->LockList().size(), 1);
        point->Bits->UnlockList();

        QPointer<TSmBit> watch(bit);
        // Deleting the owner deletes point, which owns bit. QPointer proves the bit went with it.
        delete owner;
        QVERIFY(watch.isNull());
    }

    // Replies decoded into every point with the reply's code.
    void unpackMsg_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("text");
        // The first character selects points with that code, and the rest is read as hex. Upper or
        // lower case digits both parse, at most four digits are used (M001E99 gives 30), and the
        // code letter is case-sensitive.
        QTest::newRow("word") << QByteArray("M001E") << 30 << -1 << "";
        QTest::newRow("short lower case") << QByteArray("M1e") << 30 << -1 << "";
        QTest::newRow("lower case digits") << QByteArray("M00ff") << 255 << -1 << "";
        QTest::newRow("extra characters ignored") << QByteArray("M001E99") << 30 << -1 << "";
        // A byte point takes the two-digit reply g3F as 63.
        QTest::newRow("byte") << QByteArray("g3F") << -1 << 63 << "";
        // For a string point, the text after the code replaces TextValue and the value becomes 0.
        // An empty text clears it.
        QTest::newRow("version") << QByteArray("VKalo40 v2.3") << -1 << -1 << "Kalo40 v2.3";
        QTest::newRow("version empty") << QByteArray("V") << -1 << -1 << "";
        QTest::newRow("unknown code") << QByteArray("Z0001") << -1 << -1 << "";
        QTest::newRow("empty") << QByteArray() << -1 << -1 << "";
        QTest::newRow("case matters") << QByteArray("m0001") << -1 << -1 << "";
    }
    void unpackMsg()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, word);
        QFETCH(int, byte);
        QFETCH(QString, text);
        TSmIOList list(nullptr);
        TSmIO t1(nullptr, QStringLiteral("T1"), 'M', sWord, In);
        TSmIO mask(nullptr, QStringLiteral("LarmMask"), 'g', sByte, Out);
        TSmIO version(nullptr, QStringLiteral("Version"), 'V', sString, In);
        // A bit point is never updated by a reply, even one carrying its own code Z.
        TSmIO bit(nullptr, QStringLiteral("B"), 'Z', sBit, In);
        for (TSmIO *p : {&t1, &mask, &version, &bit}) {
            list.AddIO(p);
            // -1 marks "untouched" for each point, so every point a reply skips keeps it.
            p->UpdateWithNoEvent(-1);
        }
        version.TextValue = QStringLiteral("old");
        list.UnpackMsg(reply);
        QCOMPARE(t1.Value(), word);
        QCOMPARE(mask.Value(), byte);
        QCOMPARE(bit.Value(), -1);
        if (reply.startsWith('V')) {
            QCOMPARE(version.TextValue, text);
            QCOMPARE(version.Value(), 0);
        }
    }

    // What the controller confirmed is kept apart from a change waiting to
    // be sent: a reply the change did not ask for records the controller's
    // value but leaves the change on show; setting the point back to the
    // controller's value is no change at all.
    void confirmedValue()
    {
        TSmIOList list(nullptr);
        TSmIO mask(nullptr, QStringLiteral("LarmMask"), 'g', sByte, Out);
        list.AddIO(&mask);
        QVERIFY(!mask.ControllerKnown());
        // The first reply sets ControllerValue and makes the point known and from the controller.
        list.UnpackMsg("g003F");
        QVERIFY(mask.ControllerKnown() && mask.FromController());
        QCOMPARE(mask.ControllerValue(), 0x3F);

        // SetValueFrom records where the change came from, and the point is no longer from the
        // controller.
        mask.SetValueFrom(0x3E, QStringLiteral("lysdiod"));
        QVERIFY(!mask.FromController());
        QCOMPARE(mask.ChangeSource(), QStringLiteral("lysdiod"));
        mask.WriteRequest = true;
        QVERIFY(mask.ChangePending());

        // While WriteRequest is set, a reply updates ControllerValue but leaves the pending value
        // 0x3E on show.
        list.UnpackMsg("g0037");
        QCOMPARE(mask.Value(), 0x3E);
        QCOMPARE(mask.ControllerValue(), 0x37);
        QVERIFY(mask.ChangePending());

        // Setting the point to the controller's value ends the pending change.
        mask.SetValue(0x37);
        QVERIFY(mask.FromController());
        QVERIFY(!mask.ChangePending());
        // The same value again keeps the source of the change that is there.
        mask.SetValueFrom(0x37, QStringLiteral("fil.Txt"));
        QCOMPARE(mask.ChangeSource(), QStringLiteral("lysdiod"));

        mask.WriteRequest = false;
        // With no write requested, a reply simply replaces the value.
        list.UnpackMsg("g0001");
        QCOMPARE(mask.Value(), 1);
        QVERIFY(mask.FromController());
    }

    // A reading that finds the waiting value confirms it; after a write the
    // controller did not confirm, its old value is no longer known to be
    // its own, so setting the point back to it is a change like any other.
    void confirmationEdges()
    {
        TSmIOList list(nullptr);
        TSmIO mask(nullptr, QStringLiteral("LarmMask"), 'g', sByte, Out);
        list.AddIO(&mask);
        list.UnpackMsg("g003F");
        mask.SetValue(0x3E);
        // As a write answered without its value leaves it.
        mask.ForgetControllerValue();
        mask.SetValue(0x3F);
        QCOMPARE(mask.ControllerValue(), 0x3F);
        QVERIFY(!mask.FromController());

        list.UnpackMsg("g003F");
        mask.SetValue(0x3E);
        mask.WriteRequest = true;
        // A reply equal to the pending value confirms it and clears the pending state.
        list.UnpackMsg("g003E");
        QVERIFY(mask.FromController());
        QVERIFY(!mask.ChangePending());
    }

    void unpackMsgErrors_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        // The reply digits are prefixed with 0x before conversion, so the message shows "0x" plus
        // the text. An empty, non-hex or signed text throws EConvertError.
        QTest::newRow("code alone") << QByteArray("M") << "'0x' is not a valid integer value";
        QTest::newRow("not hex") << QByteArray("M00G1") << "'0x00G1' is not a valid integer value";
        QTest::newRow("sign") << QByteArray("M-1") << "'0x-1' is not a valid integer value";
    }
    void unpackMsgErrors()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        TSmIOList list(nullptr);
        TSmIO t1(nullptr, QStringLiteral("T1"), 'M', sWord, In);
        list.AddIO(&t1);
        t1.UpdateWithNoEvent(5);
        try {
            list.UnpackMsg(reply);
            QFAIL("no error");
        } catch (const EConvertError &error) {
            QCOMPARE(error.Message(), message);
        }
        // A failed decode leaves the point's value as it was.
        QCOMPARE(t1.Value(), 5);
        // The lock was released: another thread can take it.
        bool taken = false;
        // A thread other than this one would block if UnpackMsg had kept the lock after throwing,
        // so finishing and seeing one item shows it was released.
        std::thread other([&] {
            taken = list.Items.LockList().size() == 1;
            list.Items.UnlockList();
        });
        other.join();
        QVERIFY(taken);
    }
};

// Runs the tests under a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestSmIO)
#include "tst_smio.moc"
