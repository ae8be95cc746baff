#include "KeySuggestion.h"

#include "ParameterKeys.h"

#include <algorithm>
#include <array>

namespace {

// Longer texts are never near a key.
constexpr qsizetype MaxCompared = 31;

// Optimal string alignment distance: edits, with a swap of two neighbours
// counted as one slip. Both texts are at most MaxCompared long.
qsizetype editDistance(const QString &a, const QString &b)
{
    const qsizetype n = a.size(), m = b.size();
    std::array<std::array<qsizetype, MaxCompared + 1>, MaxCompared + 1> d{};
    for (qsizetype i = 0; i <= n; ++i)
        d[size_t(i)][0] = i;
    for (qsizetype j = 0; j <= m; ++j)
        d[0][size_t(j)] = j;
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const auto x = size_t(i), y = size_t(j);
            const qsizetype cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            d[x][y] = std::min({d[x - 1][y] + 1, d[x][y - 1] + 1, d[x - 1][y - 1] + cost});
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                d[x][y] = std::min(d[x][y], d[x - 2][y - 2] + 1);
        }
    }
    return d[size_t(n)][size_t(m)];
}

} // namespace

QString NearestParameterKey(const QString &unknown)
{
    const QString folded = unknown.trimmed().toCaseFolded();
    if (folded.isEmpty() || folded.size() > MaxCompared)
        return QString();
    // A hand-written file may name a value as the window labels it
    // ("Önskad Temp"), or by its point's title ("EETempSet").
    const auto bare = [](QString text) { return text.remove(u' ').toCaseFolded(); };
    for (const TParameterKey &key : ParameterKeys())
        if (key.PointTitle.toString().toCaseFolded() == folded || bare(KeyLabel(key)) == bare(folded))
            return key.Key.toString();
    // A short key is near too many others to allow more than one slip.
    const qsizetype allowed = folded.size() <= 5 ? 1 : 2;
    QString nearest;
    qsizetype best = allowed + 1;
    bool tied = false;
    for (const TParameterKey &key : ParameterKeys()) {
        const QString candidate = key.Key.toString().toCaseFolded();
        // The lengths alone put it out of reach (and a long line costs nothing).
        if (qAbs(candidate.size() - folded.size()) > allowed)
            continue;
        const qsizetype distance = editDistance(folded, candidate);
        if (distance < best) {
            best = distance;
            nearest = key.Key.toString();
            tied = false;
        } else if (distance == best) {
            tied = true;
        }
    }
    return tied ? QString() : nearest;
}
