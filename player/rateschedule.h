#pragma once

#include <functional>

#include <QtGlobal>

#include "player/ratechanges.h"

// The rates a row is set to and is about to be set to: which rate is wanted at a moment, and
// what a copy of a sample that is heard late owes for the changes it missed. A change the tempo
// controller announces for a seam (expect()) counts from the seam, so that all rows change
// together there, however late each hears of it.
class RateSchedule {
public:
    // A change of rate the tempo controller is known to make at wall time atMs.
    struct Expected {
        double rate = 1.0;  // the rate the row's audio plays at from then on
        double atMs = -1.0; // none while negative
    };
    // Moments of a seam this close together are one: rows report their seams within a poll or
    // two of each other, and the clock's estimate of one moves by a ms or so as it learns.
    static constexpr double kSameSeamMs = 20.0;
    // The deck time (ms of the timeline) heard at a wall time.
    using Timeline = std::function<double(double wallMs)>;

    explicit RateSchedule(Timeline timelineMsAt);

    // The row is set to `rate` at wall time nowMs; false when it was at that rate already.
    bool set(double rate, double nowMs);
    // The controller will set `rate` at wall time atMs; false when that was known already.
    bool expect(double rate, double atMs);
    const Expected &expected() const { return m_expected; }
    void forgetExpected() { m_expected = {}; }
    // Done once the controller has set what was expected (the row is at rateNow), or given up
    // when it never does: the row then changes as it would have without the warning.
    void dropPassedExpectation(double nowMs, double rateNow);
    // The rate wanted at a wall time: the one expected from its moment on, else rateNow.
    double wantedAt(double wallMs, double rateNow) const;
    // The sample's frames a copy at heardRate, heard since deck time sinceMs, owes at deck time
    // toMs; a copy heard very late is not moved to make up for all of it.
    double owedSince(double sinceMs, double toMs, double heardRate) const;
    // The sample's own frame at stream frame atFrame, for a copy at heardRate that plays its
    // frame `position` there and has been heard since stream frame copySince, caught up on what
    // it owes.
    double caughtUpSourceFrame(qint64 position, double heardRate, qint64 copySince, qint64 atFrame) const;

private:
    Timeline m_timelineMsAt;
    double m_rate = 1.0; // the rate last set
    Expected m_expected;
    // The rates set lately, on the deck's timeline.
    RateChanges m_changes;
};
