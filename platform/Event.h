#pragma once

#include <QtCore/qnamespace.h>

#include <functional>

// An event slot: holds one bound handler (receiver and method) or nothing.
// Copies are independent, so a handler copied out of one holder stays bound
// when the holder is given another one later.
template <class... Args>
class TEvent
{
public:
    TEvent() = default;

    template <class Receiver, class Base>
    TEvent(Receiver *receiver, void (Base::*method)(Args...))
        : handler_([receiver, method](Args... args) { (receiver->*method)(args...); }), receiver_(receiver)
    {
    }

    explicit operator bool() const { return static_cast<bool>(handler_); }
    const void *Receiver() const { return receiver_; }

    // Raising an empty event does nothing.
    void operator()(Args... args) const
    {
        if (handler_)
            handler_(args...);
    }

private:
    std::function<void(Args...)> handler_;
    const void *receiver_ = nullptr;
};

// Which mouse button, and which keys were held, for the handlers of
// clicks and keys (a point's LED, its box).
enum TMouseButton { mbLeft, mbRight, mbMiddle };
using TShiftState = Qt::KeyboardModifiers;
