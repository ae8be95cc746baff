#pragma once

// What every fuzz target shares: a check that stops the run with a readable
// report, so that a broken property counts as a finding just like a crash.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void FuzzFail(const char *condition, const char *file, int line, const QString &detail)
{
    std::fprintf(stderr, "\n*** Property broken: %s\n    at %s:%d\n", condition, file, line);
    if (!detail.isEmpty())
        std::fprintf(stderr, "    %s\n", detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

// FUZZ_CHECK(condition) or FUZZ_CHECK(condition, detail): detail is a QString
// built only when the condition fails.
#define FUZZ_CHECK(condition, ...)                                                                                     \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            FuzzFail(#condition, __FILE__, __LINE__, QString(__VA_ARGS__));                                            \
    } while (false)

// Bytes as a C-escaped text, for reports.
inline QString Escaped(const QByteArray &bytes)
{
    QString out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && u != '\\')
            out += QChar(u);
        else
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QChar(u'0'));
    }
    return out;
}

inline QString Escaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'\\')
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    }
    return out;
}
