#pragma once

#include "Event.h"
#include "PointTable.h"
#include "ThreadList.h"

#include <QByteArray>
#include <QObject>
#include <QString>

using TIOChangeEvent = TEvent<QObject *>;
using TBitChangeEvent = TEvent<QObject *, int, int>;

// One bit of a point's value. Whoever shows it (an LED) follows Shown, and
// passes the LED's clicks to LedOnMouseDown.
class TSmBit : public QObject
{
    Q_OBJECT
public:
    explicit TSmBit(QObject *owner);
    TSmBit(QObject *owner, const QString &ioName, int bit);
    ~TSmBit() override;

    int Value() const { return value_; }
    void SetValue(int value);
    void UpdateWithNoEvent(int value);

    void LedOnMouseDown(QObject *sender, TMouseButton button, TShiftState shift, int x, int y);

    QString IOName;
    int Bit = 0;
    TBitChangeEvent OnBitChange;
    bool ReadOnly = false;
    // Kept for form descriptions that set it; nothing reads it.
    bool Inverted = false;

signals:
    // The bit's state changed: an LED showing it lights or darkens.
    void Shown(bool on);

private:
    bool store(int value);

    int value_ = 0;
};

// One controller value: its raw 16-bit value, how it is shown and how it
// travels to the controller. Whoever shows it (a value box) follows
// Displayed, and hands the box's text back to EditExit when the user leaves
// the box or presses Enter in it.
class TSmIO : public QObject
{
    Q_OBJECT
public:
    explicit TSmIO(QObject *owner);
    TSmIO(QObject *owner, const QString &title, char msgCode, IOType type, IODir direction);
    ~TSmIO() override;

    qint32 Value() const { return value_; }
    // A change meant for the controller: shows v and raises OnIOChange when
    // the stored 16-bit value changed.
    void SetValue(qint32 value);
    // A value that came from the controller: shows it and raises nothing.
    void UpdateWithNoEvent(qint32 value);
    // The shown number of a raw value, rounded up to two decimals.
    long double ScaleValue(qint32 raw) const;

    void AddBit(TSmBit *bit);
    void OnBitChange(QObject *sender, int bit, int value);

    // Reads the text of the point's box back into the point.
    void EditExit(const QString &text);
    // Enter (key 13) reads the box back.
    void EditKeyDown(const QString &text, quint16 &key, TShiftState shift);

    double Scale = 0.0;
    char MsgCode = 0;
    IODir Direction = In;
    IOType Type = sBit;
    QString Title;
    TIOChangeEvent OnIOChange;
    bool AutoScan = false;
    bool UpdateRequest = false;
    QString TextValue;
    // The point holds a known value: one read from the controller or one
    // given for it. A value never known must not be written.
    bool HasValue() const { return hasValue_; }
    // The value held is the one the controller confirmed last.
    bool FromController() const { return fromController_; }
    // The value the controller confirmed last (a read, or a write answered
    // with that value), valid while ControllerKnown. A write that went out
    // without such an answer leaves it unknown: the controller may hold either.
    qint32 ControllerValue() const { return controllerValue_; }
    bool ControllerKnown() const { return controllerKnown_; }
    // A write went out without an answer that carried its value.
    void ForgetControllerValue();
    // A change thrown away where the controller's value was never known: no value held.
    void ForgetValue();
    // Where the change waiting to be sent came from (a file's name, typed,
    // an LED), for the record of what changed; and the value as the user
    // wrote it (a file's text, what was typed) for the raw value it became:
    // a time asked as 30 s is stored as 29,95 s, and the record says both.
    const QString &ChangeSource() const { return changeSource_; }
    const QString &ChangeAsked() const { return changeAsked_; }
    // What the user wrote for raw, where it was written for that value.
    QString AskedFor(qint32 raw) const { return raw == changeAskedRaw_ ? changeAsked_ : QString(); }
    void NoteChange(const QString &source, const QString &asked = QString(), qint32 askedRaw = 0);
    void ClearChange() { NoteChange(QString()); }
    // A change of the user's that waits to be sent: a pending write of a
    // value the controller is not known to hold.
    bool ChangePending() const { return WriteRequest && !fromController_; }
    // A value the controller gave for a point that holds a change of the
    // user's still waiting to be sent: kept as the controller's, but the
    // change stays shown and pending.
    void NoteControllerValue(qint32 value);
    // SetValue for a change from a known place; the source stays with the
    // change while it waits.
    void SetValueFrom(qint32 value, const QString &source, const QString &asked = QString());
    // The source of a value typed into the point's box.
    static QString TypedSource() { return QStringLiteral("inskrivet"); }

    QByteArray WriteMsg;
    bool WriteRequest = false;
    // Created by the first AddBit; holds the bits without owning them.
    TThreadList<TSmBit> *Bits = nullptr;

signals:
    // The text the point's box is to show.
    void Displayed(const QString &text);

private:
    void show(qint32 n);
    void showText(const QString &text);
    void display(qint32 value, bool showTextValue);
    template <class Apply>
    void forEachBit(Apply apply);

    qint32 value_ = 0;
    bool hasValue_ = false;
    bool fromController_ = false;
    qint32 controllerValue_ = 0;
    bool controllerKnown_ = false;
    QString changeSource_;
    QString changeAsked_;
    qint32 changeAskedRaw_ = 0;
};
