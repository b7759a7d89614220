#include "player/trackhistory.h"

namespace {

// A session of hours stays within a small, fixed amount of memory.
constexpr qsizetype kMaxHistory = 999;

} // namespace

void TrackHistory::appendCapped(QList<TrackInfo> &list, const TrackInfo &entry)
{
    list.append(entry);
    if (list.size() > kMaxHistory)
        list.removeFirst();
}
