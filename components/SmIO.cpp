#include "SmIO.h"

#include "Application.h"
#include "Conversions.h"
#include "Exceptions.h"
#include "Led.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>

// ---- TSmBit

TSmBit::TSmBit(QObject *owner) : QObject(owner) {}

TSmBit::TSmBit(QObject *owner, const QString &ioName, int bit) : QObject(owner), IOName(ioName), Bit(bit), ReadOnly(true)
{
}

TSmBit::~TSmBit()
{
    // A click on the LED must not reach a bit that is gone.
    if (LedControl && LedControl->OnMouseDown.Receiver() == this)
        LedControl->OnMouseDown = TMouseEvent();
}

bool TSmBit::store(int value)
{
    if (value == value_)
        return false;
    value_ = value;
    if (LedControl)
        LedControl->SetOn(value != 0);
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
    SetValue(button == mbLeft ? 1 : 0);
}

// ---- TSmIO

namespace {

int bitOf(qint32 value, int bit)
{
    if (bit < 0 || bit > 31)
        return 0;
    return (quint32(value) >> bit) & 1u;
}

qint32 signed16(qint32 value)
{
    return qint16(quint16(value & 0xFFFF));
}

} // namespace

TSmIO::TSmIO(QObject *owner) : QObject(owner) {}

TSmIO::TSmIO(QObject *owner, const QString &title, char msgCode, IOType type, IODir direction, QLineEdit *edit)
    : QObject(owner), Scale(1.0), MsgCode(msgCode), Direction(direction), Type(type), Title(title), UpdateRequest(true)
{
    if (edit) {
        EditControl = edit;
        edit->installEventFilter(this);
    }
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
    if (EditControl)
        EditControl->setText(text);
}

void TSmIO::show(qint32 n)
{
    if (!EditControl)
        return;
    if (Scale == 1.0)
        showText(IntToStr(n));
    else
        showText(FloatToStr(ScaleValue(n)));
}

void TSmIO::display(qint32 value, bool showTextValue)
{
    switch (Type) {
    case sByte:
    case sWord:
        show(value);
        break;
    case SignsWord:
        show(signed16(value));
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
    value_ = value & 0xFFFF;
    HasValue = true;
    // The box shows the value as given; only the stored value is cut to 16 bits.
    display(value, false);
    forEachBit([value](TSmBit *bit) { bit->SetValue(bitOf(value, bit->Bit)); });
    if (value_ != old) {
        // Changed back to what the controller holds, it is no change at all.
        FromController = ControllerKnown && value_ == ControllerValue;
        OnIOChange(this);
    }
}

void TSmIO::SetValueFrom(qint32 value, const QString &source)
{
    // In place before the change handler runs, which may want it.
    const QString before = ChangeSource;
    const qint32 old = value_;
    ChangeSource = source;
    SetValue(value);
    if (value_ == old)
        ChangeSource = before;
}

void TSmIO::NoteControllerValue(qint32 value)
{
    ControllerValue = value;
    ControllerKnown = true;
    FromController = value_ == value;
}

void TSmIO::UpdateWithNoEvent(qint32 value)
{
    value_ = value;
    HasValue = true;
    FromController = true;
    ControllerValue = value;
    ControllerKnown = true;
    display(value, true);
    forEachBit([value](TSmBit *bit) { bit->UpdateWithNoEvent(bitOf(value, bit->Bit)); });
}

void TSmIO::AddBit(TSmBit *bit)
{
    if (!Bits)
        Bits = new TThreadList<TSmBit>;
    if (bit->LedControl)
        bit->LedControl->OnMouseDown = TMouseEvent(bit, &TSmBit::LedOnMouseDown);
    bit->OnBitChange = TBitChangeEvent(this, &TSmIO::OnBitChange);
    if (Direction == Out)
        bit->ReadOnly = false;
    Bits->Add(bit);
}

void TSmIO::OnBitChange(QObject *, int bit, int value)
{
    qint32 mask = value_;
    const quint32 flag = (bit >= 0 && bit <= 31) ? (1u << bit) : 0u;
    if (value != 0)
        mask = qint32(quint32(mask) | flag);
    else
        mask = qint32(quint32(mask) & ~flag);
    if (mask != value_)
        SetValue(mask);
}

void TSmIO::EditExit(QObject *)
{
    // A box that never showed a value (the placeholder "***") has nothing to
    // read back; only a value once known can be taken from it.
    if (!EditControl || !HasValue || (Type != sByte && Type != sWord && Type != SignsWord))
        return;
    const long double number = StrToFloat(EditControl->text());
    if (Scale == 0.0) {
        if (number == 0)
            throw EInvalidOp();
        throw EZeroDivide();
    }
    const long double quotient = std::trunc(number / static_cast<long double>(Scale));
    if (!(std::fabs(quotient) < 9223372036854775808.0L))
        throw EInvalidOp();
    qint32 n = qint32(quint32(quint64(qint64(quotient))));
    if (Type == SignsWord)
        n = signed16(n);
    SetValueFrom(n, TypedSource());
}

void TSmIO::EditKeyDown(QObject *sender, quint16 &key, TShiftState)
{
    if (key == 13)
        EditExit(sender);
}

bool TSmIO::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EditControl) {
        if (event->type() == QEvent::FocusOut) {
            // Only a move to another control counts as leaving the edit,
            // not the window losing the focus (to a message box, say).
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                RunHandler([&] { EditExit(watched); });
        } else if (event->type() == QEvent::KeyPress) {
            auto *keyEvent = static_cast<QKeyEvent *>(event);
            if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter) {
                quint16 key = 13;
                RunHandler([&] { EditKeyDown(watched, key, keyEvent->modifiers()); });
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
