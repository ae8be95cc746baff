#include "DeadlineWake.h"

#include <QAbstractEventDispatcher>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds Again(5);

// One thread for the whole program. It sleeps until the earliest deadline;
// a deadline after that one (the usual case: each reply's second starts
// after the last) does not wake it early, so a wait costs it nothing more
// than a lock.
class Waker
{
public:
    static Waker &Instance()
    {
        // Never destroyed: its thread may still sleep when the program ends.
        static Waker *const waker = new Waker;
        return *waker;
    }

    std::uint64_t Add(Clock::time_point at, QAbstractEventDispatcher *dispatcher)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const std::uint64_t id = ++lastId_;
        entries_.emplace(id, Entry{at, dispatcher});
        if (at < sleepingUntil_)
            wake_.notify_one();
        return id;
    }

    void Remove(std::uint64_t id)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        entries_.erase(id);
    }

private:
    struct Entry
    {
        Clock::time_point at;
        QAbstractEventDispatcher *dispatcher;
    };

    Waker()
    {
        std::thread([this] { Run(); }).detach();
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            const Clock::time_point now = Clock::now();
            sleepingUntil_ = Clock::time_point::max();
            for (auto &[id, entry] : entries_) {
                if (entry.at <= now) {
                    // Under the lock: the owner cannot go away meanwhile.
                    entry.dispatcher->wakeUp();
                    // Again until the owner is gone: its clock may see the
                    // deadline a moment later than this one does.
                    entry.at = now + Again;
                }
                sleepingUntil_ = std::min(sleepingUntil_, entry.at);
            }
            if (sleepingUntil_ == Clock::time_point::max())
                wake_.wait(lock);
            else
                wake_.wait_until(lock, sleepingUntil_);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t lastId_ = 0;
    Clock::time_point sleepingUntil_ = Clock::time_point::max();
};

} // namespace

TDeadlineWake::TDeadlineWake(const QDeadlineTimer &deadline)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || deadline.isForever())
        return;
    const Clock::time_point at = Clock::now() + std::chrono::nanoseconds(deadline.remainingTimeNSecs());
    id_ = Waker::Instance().Add(at, dispatcher);
}

TDeadlineWake::~TDeadlineWake()
{
    if (id_ != 0)
        Waker::Instance().Remove(id_);
}
