#pragma once

#include <QList>

#include "player/trackinfo.h"

// A row's back and forward history: the samples it played before the current one, and those a
// previous() stepped back over, which next() plays again before drawing new ones. The last entry
// of each list is the nearest to the current sample.
class TrackHistory {
public:
    const QList<TrackInfo> &past() const { return backward; }
    const QList<TrackInfo> &future() const { return forward; }
    bool hasPast() const { return !backward.isEmpty(); }
    bool hasFuture() const { return !forward.isEmpty(); }
    const TrackInfo &lastPast() const { return backward.last(); }
    const TrackInfo &nextFuture() const { return forward.last(); }

    void pushPast(const TrackInfo &entry) { appendCapped(backward, entry); }
    void pushFuture(const TrackInfo &entry) { appendCapped(forward, entry); }
    void dropLastPast() { backward.removeLast(); }
    TrackInfo takeFuture() { return forward.takeLast(); }

private:
    static void appendCapped(QList<TrackInfo> &list, const TrackInfo &entry);

    QList<TrackInfo> backward;
    QList<TrackInfo> forward;
};
