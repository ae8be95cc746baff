/*
 * Keeps a bounded, oldest-first record of bytes sent and received, plus the program's own notes,
 * and renders entries as log lines. Append drops the oldest entry once the log is full, counts the
 * drop, then emits Appended with the stored entry. Notes are stored as UTF-8 under the Note
 * direction.
 */
#include "TrafficLog.h"

#include <QMetaMethod>
#include <QStringBuilder>

// Capacity is clamped to at least 1, so a capacity of 0 still keeps the latest entry.
TTrafficLog::TTrafficLog(qsizetype capacity, QObject *parent) : QObject(parent), capacity_(qMax<qsizetype>(1, capacity))
{
}

void TTrafficLog::Append(TTrafficDirection direction, const QByteArray &bytes)
{
    Append(direction, bytes, QDateTime::currentDateTime());
}

void TTrafficLog::Append(TTrafficDirection direction, const QByteArray &bytes, const QDateTime &time)
{
    // Entries grow one at a time, so the equality check keeps Count from ever exceeding the
    // capacity.
    if (Count() == capacity_) {
        entries_.pop_front();
        ++dropped_;
    }
    entries_.push_back({time, direction, bytes});
    emit Appended(entries_.back());
}

void TTrafficLog::AppendNote(const QString &text)
{
    Append(TTrafficDirection::Note, text.toUtf8());
}

void TTrafficLog::AppendNote(const QString &text, const QDateTime &time)
{
    Append(TTrafficDirection::Note, text.toUtf8(), time);
}

bool TTrafficLog::Watched() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&TTrafficLog::Appended));
}

QString TTrafficLog::Printable(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size() + 4);
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        // Only CR and LF get names; every other byte outside 0x20–0x7E becomes two upper-case hex
        // digits, so 0x07 shows as <07>.
        if (code == '\r')
            text += QLatin1String("<CR>");
        else if (code == '\n')
            text += QLatin1String("<LF>");
        else if (code >= 0x20 && code < 0x7F)
            text += QLatin1Char(byte);
        else
            text += u'<' % QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper() % u'>';
    }
    return text;
}

QString TTrafficLog::Line(const TTrafficEntry &entry)
{
    // A note shows its text where other entries show direction, quoted text and hex.
    if (entry.Direction == TTrafficDirection::Note)
        return entry.Time.toString(QStringLiteral("HH:mm:ss.zzz")) % QLatin1String("  Torvix    ") %
               QString::fromUtf8(entry.Bytes);
    const QString direction =
        entry.Direction == TTrafficDirection::Sent ? QStringLiteral("Skickat ") : QStringLiteral("Mottaget");
    const QString text = u'"' % Printable(entry.Bytes) % u'"';
    // The quoted text is padded to 14 characters so short frames line up their hex; longer text is
    // not cut.
    return entry.Time.toString(QStringLiteral("HH:mm:ss.zzz")) % QLatin1String("  ") % direction %
           QLatin1String("  ") % text.leftJustified(14) % QLatin1String("  ") %
           QString::fromLatin1(entry.Bytes.toHex(' ').toUpper());
}
