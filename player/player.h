#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <QWidget>

#include "library/sampletempo.h"
#include "player/barplacement.h"
#include "player/heardclock.h"
#include "player/keptsamples.h"
#include "player/positionsliderview.h"
#include "player/rateschedule.h"
#include "player/trackhistory.h"
#include "player/trackinfo.h"
#include "player/upcomingsamples.h"

class QAbstractButton;
class QAbstractSlider;
class DeckEngine;
class Sampora;
class PcmStream;
class VlcPlayback;
struct DecodedSample;

// One row of the deck: draws random samples of its type from the library and plays them one
// after another (or loops one) without a gap, keeps a back and forward history, and bends the
// play rate by the row's tempo slider and the tempo controller.
//
// Samples are decoded on a worker thread and served frame by frame into the row's voice
// (PcmStream), which moves on to the next sample at the exact frame; the deck's engine mixes
// every row's voice into one output, so that every row counts the same frames. What the row
// tells the rest of the program about a new sample (Playing, NewBPM, the histories, the
// position) it tells when that sample is heard, a read-ahead after the mixer has taken it.
// The widget base only provides the meta-object; a Player is never shown.
class Player : public QWidget {
    Q_OBJECT

public:
    using Sample = std::shared_ptr<const DecodedSample>;
    // The wall time of the deck grid's first bar line at or after a given time (see BarPlacement).
    using BarLineFinder = BarPlacement::BarLineFinder;
    // The tempo of a sample file (its name's BPM, else one found in the sound). Called on the
    // decoding thread, for every sample before it is queued; several rows may call it at once.
    using TempoFinder = std::function<SampleTempo(const QString &path)>;

    // When the row starts decoding the samples it draws as it is made.
    enum class FirstDecodes { AtOnce, WhenReleased };

    // Without a tempo finder a sample's BPM is its name's alone. Rows of one deck share its
    // engine; without one the row has an engine of its own. A row whose first decodes wait
    // (for a window's first picture) starts them on releaseFirstDecodes(), or on whatever asks
    // for a decode or a play before that.
    Player(int id, QAbstractSlider **positionSlider, QAbstractSlider **tempoSlider, Sampora **library,
        QAbstractButton **playPauseBox, int sampleType, TempoFinder findTempo = {}, DeckEngine *deck = nullptr,
        FirstDecodes firstDecodes = FirstDecodes::AtOnce);
    ~Player() override;

    void play();
    void pause();
    void stop();
    void next();
    void previous();
    void toggleRepeat();
    void setSampleType(int t);
    // The genre or the library changed: the sample drawn ahead is drawn again.
    void libraryChanged();
    void releaseFirstDecodes();

    // With a finder set, next(), previous() and play() on a row that was not playing take effect
    // on the next bar line of the grid it gives; without one (or with no grid) at once.
    void setBarLineFinder(BarLineFinder finder) { grid->setFinder(std::move(finder)); }
    // Wall clock shared by every player and the deck's grid, in ms.
    static double wallClockMs();
    // The first bar line (4 beats of the sample's own BPM, counted from its first frame) heard
    // at or after earliestMs; negative when the row is not playing a sample with a BPM.
    double nextBarLineMs(double earliestMs) const;
    // A start placed on the deck's bar line and not heard yet moves with that line, which moves
    // when the rows' rates change (rows the transport starts are matched a moment later).
    void followGrid();
    // Earliest wall time at which a switch requested now can be heard.
    double earliestSwitchMs() const;

    // The sample the row goes on to by itself when the one heard now ends, and the wall time
    // that will be heard; heardMs is negative when that is not known yet (repeating, still
    // decoding, a switch or a change of rate on its way).
    struct Seam {
        double heardMs = -1.0;
        int bpm = -1; // the sample's own BPM (its name's, else one found in its sound)
        // A move pressed onto a bar line rather than the end of the sample: the row goes to the
        // end of the matched rows once it is heard; a previous leaves them first.
        bool pressed = false;
        bool previous = false;
    };
    Seam nextSeam() const;
    // Seams of several rows this close together are heard as one: the rows report them within a
    // poll or two of each other.
    static constexpr double kSameSeamMs = RateSchedule::kSameSeamMs;
    // The tempo controller will set the row's rate factor to trackRate once another row's seam
    // (or this row's own) is heard at wall time atMs. The row makes its copy at that rate now
    // and puts it in the stream at that moment, so that the rows change together rather than
    // each when its copy happens to be ready.
    void expectRate(float trackRate, double atMs);

    // Throws an int (0) while the row is disabled: the deck's save skips hidden rows that way.
    TrackInfo trackInfo() const;

    // Read access for the tempo controller, the deck and the tests.
    int playerId() const { return id; }
    int bpm() const { return currentBpm; } // the tempo the sample plays at now; 1 when it has no BPM
    // The sample's own BPM and where it came from; origin None while it has none (or while the
    // tempo of a sample without a BPM in its name is still being looked for).
    SampleTempo tempo() const;
    // The BPM the next playFile() starts from; the deck gives an added track its file name's BPM.
    void setBpm(int bpm) { currentBpm = bpm; }
    bool isPlaying() const { return playing; }
    bool repeats() const { return repeat; }
    // True while the row reports a sample it went on to by itself, at the end of the last one
    // (not by a press, a new file or a restart).
    bool movesOnByItself() const { return movingOnByItself; }
    int type() const { return sampleType; }
    const TrackInfo &currentTrack() const { return track; }
    const QList<TrackInfo> &pastTracks() const { return history.past(); }
    const QList<TrackInfo> &forwardTracks() const { return history.future(); }
    // The file whose frames are heard now; empty while nothing is.
    QString heardFile() const;
    // Position in the heard sample, 0.0 to 1.0.
    float heardPosition() const;
    // How often a song streamed from disk was not decoded in time (silence until it was).
    int starvations() const { return starvedCount; }
    // Why the row cannot play its current sample; empty when it can (or does not know yet).
    QString failure() const { return currentFailure; }
    // Samples in a row that could not be decoded; the row stops at the third.
    int failuresInARow() const { return failures; }
    // The frames libvlc has read of the row's stream, and the frame the clock says is heard
    // (-1 while the clock is not running or has no play time from libvlc yet), and the frame the
    // pass shown now starts at (ahead of the heard frame while a start waits for a bar line).
    struct StreamPosition {
        qint64 servedFrames = 0;
        qint64 heardFrame = -1;
        qint64 passFrame = 0;
    };
    StreamPosition streamPosition() const;
    // The copy of the sample heard now, and the deck frame its first frame was (or would have
    // been, had the row played it from the start) heard at: where the row stands on the deck's
    // timeline, for an export of the mix. Null sample while nothing is heard.
    struct HeardCopy {
        Sample sample;
        qint64 startFrame = 0;
    };
    HeardCopy heardCopy() const { return { passSample, passFrame - passOffset }; }
    // The rate the row's audio plays at: libvlc plays the stream at its own rate (always 1),
    // the row's copy of the sample is stretched to the rest.
    float playbackRate() const;
    // What libvlc reports now (read back, not remembered), for the deck's one output.
    int playbackVolume() const;
    const VlcPlayback &playback() const;

    // Written by the deck while the row is hidden.
    bool disabled = false;

signals:
    void Playing(int id);
    void Stopped(int id);
    void NewBPM();
    void BPMOverRide(int bpm, bool on);
    void NewRate(float rate);
    // What nextSeam() tells has changed.
    void SeamKnown();
    // The rate the row plays at has been set anew (by the tempo controller or the slider).
    void RateChanged();

public slots:
    // The tool tip of the row: the file, where its BPM came from, its loudness and gain.
    void showPlayingTip();
    void playFile(QString file);
    void adjustTempo(int pos);
    void adjustRate(float rate);
    void updateInterface();
    void changeVolume(int newVolume);
    void changePosition(int newPosition);
    void playPauseToggle();

private:
    // A switch placed in the stream ahead of time, acted on when it is heard.
    enum class Planned { None, Next, Previous };

    void setRate(float r);
    float sliderOffset() const;
    bool hasBpm() const;
    float targetRate() const;
    void advance(bool toUpcoming = false);
    void stopAfterBrokenRun(QString file, QString reason);
    void sampleFailed(const QString &reason);
    bool held() const;
    void doNext();
    void doPrevious(bool audioPlaced);
    double nextBarMs() const;

    // Audio side.
    quint64 newToken() { return ++lastToken; }
    void keep(const Sample &sample, quint64 token);
    void decode(const QString &file, std::function<void(Sample, QString)> done);
    SampleTempo decodedTempo(const QString &file) const;
    void takeFoundTempo(const SampleTempo &found);
    void showWaveform();
    void showFile(const QString &file, quint64 token, Sample sample);
    void startStream(qint64 offset);
    void restartAudio(qint64 offset);
    void prepareFrom(qint64 offset);
    void dropEvents();
    void prepareUpcoming();
    void queueUpcoming();
    void placePressedNext();
    void drawAhead();
    void takeDrawnAhead(quint64 token, Sample ready);
    void appendDrawnAhead();
    bool placeOnBar(Sample sample, quint64 token, Planned kind);
    void processHeardEvents(qint64 heardFrame);
    void heardSwitch(quint64 token);
    void ranDry();
    Sample keptSample(quint64 token) const;
    Sample keptSample(const DecodedSample *sample) const;
    void syncRate();
    void stretch(Sample sample, double rate, std::function<void(Sample)> done);
    void continueAtRate(const Sample &stretched);
    bool continueInCopy(const Sample &copy, qint64 atFrame);
    double rateWantedAt(double wallMs) const;
    void syncUpcomingRate();
    void reportSeam();
    Sample keptSample(const QString &file) const;
    void updatePosition(qint64 heardFrame);
    void syncTimer(); // the deck's tick while the row plays
    qint64 nowMs() const;
    const HeardClock &clock() const;

    PositionSliderView sliderView;
    QAbstractSlider *tempoSlider = nullptr;
    QAbstractButton *playPauseBox = nullptr;
    bool repeat = false;
    qint32 sampleType = 0;
    Sampora *library = nullptr;
    TrackHistory history;
    qint32 currentBpm = -1;
    qint32 id = 0;
    TrackInfo track;
    bool playing = false;

    // Consecutive samples that could not be decoded (missing, empty, not audio).
    int failures = 0;
    QString currentFailure;
    QString failedFile; // the sample drawn ahead that failed last

    const TempoFinder tempoFinder; // read by the decoding thread: never changed after construction
    bool tempoPending = false;     // the sample has no name BPM and its tempo is still being looked for

    // The engine's output thread pulls the voice until the destructor takes it off the mixer.
    std::unique_ptr<DeckEngine> ownEngine;
    DeckEngine *engine = nullptr;
    std::unique_ptr<PcmStream> stream;
    QThreadPool decoder;
    bool holdingFirstDecodes = false;
    std::vector<std::function<void()>> heldDecodes; // in the order asked for
    bool audioPaused = false;   // paused (resumes where it was) rather than stopped
    float pausedPosition = 0.0f; // heardPosition() while paused
    qint64 startOffset = 0;     // where the sample starts on play(): a seek while not playing

    quint64 lastToken = 0;
    Sample currentSample;       // decoded frames of track.file, once known
    quint64 currentToken = 0;   // the stream's number for currentSample as last placed
    quint64 decodeGeneration = 0;
    Planned planned = Planned::None;
    bool nextOnceDecoded = false; // next() pressed on the grid while the sample after was decoding
    // libvlc plays every stream at 1; the row's rate is in the copy of the sample it serves.
    bool stretching = false; // a copy at another rate is being made
    // The rates the row is set to, and about to be set to.
    RateSchedule rates;
    // The deck time heard at a wall time; while the deck is paused or stopped, where it goes on.
    double timelineMsAt(double wallMs) const;
    quint64 plannedToken = 0;
    qint64 plannedFrame = 0; // the stream frame the planned switch is served at
    int plannedBpm = -1;     // its sample's own BPM
    Sample plannedSample;    // the copy the stream's jump holds
    // A switch placed on a bar line starts its sample at the rate the controller sets then.
    void syncPlacedRate();
    quint64 unqueuedToken = 0; // a sample drawn ahead that the stream's queue no longer holds
    // What nextSeam() told last, for SeamKnown.
    Seam reportedSeam;
    // The seam last worked out from the stream, and the sample drawn ahead it goes on to.
    mutable struct {
        Seam seam;
        quint64 token = 0;
    } knownSeam;
    KeptSamples keptAlive;
    // The samples drawn to play after the current one.
    UpcomingSamples upcoming;
    // Where the row's moves go on the deck's grid; made with the engine's clock.
    std::unique_ptr<BarPlacement> grid;
    // A switch that is already in the stream, for playFile() to take as it is.
    struct Placed {
        QString file;
        Sample sample;
        quint64 token = 0;
    } placed;
    int starvedCount = 0;
    bool failedWhileIdle = false; // the current sample could not be decoded before play()
    int pendingPosition = -1;     // a seek asked for while the sample was still decoding
    bool movingOnByItself = false;
    // The pass heard now: it started at stream frame passFrame with the sample's frame passOffset.
    qint64 passFrame = 0;
    qint64 passOffset = 0;
    Sample passSample;
};
