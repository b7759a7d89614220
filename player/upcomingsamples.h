#pragma once

#include <deque>
#include <memory>

#include <QString>

class KeptSamples;
class PcmStream;
struct DecodedSample;

// The samples a row has drawn to play after the one heard now, in order, and where each stands
// in the row's stream: the next one is queued to follow the current sample at its last frame;
// short samples drawn after it are appended one by one, since they follow each other faster
// than the output's read-ahead lets the row hear them. Which samples are drawn, and decoding
// them, is the row's business.
class UpcomingSamples {
public:
    using Sample = std::shared_ptr<const DecodedSample>;

    // A sample drawn ahead of time, decoded while the one before it plays.
    struct Entry {
        QString file;
        int bpm = -1;             // as the library read it from the name
        bool fromForward = false; // taken from the forward history, not drawn
        Sample sample;            // null while decoding
        quint64 token = 0;
        qint64 servedAt = -1;     // the stream frame it started at, once the stream went on to it
        bool inStream = false;    // queued in the stream (or served by it)
        bool pending() const { return !file.isEmpty(); }
    };

    // Every sample put in the stream is kept alive in `kept`.
    UpcomingSamples(PcmStream &stream, KeptSamples &kept);

    // The sample the stream goes on to next; empty while none is drawn.
    Entry &next() { return m_next; }
    const Entry &next() const { return m_next; }
    // The next sample or one drawn after it, by its token; null when none is.
    Entry *find(quint64 token);
    // A sample drawn after the next one, by the address the stream reports it by.
    Sample drawnAfter(const DecodedSample *sample) const;

    // The stream has gone on to the next sample: the first drawn after it is next now. False
    // when none was drawn.
    bool moveOn();

    // Queues the next sample in the stream if it is decoded and `canPlay`, else empties the
    // stream's queue; those drawn after it are dropped. True when it was queued.
    bool queueNext(bool canPlay);
    // Queues the next sample, decoded after the one heard last was served: the stream waits for
    // it. False when it was queued already.
    bool queueNextLate();
    // Appends those drawn after the next sample to the stream, in the order drawn. False when
    // one still decoding or stretching (or a full queue) holds back those after it.
    bool appendDrawn();

    // Whether one more sample should be drawn: once the stream has gone on to the last one
    // drawn (noted here from the stream's last switch), or while those drawn are too short to
    // cover the output's read-ahead.
    bool wantsAnother();
    // A sample drawn after the others, to be decoded.
    void drawAfter(const Entry &entry);
    void dropLastDrawn();
    // Takes those drawn after the next sample out of the stream, from the last one back, as
    // long as the stream has not gone on to it; false when it has.
    bool withdrawDrawn();
    // Withdraws them and forgets any the stream has gone on to.
    void dropDrawn();

private:
    qint64 framesDrawn() const;

    PcmStream &m_stream;
    KeptSamples &m_kept;
    Entry m_next;
    // Samples after m_next, each drawn once the stream has gone on to the one before it.
    std::deque<Entry> m_drawn;
};
