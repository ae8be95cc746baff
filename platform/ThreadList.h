#pragma once

#include <QList>
#include <mutex>

// A list of references guarded by a recursive lock. The list does not own
// its items.
template <class T>
class TThreadList
{
public:
    QList<T *> &LockList()
    {
        mutex_.lock();
        return items_;
    }
    void UnlockList() { mutex_.unlock(); }

    // Adding an item that is already there leaves the list as it is.
    void Add(T *item)
    {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        if (!items_.contains(item))
            items_.append(item);
    }
    void Remove(T *item)
    {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        items_.removeAll(item);
    }
    void Clear()
    {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        items_.clear();
    }

    // Holds the lock for a scope, however the scope is left.
    class Locked
    {
    public:
        explicit Locked(TThreadList &list) : list_(list), items_(list.LockList()) {}
        ~Locked() { list_.UnlockList(); }
        Locked(const Locked &) = delete;
        Locked &operator=(const Locked &) = delete;
        QList<T *> &operator*() const { return items_; }
        QList<T *> *operator->() const { return &items_; }

    private:
        TThreadList &list_;
        QList<T *> &items_;
    };

private:
    std::recursive_mutex mutex_;
    QList<T *> items_;
};
