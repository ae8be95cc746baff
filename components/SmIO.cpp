/*
 * Holds one 16-bit controller value per point and the bits that mirror it. A value arrives either
 * from the controller (UpdateWithNoEvent, NoteControllerValue) or as a change meant for it
 * (SetValue, SetValueFrom, EditExit, a clicked bit). The point tracks whether it holds a value,
 * what the controller last confirmed and whether the two agree. Bit changes flow up into the mask
 * through OnBitChange, and the point's value flows down into its bits.
 */
#include "SmIO.h"

#include "Conversions.h"
#include "Exceptions.h"

#include <cmath>

// ---- TSmBit

TSmBit::TSmBit(QObject *owner) : QObject(owner) {}

TSmBit::TSmBit(QObject *owner, const QString &ioName, int bit) : QObject(owner), IOName(ioName), Bit(bit), ReadOnly(true)
{
}

TSmBit::~TSmBit() = default;

bool TSmBit::store(int value)
{
    // Returns whether the stored value changed; Shown fires only then, so repeating a value emits
    // nothing.
    if (value == value_)
        return false;
    value_ = value;
    emit Shown(value != 0);
    return true;
}

void TSmBit::SetValue(int value)
{
    if (store(value))
        OnBitChange(this, Bit, value);
}

void TSmBit::UpdateWithNoEvent(int value)
{
    store(value);
}

void TSmBit::LedOnMouseDown(QObject *, TMouseButton button, TShiftState, int, int)
{
    if (ReadOnly)
        return;
    // The left button sets the bit; any other button clears it.
    SetValue(button == mbLeft ? 1 : 0);
}

// ---- TSmIO

namespace {

int bitOf(qint32 value, int bit)
{
    // A bit outside 0 to 31 reads as 0 instead of shifting out of range; the shift works on the
    // unsigned value, so bitOf(-1, 31) is 1.
    if (bit < 0 || bit > 31)
        return 0;
    return (quint32(value) >> bit) & 1u;
}

qint32 signed16(qint32 value)
{
    // Sign-extends the low 16 bits: 0xFFFF gives -1, and 40000 gives -25536.
    return qint16(quint16(value & 0xFFFF));
}

} // namespace

TSmIO::TSmIO(QObject *owner) : QObject(owner) {}

// UpdateRequest starts set, so a new point is read by the first pass.
TSmIO::TSmIO(QObject *owner, const QString &title, char msgCode, IOType type, IODir direction)
    : QObject(owner), Scale(1.0), MsgCode(msgCode), Direction(direction), Type(type), Title(title), UpdateRequest(true)
{
}

TSmIO::~TSmIO()
{
    if (Bits) {
        Bits->Clear();
        delete Bits;
    }
}

long double TSmIO::ScaleValue(qint32 raw) const
{
    return ScaleRaw(raw, Scale);
}

void TSmIO::showText(const QString &text)
{
    emit Displayed(text);
}

void TSmIO::show(qint32 n)
{
    showText(ShownText(Type, Scale, n));
}

void TSmIO::display(qint32 value, bool showTextValue)
{
    switch (Type) {
    case sByte:
    case sWord:
    case SignsWord:
        show(value);
        break;
    case sString:
        if (showTextValue)
            showText(TextValue);
        break;
    case sBit:
        break;
    }
}

template <class Apply>
void TSmIO::forEachBit(Apply apply)
{
    if (Type != sByte || !Bits)
        return;
    TThreadList<TSmBit>::Locked bits(*Bits);
    for (TSmBit *bit : *bits)
        apply(bit);
}

void TSmIO::SetValue(qint32 value)
{
    const qint32 old = value_;
    // value_ is stored before the bits are updated, so their OnBitChange calls find the mask
    // unchanged and do not call back into SetValue.
    value_ = value & 0xFFFF;
    hasValue_ = true;
    // The box shows the value as given; only the stored value is cut to 16 bits.
    display(value, false);
    forEachBit([value](TSmBit *bit) { bit->SetValue(bitOf(value, bit->Bit)); });
    if (value_ != old) {
        // Changed back to what the controller holds, it is no change at all.
        fromController_ = controllerKnown_ && value_ == controllerValue_;
        OnIOChange(this);
    }
}

void TSmIO::SetValueFrom(qint32 value, const QString &source, const QString &asked)
{
    // In place before the change handler runs, which may want it.
    const QString before = changeSource_;
    const QString askedBefore = changeAsked_;
    const qint32 askedRawBefore = changeAskedRaw_;
    const qint32 old = value_;
    NoteChange(source, asked, value);
    SetValue(value);
    // A value that leaves the stored one unchanged is no change, so the earlier source and asked
    // text are put back.
    if (value_ == old)
        NoteChange(before, askedBefore, askedRawBefore);
}

void TSmIO::NoteChange(const QString &source, const QString &asked, qint32 askedRaw)
{
    changeSource_ = source;
    changeAsked_ = asked.trimmed();
    changeAskedRaw_ = askedRaw;
}

void TSmIO::ForgetControllerValue()
{
    controllerKnown_ = false;
    fromController_ = false;
}

void TSmIO::ForgetValue()
{
    hasValue_ = false;
    fromController_ = false;
}

void TSmIO::NoteControllerValue(qint32 value)
{
    controllerValue_ = value;
    controllerKnown_ = true;
    // fromController_ becomes true only when the held value matches, so a pending user change
    // stays pending.
    fromController_ = value_ == value;
}

void TSmIO::UpdateWithNoEvent(qint32 value)
{
    // Stored as given, without the 16-bit cut of SetValue, and marked both held and confirmed.
    value_ = value;
    hasValue_ = true;
    fromController_ = true;
    controllerValue_ = value;
    controllerKnown_ = true;
    display(value, true);
    forEachBit([value](TSmBit *bit) { bit->UpdateWithNoEvent(bitOf(value, bit->Bit)); });
}

void TSmIO::AddBit(TSmBit *bit)
{
    if (!Bits)
        Bits = new TThreadList<TSmBit>;
    bit->OnBitChange = TBitChangeEvent(this, &TSmIO::OnBitChange);
    // Bits start read-only; only on an Out point do clicks reach the mask.
    if (Direction == Out)
        bit->ReadOnly = false;
    Bits->Add(bit);
}

void TSmIO::OnBitChange(QObject *, int bit, int value)
{
    qint32 mask = value_;
    // Example: value_ 0x05 with bit 1 set gives 0x07. A bit outside 0 to 31 has no flag, so the
    // mask stays as it is and SetValue is not called.
    const quint32 flag = (bit >= 0 && bit <= 31) ? (1u << bit) : 0u;
    if (value != 0)
        mask = qint32(quint32(mask) | flag);
    else
        mask = qint32(quint32(mask) & ~flag);
    if (mask != value_)
        SetValue(mask);
}

void TSmIO::EditExit(const QString &text)
{
    // A box that never showed a value (the placeholder "***") has nothing to
    // read back; only a value once known can be taken from it.
    if (!hasValue_ || (Type != sByte && Type != sWord && Type != SignsWord))
        return;
    const long double number = StrToFloat(text);
    // With a zero scale the outcome of the division is raised as an exception: 0/0 as invalid,
    // anything else as division by zero.
    if (Scale == 0.0) {
        if (number == 0)
            throw EInvalidOp();
        throw EZeroDivide();
    }
    const long double quotient = std::trunc(number / static_cast<long double>(Scale));
    // The quotient must fit a 64-bit integer before the cast, and then only its low 32 bits are
    // kept. A time typed as 30 gives trunc(30 / 0.065536) = 457.
    if (!(std::fabs(quotient) < 9223372036854775808.0L))
        throw EInvalidOp();
    qint32 n = qint32(quint32(quint64(qint64(quotient))));
    if (Type == SignsWord)
        n = signed16(n);
    SetValueFrom(n, TypedSource(), text);
}

void TSmIO::EditKeyDown(const QString &text, quint16 &key, TShiftState)
{
    if (key == 13)
        EditExit(text);
}
