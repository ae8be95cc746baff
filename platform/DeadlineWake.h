#pragma once

#include <QDeadlineTimer>

#include <cstdint>

// Wakes the thread's event loop at a deadline from a thread of its own, so
// that a wait in the event loop ends on time even where a timer event comes
// late or not at all. While it lives, the first wait after the deadline
// returns; a thread without an event loop is left alone.
class TDeadlineWake
{
public:
    explicit TDeadlineWake(const QDeadlineTimer &deadline);
    ~TDeadlineWake();
    TDeadlineWake(const TDeadlineWake &) = delete;
    TDeadlineWake &operator=(const TDeadlineWake &) = delete;

private:
    std::uint64_t id_ = 0;
};
