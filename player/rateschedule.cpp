#include "player/rateschedule.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "player/pcmformat.h"

namespace {

// A copy heard later than this after its change of rate is not moved to make up for the delay.
constexpr double kMaxCatchUpMs = 10000.0;
// An expected change of rate that has not come this long after its moment is given up.
constexpr double kExpectedGraceMs = 200.0;

bool sameRate(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

} // namespace

RateSchedule::RateSchedule(Timeline timelineMsAt)
    : m_timelineMsAt(std::move(timelineMsAt))
{
}

bool RateSchedule::set(double rate, double nowMs)
{
    if (sameRate(rate, m_rate))
        return false;
    m_rate = rate;
    // A change well before the one expected was not foreseen: the controller tells anew.
    if (m_expected.atMs >= 0 && nowMs < m_expected.atMs - kSameSeamMs)
        m_expected = {};
    // The change counts from now; the stretched copy that carries it is heard a moment later,
    // placed where the sample would be had it changed now. A change foreseen for a seam counts
    // from the seam, however late the controller hears of it (a busy GUI thread hears a seam
    // tens of ms after it): rates set in between never played.
    double changedAt = nowMs;
    if (m_expected.atMs >= 0 && sameRate(m_expected.rate, rate) && changedAt >= m_expected.atMs - kSameSeamMs)
        changedAt = std::min(changedAt, m_expected.atMs);
    m_changes.record(m_timelineMsAt(changedAt), rate);
    return true;
}

bool RateSchedule::expect(double rate, double atMs)
{
    // The seam's moment is known to a ms or so and moves a little as the clock learns.
    if (std::abs(m_expected.atMs - atMs) < kSameSeamMs && sameRate(m_expected.rate, rate))
        return false;
    m_expected = { rate, atMs };
    return true;
}

void RateSchedule::dropPassedExpectation(double nowMs, double rateNow)
{
    if (m_expected.atMs >= 0 && nowMs > m_expected.atMs
        && (sameRate(rateNow, m_expected.rate) || nowMs > m_expected.atMs + kExpectedGraceMs))
        m_expected = {};
}

double RateSchedule::wantedAt(double wallMs, double rateNow) const
{
    if (m_expected.atMs >= 0 && wallMs >= m_expected.atMs - kSameSeamMs)
        return m_expected.rate;
    return rateNow;
}

double RateSchedule::owedSince(double sinceMs, double toMs, double heardRate) const
{
    // A change the controller is about to make counts from its moment.
    std::optional<RateChanges::Change> coming;
    if (m_expected.atMs >= 0)
        coming = RateChanges::Change { m_timelineMsAt(m_expected.atMs), m_expected.rate };
    return m_changes.owedFrames(std::max(sinceMs, toMs - kMaxCatchUpMs), toMs, heardRate, coming);
}

double RateSchedule::caughtUpSourceFrame(qint64 position, double heardRate, qint64 copySince, qint64 atFrame) const
{
    const double atMs = PcmFormat::framesToMs(atFrame);
    return double(position) * heardRate + owedSince(PcmFormat::framesToMs(copySince), atMs, heardRate);
}
