#include "player/keptsamples.h"

#include <QDir>

#include "player/decodedsample.h"

namespace {

// The current sample, a queued one, a pending jump, copies of them at other rates, and the ones
// an unheard event still names.
constexpr qsizetype kKeptSamples = 12;

} // namespace

void KeptSamples::keep(const Sample &sample, quint64 token)
{
    if (!sample)
        return;
    kept.append({ token, sample });
    if (kept.size() > kKeptSamples)
        kept.removeFirst();
}

KeptSamples::Sample KeptSamples::byToken(quint64 token) const
{
    for (auto it = kept.crbegin(); it != kept.crend(); ++it)
        if (it->first == token)
            return it->second;
    return nullptr;
}

KeptSamples::Sample KeptSamples::byAddress(const DecodedSample *sample) const
{
    for (auto it = kept.crbegin(); it != kept.crend(); ++it)
        if (it->second.get() == sample)
            return it->second;
    return nullptr;
}

KeptSamples::Sample KeptSamples::byFile(const QString &file) const
{
    const QString wanted = QDir::toNativeSeparators(file);
    for (auto it = kept.crbegin(); it != kept.crend(); ++it)
        if (QDir::toNativeSeparators(it->second->file) == wanted)
            return it->second;
    return nullptr;
}
