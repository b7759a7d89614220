#pragma once

#include <optional>

#include <QList>

// The rates a row was set to lately, each with the deck time (ms of the timeline) heard when it
// was set: a copy that is heard late is placed where the sample would be had each change been
// heard at once. Counted on the timeline, not the wall clock, so that a guess of the heard clock
// corrected later, or a pause of the transport, moves nothing.
class RateChanges {
public:
    struct Change {
        double atMs = 0.0; // deck time
        double rate = 1.0;
    };

    // A change at atMs takes the place of any recorded at or after it.
    void record(double atMs, double rate);
    // The sample's frames the wanted rates would have played between the two deck times, less
    // those a copy at heardRate plays. A change not made yet (the controller is about to) counts
    // from its moment when it comes after the last one recorded.
    double owedFrames(
        double fromMs, double toMs, double heardRate, std::optional<Change> expected = {}) const;

private:
    QList<Change> changes;
};
