#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QtGlobal>

class HeardClock;
class KeptSamples;
class PcmStream;
struct DecodedSample;

// Where a row's moves go on the deck's grid: a press of next or previous, and a start that joins
// rows already playing, are placed in the row's stream at the grid's next bar line; a start keeps
// following its line until it is heard. Also works out where the row's own bar lines fall, for
// the grid.
class BarPlacement {
public:
    using Sample = std::shared_ptr<const DecodedSample>;
    // The wall time (ms of a QElapsedTimer's clock, see Player::wallClockMs()) of the first bar
    // line of the deck's grid at or after the given time; negative when there is no grid to follow.
    using BarLineFinder = std::function<double(double earliestMs)>;
    // Time a switch needs between being placed in the stream and the stream reading that frame.
    static constexpr double kSwitchMarginMs = 30.0;

    // Every sample put in the stream is kept alive in `kept`.
    BarPlacement(const HeardClock &clock, PcmStream &stream, KeptSamples &kept);

    // Without a finder (or with no grid) every move takes effect at once.
    void setFinder(BarLineFinder finder) { m_finder = std::move(finder); }
    // Earliest wall time at which a switch requested now can be heard.
    double earliestSwitchMs() const;
    // The grid's first bar line at which a switch requested now can be heard; negative when
    // there is none.
    double nextBarMs() const;
    // While the row asks the grid where its own start goes, its own bar lines are not part of
    // the grid.
    bool ownLinesHidden() const { return m_ownLinesHidden; }

    // Silence until the grid's bar line at wall time barMs, then `sample` from `offset`: the
    // stream frame it starts at.
    qint64 join(const Sample &sample, quint64 token, qint64 offset, double barMs);
    void forgetJoin() { m_joinFrame = -1; }
    // A start placed on a bar line and not heard yet moves with that line, which moves when the
    // rows' rates change: the stream frame it starts at now, none when it did not move.
    std::optional<qint64> followGrid();
    // Switches to `sample` on the grid's next bar line, in place of anything queued: the stream
    // frame of the switch; none without a bar line, or while another switch is on its way (a
    // copy at another rate on its way in gives way to it).
    std::optional<qint64> placeSwitch(const Sample &sample, quint64 token);

    // The copy of a sample a row hears now.
    struct Pass {
        qint64 frames = 0;       // of the copy
        double copyRate = 1.0;   // the rate the copy was made at
        qint64 startFrame = 0;   // the stream frame the pass started at
        qint64 startOffset = 0;  // the copy's frame there
        int bpm = 0;             // the sample's own
    };
    // The rates a pass goes on at.
    struct Ahead {
        std::optional<qint64> pressedFrame; // a switch placed on a bar line: no catch-up before it
        double rate = 1.0;                  // the rate wanted now
        double changeStreamMs = -1.0;       // a change of rate expected then; none while negative
        double changeRate = 1.0;
    };
    // The sample's frames a copy heard since stream time fromMs owes at stream time toMs for
    // rates set but not heard yet (the copy that carries them catches up on it).
    using OwedFrames = std::function<double(double fromMs, double toMs)>;
    // The stream time of the first bar line (4 beats of the sample's own BPM, counted from its
    // first frame) heard at or after stream time streamMs; none when the rate wanted is not
    // positive. Counted in the sample's own frames, where a bar lasts the same at any rate.
    static std::optional<double> nextOwnBarLine(const Pass &pass, const Ahead &ahead, double streamMs, const OwedFrames &owed);

private:
    const HeardClock &m_clock;
    PcmStream &m_stream;
    KeptSamples &m_kept;
    BarLineFinder m_finder;
    bool m_ownLinesHidden = false;
    // A start placed on the grid's bar line (a row joining others), until it is heard.
    qint64 m_joinFrame = -1;
    quint64 m_joinToken = 0;
};
