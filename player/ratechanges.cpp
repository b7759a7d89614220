#include "player/ratechanges.h"

#include <algorithm>

#include "player/pcmformat.h"

namespace {

// Enough for any catch-up: a copy is heard within a few changes of its own.
constexpr qsizetype kMostChanges = 16;

} // namespace

void RateChanges::record(double atMs, double rate)
{
    while (!changes.isEmpty() && changes.last().atMs >= atMs)
        changes.removeLast();
    changes.append({ atMs, rate });
    if (changes.size() > kMostChanges)
        changes.removeFirst();
}

double RateChanges::owedFrames(
    double fromMs, double toMs, double heardRate, std::optional<Change> expected) const
{
    // Before the first change known, the copy was right.
    QList<Change> all = changes;
    if (expected && (all.isEmpty() || expected->atMs > all.last().atMs))
        all.append(*expected);
    double owed = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const double start = std::max(fromMs, all[i].atMs);
        const double end = std::min(toMs, i + 1 < all.size() ? all[i + 1].atMs : toMs);
        if (end > start)
            owed += (end - start) / 1000.0 * PcmFormat::kRate * (all[i].rate - heardRate);
    }
    return owed;
}
