/*
 * Tracks the entry the row's PcmStream goes on to next and a deque of entries drawn after it, and
 * moves each into that stream, keeping its sample alive in KeptSamples before handing it over.
 * queueNext puts the next entry behind the current sample and forgets those drawn, appendDrawn
 * then appends the drawn ones front to back, and moveOn promotes the front one once the stream has
 * switched. wantsAnother notes where tracked entries started and decides whether to draw more.
 */
#include "player/upcomingsamples.h"

#include "player/decodedsample.h"
#include "player/keptsamples.h"
#include "player/pcmformat.h"
#include "player/pcmstream.h"

namespace {

// Samples drawn after the next one are decoded until they last this long together, about twice
// the output's read-ahead, so that one-shots follow each other without silence.
constexpr qint64 kDrawAheadFrames = PcmFormat::kRate / 2;
constexpr size_t kMostDrawnAhead = 12;

} // namespace

UpcomingSamples::UpcomingSamples(PcmStream &stream, KeptSamples &kept)
    : m_stream(stream)
    , m_kept(kept)
{
}

UpcomingSamples::Entry *UpcomingSamples::find(quint64 token)
{
    // A zero token never matches the next entry, whose token stays 0 while none is drawn.
    if (token != 0 && m_next.token == token)
        return &m_next;
    for (Entry &entry : m_drawn)
        if (entry.token == token)
            return &entry;
    return nullptr;
}

UpcomingSamples::Sample UpcomingSamples::drawnAfter(const DecodedSample *sample) const
{
    for (const Entry &entry : m_drawn)
        if (entry.sample.get() == sample)
            return entry.sample;
    return nullptr;
}

bool UpcomingSamples::moveOn()
{
    if (m_drawn.empty())
        return false;
    m_next = m_drawn.front();
    m_drawn.pop_front();
    return true;
}

bool UpcomingSamples::queueNext(bool canPlay)
{
    m_next.servedAt = -1;
    m_drawn.clear(); // queue() below takes them out of the stream
    m_next.inStream = m_next.sample && canPlay;
    if (m_next.inStream) {
        // Kept before the stream gets it, so the stream never holds a sample nothing keeps alive.
        m_kept.keep(m_next.sample, m_next.token);
        m_stream.queue(m_next.sample, m_next.token);
    } else {
        m_stream.queue(nullptr, 0);
    }
    return m_next.inStream;
}

bool UpcomingSamples::queueNextLate()
{
    if (m_next.inStream)
        return false;
    m_kept.keep(m_next.sample, m_next.token);
    m_stream.queue(m_next.sample, m_next.token);
    m_next.inStream = true;
    return true;
}

bool UpcomingSamples::appendDrawn()
{
    for (Entry &entry : m_drawn) {
        if (entry.inStream)
            continue;
        if (!entry.sample)
            return false;
        m_kept.keep(entry.sample, entry.token);
        // A refused append leaves inStream false, so the next call retries this entry before any
        // after it.
        entry.inStream = m_stream.append(entry.sample, entry.token);
        if (!entry.inStream)
            return false;
    }
    return true;
}

bool UpcomingSamples::wantsAnother()
{
    if (m_drawn.size() >= kMostDrawnAhead)
        return false;
    PcmStream::Event served;
    const bool switched = m_stream.lastSwitch(&served) && served.kind == PcmStream::Event::Started;
    if (Entry *entry = switched ? find(served.token) : nullptr; entry && entry->servedAt < 0)
        entry->servedAt = served.streamFrame;
    const Entry &last = m_drawn.empty() ? m_next : m_drawn.back();
    // For example, a next sample of kRate/5 frames plus one drawn of the same length make 2/5 of
    // kRate, under kDrawAheadFrames, so one more is wanted before the stream reaches the last.
    return last.inStream && !last.fromForward && (last.servedAt >= 0 || framesDrawn() < kDrawAheadFrames);
}

void UpcomingSamples::drawAfter(const Entry &entry)
{
    m_drawn.push_back(entry);
}

void UpcomingSamples::dropLastDrawn()
{
    m_drawn.pop_back();
}

bool UpcomingSamples::withdrawDrawn()
{
    while (!m_drawn.empty()) {
        const Entry &last = m_drawn.back();
        // Stops at the first entry from the back that the stream will not give up, leaving it and
        // those before it.
        if (last.inStream && !m_stream.unqueue(last.token))
            return false;
        m_drawn.pop_back();
    }
    return true;
}

void UpcomingSamples::dropDrawn()
{
    withdrawDrawn();
    m_drawn.clear();
}

qint64 UpcomingSamples::framesDrawn() const
{
    qint64 frames = m_next.sample ? m_next.sample->frames() : 0;
    for (const Entry &entry : m_drawn)
        frames += entry.sample ? entry.sample->frames() : 0;
    return frames;
}
