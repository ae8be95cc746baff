#pragma once

#include "Transfer.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>

#include <deque>

struct TTrafficEntry
{
    QDateTime Time;
    TTrafficDirection Direction;
    QByteArray Bytes;
};

// Every frame of the run as it went over the line, oldest first. Holds at
// most Capacity() entries, so that a long session costs a bounded amount of
// memory: the oldest give way to new ones.
class TTrafficLog : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype DefaultCapacity = 20000;

    explicit TTrafficLog(qsizetype capacity = DefaultCapacity, QObject *parent = nullptr);

    // Fits TTransfer::OnTraffic.
    void Append(TTrafficDirection direction, const QByteArray &bytes);
    // Bytes that went over the line earlier, with the time they did.
    void Append(TTrafficDirection direction, const QByteArray &bytes, const QDateTime &time);
    void AppendNote(const QString &text);
    // A note about what began earlier (a heading above the exchanges it
    // introduces), with the time it began.
    void AppendNote(const QString &text, const QDateTime &time);

    qsizetype Count() const { return qsizetype(entries_.size()); }
    const TTrafficEntry &Entry(qsizetype index) const { return entries_.at(size_t(index)); }
    qsizetype Capacity() const { return capacity_; }
    // Entries that gave way to newer ones.
    qint64 Dropped() const { return dropped_; }
    // Whether anyone follows Appended.
    bool Watched() const;

    // One line of the log: time, direction, the bytes as text and in hex,
    // "14:32:05.123  Skickat   \" RM<CR>\"  20 52 4D 0D".
    static QString Line(const TTrafficEntry &entry);
    // The bytes as text: printable characters as they are, others as <CR>
    // or <hex>.
    static QString Printable(const QByteArray &bytes);

signals:
    // Raised for every entry appended; connect only while someone looks.
    void Appended(const TTrafficEntry &entry);

private:
    std::deque<TTrafficEntry> entries_;
    qsizetype capacity_;
    qint64 dropped_ = 0;
};
