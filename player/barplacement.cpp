#include "player/barplacement.h"

#include <algorithm>
#include <cmath>

#include "engine/deckengine.h"
#include "player/heardclock.h"
#include "player/keptsamples.h"
#include "player/pcmformat.h"
#include "player/pcmstream.h"

using PcmFormat::framesToMs;
using PcmFormat::msToFrames;

BarPlacement::BarPlacement(const HeardClock &clock, PcmStream &stream, KeptSamples &kept)
    : m_clock(clock)
    , m_stream(stream)
    , m_kept(kept)
{
}

double BarPlacement::earliestSwitchMs() const
{
    if (!m_clock.running())
        return DeckEngine::wallClockMs();
    return m_clock.wallMsFor(framesToMs(m_stream.servedFrames()) + kSwitchMarginMs);
}

double BarPlacement::nextBarMs() const
{
    if (!m_finder)
        return -1.0;
    return m_finder(earliestSwitchMs());
}

qint64 BarPlacement::join(const Sample &sample, quint64 token, qint64 offset, double barMs)
{
    const qint64 at = msToFrames(m_clock.streamMsAt(barMs));
    m_joinFrame = at;
    m_joinToken = token;
    m_stream.startAt(sample, token, offset, at);
    return at;
}

std::optional<qint64> BarPlacement::followGrid()
{
    if (m_joinFrame < 0 || !m_finder || !m_clock.running())
        return std::nullopt;
    // The line the start was placed on has moved by a few ms at most: asked from a little before
    // the start, the grid gives the same line where it is now.
    constexpr double kLineMovesMs = 100.0;
    m_ownLinesHidden = true;
    const double bar = m_finder(std::max(earliestSwitchMs(), m_clock.wallMsFor(framesToMs(m_joinFrame)) - kLineMovesMs));
    m_ownLinesHidden = false;
    if (bar < 0)
        return std::nullopt;
    const qint64 at = msToFrames(m_clock.streamMsAt(bar));
    if (at == m_joinFrame)
        return std::nullopt;
    if (!m_stream.moveStart(m_joinToken, at)) {
        m_joinFrame = -1; // heard already, or too near to move
        return std::nullopt;
    }
    m_joinFrame = at;
    return at;
}

std::optional<qint64> BarPlacement::placeSwitch(const Sample &sample, quint64 token)
{
    if (!sample || !m_clock.running() || (m_stream.jumpPending() && !m_stream.continuationPending()))
        return std::nullopt;
    const double bar = nextBarMs();
    if (bar < 0)
        return std::nullopt;
    m_kept.keep(sample, token);
    m_stream.queue(nullptr, 0);
    const qint64 at = msToFrames(m_clock.streamMsAt(bar));
    m_stream.jump(sample, token, 0, at);
    return at;
}

std::optional<double> BarPlacement::nextOwnBarLine(const Pass &pass, const Ahead &ahead, double streamMs, const OwedFrames &owed)
{
    // The copy heard now, moved on by what a rate set but not heard yet owes it, then on at the
    // rates wanted from then on.
    const double heardRate = pass.copyRate;
    const double barFrames = 4 * 60.0 * PcmFormat::kRate / pass.bpm;
    const double lengthFrames = double(pass.frames) * heardRate;
    // A sample pressed on and placed ahead: the pass heard until then keeps the copy it has (no
    // catch-up comes before that switch), and the switch itself is on a bar line.
    const bool placedAhead = ahead.pressedFrame && *ahead.pressedFrame > msToFrames(streamMs);
    double from = 0;
    if (placedAhead) {
        from = double(pass.startOffset + msToFrames(streamMs) - pass.startFrame) * heardRate;
    } else if (msToFrames(streamMs) <= pass.startFrame) {
        // A pass placed ahead (a start on a bar line) counts from its first frame.
        streamMs = framesToMs(pass.startFrame);
        from = double(pass.startOffset) * heardRate;
    } else {
        from = double(pass.startOffset + msToFrames(streamMs) - pass.startFrame) * heardRate
            + owed(framesToMs(pass.startFrame), streamMs);
    }
    double target = std::ceil(std::max(0.0, from) / barFrames) * barFrames;
    if (target > lengthFrames) // the next pass starts where this one ends, on a bar line of its own
        target = lengthFrames + std::ceil(std::max(0.0, from - lengthFrames) / barFrames) * barFrames;

    // From `from` to `target` at the rate wanted now, and at the one expected from its moment on.
    double remaining = target - from;
    if (placedAhead)
        return std::min(streamMs + remaining / heardRate * 1000.0 / PcmFormat::kRate, framesToMs(*ahead.pressedFrame));
    double rate = ahead.rate;
    if (ahead.changeStreamMs > streamMs) {
        const double before = (ahead.changeStreamMs - streamMs) / 1000.0 * PcmFormat::kRate * rate;
        if (remaining > before) {
            remaining -= before;
            streamMs = ahead.changeStreamMs;
            rate = ahead.changeRate;
        }
    }
    if (rate <= 0)
        return std::nullopt;
    return streamMs + remaining / rate * 1000.0 / PcmFormat::kRate;
}
