#include "player/player.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include "engine/deckengine.h"
#include "engine/vlcplayback.h"
#include "library/logcategories.h"
#include "library/paths.h"
#include "library/sampletypes.h"
#include "library/sampora.h"
#include "player/decodedsample.h"
#include "player/pcmformat.h"
#include "player/pcmstream.h"
#include "player/sampledecoder.h"
#include "player/timestretch.h"

namespace {

// Broken samples in a row after which the row stops instead of drawing yet another one.
constexpr int kMaxFailures = 3;
constexpr double kSwitchMarginMs = BarPlacement::kSwitchMarginMs;
// A change of rate fades from the old copy of the sample to the new one over this many frames.
constexpr qint64 kRateCrossfadeFrames = PcmFormat::kRate / 100;
// How long before a change of rate its copy is made ready and placed in the stream.
constexpr double kMakeReadyAheadMs = 8000.0;

bool sameRate(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

using PcmFormat::framesToMs;
using PcmFormat::msToFrames;

} // namespace

Player::Player(int id, QAbstractSlider **positionSlider, QAbstractSlider **tempoSlider, Sampora **library,
    QAbstractButton **playPauseBox, int sampleType, TempoFinder findTempo, DeckEngine *deck, FirstDecodes firstDecodes)
    : QWidget(nullptr)
    , sliderView(*positionSlider)
    , tempoFinder(std::move(findTempo))
    , stream(std::make_unique<PcmStream>())
    , rates([this](double wallMs) { return timelineMsAt(wallMs); })
    , upcoming(*stream, keptAlive)
{
    this->tempoSlider = *tempoSlider;

    this->sampleType = sampleType;
    repeat = false;
    this->id = id;
    playing = false;
    disabled = false;

    if (!deck) {
        ownEngine = std::make_unique<DeckEngine>(DeckEngine::standardArguments());
        deck = ownEngine.get();
    }
    engine = deck;
    grid = std::make_unique<BarPlacement>(engine->clock(), *stream, keptAlive);
    stream->hold(); // silent until it plays
    engine->addVoice(stream.get());
    decoder.setMaxThreadCount(1);

    this->playPauseBox = *playPauseBox;
    this->library = *library;

    if (this->library)
        track.file = this->library->randomSample(this->sampleType, currentBpm);
    if (track.file.isEmpty())
        sliderView.showNoSamples();
    else
        sliderView.showPlaying(track.file);

    if (currentBpm < kMinUsableBpm)
        currentBpm = 1;
    track.bpm = track.baseBpm = currentBpm;
    track.rate = 1.0f;

    if (!track.file.isEmpty()) {
        tempoPending = tempoFinder && !hasBpm();
        showPlayingTip();
        holdingFirstDecodes = firstDecodes == FirstDecodes::WhenReleased;
        showFile(track.file, newToken(), nullptr);
        prepareUpcoming();
        holdingFirstDecodes = false;
    }

    connect(engine, &DeckEngine::ticked, this, &Player::updateInterface);
    connect(sliderView.slider(), &QAbstractSlider::valueChanged, this, &Player::changePosition);
    connect(&sliderView, &PositionSliderView::releasedOnValue, this, &Player::changePosition);
    connect(this->tempoSlider, &QAbstractSlider::valueChanged, this, &Player::adjustTempo);
    connect(this->playPauseBox, &QAbstractButton::toggled, this, &Player::playPauseToggle);
}

Player::~Player()
{
    // No decode may report back into a half-destroyed player; then libvlc stops reading the
    // stream before the stream goes.
    decoder.clear();
    decoder.waitForDone();
    engine->removeVoice(stream.get());
}

double Player::wallClockMs()
{
    return DeckEngine::wallClockMs();
}

qint64 Player::nowMs() const
{
    return qint64(wallClockMs());
}

float Player::playbackRate() const
{
    // libvlc itself always plays at 1: the row's audio is a stretched copy of the sample.
    return targetRate();
}

int Player::playbackVolume() const
{
    return engine->volume();
}

const VlcPlayback &Player::playback() const
{
    return engine->playback();
}

const HeardClock &Player::clock() const
{
    return engine->clock();
}

float Player::sliderOffset() const
{
    return tempoSlider->value() / 100.0f;
}

bool Player::hasBpm() const
{
    return track.baseBpm > kMinUsableBpm;
}

bool Player::held() const
{
    return playPauseBox->isChecked();
}

float Player::targetRate() const
{
    // The tempo slider and the tempo controller bend only samples whose tempo is known.
    return hasBpm() ? track.rate + sliderOffset() : 1.0f;
}

QString Player::heardFile() const
{
    return passSample && playing ? passSample->file : QString();
}

float Player::heardPosition() const
{
    if (!playing && audioPaused)
        return pausedPosition;
    if (!passSample || passSample->frames() == 0)
        return 0.0f;
    // A row that does not play stands where it will start.
    const qint64 heard = playing && clock().running() ? clock().heardFrame(nowMs()) : passFrame;
    const qint64 frame = std::clamp<qint64>(heard - passFrame + passOffset, 0, passSample->frames());
    return float(double(frame) / double(passSample->frames()));
}

Player::StreamPosition Player::streamPosition() const
{
    StreamPosition at;
    at.servedFrames = stream->servedFrames();
    at.passFrame = passFrame;
    if (clock().running() && clock().anchored())
        at.heardFrame = clock().heardFrame(nowMs());
    return at;
}

// ---- the sample bookkeeping: what the row plays, its histories and signals ----

void Player::playFile(QString file)
{
    nextOnceDecoded = false;
    if (file.isEmpty()) {
        pause();
        sliderView.slider()->setValue(0);
        sliderView.showNoSamplesOfType(sampleType);
        return;
    }
    file = QDir::toNativeSeparators(file);
    track.file = file;
    // The name always wins; without a BPM in it, the one found in the sound of a sample the row
    // has decoded already counts the same.
    if (currentBpm <= kMinUsableBpm) {
        const SampleTempo found = decodedTempo(file);
        if (found.bpm > kMinUsableBpm)
            currentBpm = found.bpm;
    }

    const int s = tempoSlider->value();
    track.baseBpm = currentBpm;
    track.rate = 1.0f;
    track.bpm = currentBpm * (100 + s) / 100;

    if (currentBpm <= kMinUsableBpm) {
        currentBpm = 1;
        track.rate = 1.0f;
    }
    // A held row takes its new sample and stays held.
    if (!held())
        playing = true;

    const bool wentOnToUpcoming = placed.token != 0 && placed.token == upcoming.next().token && placed.file == file;
    if (placed.token != 0 && placed.file == file) {
        // Already in the stream at its frame (the end of the last sample, or a bar line).
        ++decodeGeneration; // an earlier file still decoding is no longer wanted
        currentSample = placed.sample;
        currentToken = placed.token;
    } else {
        Sample ready;
        if (upcoming.next().file == file)
            ready = upcoming.next().sample;
        if (!ready)
            ready = keptSample(file);
        showFile(file, newToken(), ready);
    }
    placed = {};
    if (upcoming.next().file == file)
        upcoming.next() = {};
    // The samples drawn after it are in the stream already, in turn.
    const bool nextDrawn = wentOnToUpcoming && upcoming.moveOn();
    // Still decoding: its tempo comes with it (takeFoundTempo), before it is heard.
    tempoPending = tempoFinder && !hasBpm() && !currentSample;
    showPlayingTip();

    if (hasBpm()) {
        qCDebug(lcPlayer) << "attempting to emit NewBPM";
        emit NewBPM();
    }
    // Set once the tempo controller has matched the new sample: a detour through 1.0 would make
    // a copy at that rate for nothing.
    setRate(targetRate());
    play();
    if (!nextDrawn)
        prepareUpcoming();
    syncTimer();
}

void Player::setRate(float r)
{
    qCDebug(lcPlayer) << "Play Rate:" << r;
    if (!rates.set(double(r), wallClockMs()))
        return;
    syncRate();
    emit RateChanged();
}

void Player::adjustTempo(int pos)
{
    Q_UNUSED(pos)
    if (playing) {
        // The sample plays on without a break; the tempo controller hears the row stop and start
        // again, so that it moves to the end of the matched rows as before.
        emit Stopped(id);
        setRate(targetRate());
        emit Playing(id);
        return;
    }
    pause();
    setRate(targetRate());
    play();
}

void Player::adjustRate(float rate)
{
    qCDebug(lcPlayer) << "current Rate=" << QString::number(track.rate, 'f', 2);
    const float base = track.rate < 0.5f ? 1.0f : track.rate;
    track.rate = base + rate;
    // Recomputed from the starting BPM every time, so repeated adjustments never compound.
    // The small allowance keeps 100 x 0.9f (89.99999) at 90.
    if (hasBpm())
        currentBpm = qint32(std::trunc(double(track.baseBpm) * double(track.rate) + 1e-3));
    qCDebug(lcPlayer) << "Play Rate Adustment :" << QString::number(track.rate, 'f', 3) << " P:" << id;
    setRate(targetRate());
}

void Player::play()
{
    releaseFirstDecodes();
    if (disabled)
        return;
    if (held())
        return;
    if (!playing) {
        playing = true;
        if (audioPaused && (engine->voiceWaitsInOutput(stream.get()) || nextBarMs() < 0)) {
            // Paused with the output (the transport, or alone), or with nothing to join: it goes
            // on from where it was heard.
            engine->playVoice(stream.get());
            audioPaused = false;
        } else {
            // A row that joins others starts its sample on their next bar line.
            const qint64 offset = std::exchange(startOffset, 0);
            restartAudio(offset);
        }
        if (failedWhileIdle)
            QMetaObject::invokeMethod(this, [this] { sampleFailed(currentFailure); }, Qt::QueuedConnection);
    }
    playing = true;
    syncTimer();
    emit Playing(id);
}

void Player::pause()
{
    if (playing) {
        pausedPosition = heardPosition();
        engine->pauseVoice(stream.get());
        audioPaused = true;
    }
    playing = false;
    syncTimer();
    emit Stopped(id);
}

void Player::stop()
{
    engine->stopVoice(stream.get());
    dropEvents();
    audioPaused = false;
    startOffset = 0;
    playing = false;
    // Nothing placed ahead before the stop may be heard after it: the stream starts again at
    // the current sample (or in silence while it decodes), and what follows it is queued anew.
    planned = Planned::None;
    plannedToken = 0;
    plannedSample.reset();
    placed = {};
    rates.forgetExpected();
    keep(currentSample, currentToken);
    stream->jump(currentSample, currentToken, 0);
    queueUpcoming();
    passFrame = 0;
    passOffset = 0;
    syncTimer();
    emit Stopped(id);
    sliderView.rewind();
}

void Player::playPauseToggle()
{
    qCDebug(lcPlayer) << "Player Pause button clicked";
    if (disabled)
        return;
    if (playPauseBox->isChecked())
        pause();
    else
        play();
}

void Player::toggleRepeat()
{
    repeat = !repeat;
    stream->setRepeat(repeat);
    // A repeating row plays what the stream has now over and over: a sample drawn after it waits.
    if (repeat)
        upcoming.withdrawDrawn();
}

void Player::setSampleType(int t)
{
    sampleType = t;
    libraryChanged();
}

void Player::libraryChanged()
{
    if (history.hasFuture())
        return;
    // Samples the stream has gone on to are heard, each as the row's own; those after them are
    // drawn anew.
    if (!upcoming.withdrawDrawn())
        return;
    // A sample the stream has gone on to already is heard next, and then the row's own (with its
    // Playing, NewBPM and history entry); the change takes effect with the draw after it.
    if (upcoming.next().sample && !disabled && currentSample && !stream->unqueue(upcoming.next().token))
        return;
    prepareUpcoming();
}

void Player::changeVolume(int newVolume)
{
    // The deck's level, on the one output: libvlc takes it once its audio output exists, and
    // leaves it alone afterwards (the desktop's own mixer may change it).
    engine->setVolume(newVolume);
}

void Player::next()
{
    qCDebug(lcPlayer) << "next:" << id;
    planned = Planned::None;
    nextOnceDecoded = false;
    const UpcomingSamples::Entry &after = upcoming.next();
    if (!repeat && after.sample && placeOnBar(after.sample, after.token, Planned::Next))
        return;
    if (!repeat && after.pending() && !after.sample && playing && nextBarMs() >= 0) {
        // Still decoding: it goes on the grid once it can, not at once.
        nextOnceDecoded = true;
        return;
    }
    if (repeat && currentSample && placeOnBar(currentSample, newToken(), Planned::Next))
        return;
    doNext();
}

void Player::doNext()
{
    if (repeat) {
        // The sample starts over from its own tempo; the matched tempo is worked out anew.
        currentBpm = track.baseBpm;
        playFile(track.file);
        return;
    }
    history.pushPast(track);
    advance();
}

void Player::advance(bool toUpcoming)
{
    if (history.hasFuture()) {
        const TrackInfo entry = history.takeFuture();
        currentBpm = entry.baseBpm;
        playFile(entry.file);
        return;
    }
    // The sample drawn ahead is the one a pass that ran out goes on to; a press of next draws
    // anew, since the genre or the row's type may have changed since.
    if (toUpcoming && upcoming.next().pending() && !upcoming.next().fromForward) {
        currentBpm = upcoming.next().bpm;
        playFile(upcoming.next().file);
        return;
    }
    playFile(library ? library->randomSample(sampleType, currentBpm) : QString());
}

void Player::previous()
{
    if (!history.hasPast())
        return;
    planned = Planned::None;
    const Sample ready = keptSample(history.lastPast().file);
    if (ready && placeOnBar(ready, newToken(), Planned::Previous))
        return;
    doPrevious(false);
}

void Player::doPrevious(bool audioPlaced)
{
    if (audioPlaced) {
        // The earlier sample is heard already: the row only reports the change.
        playing = false;
        emit Stopped(id);
    } else {
        pause();
    }
    history.pushFuture(track);
    const TrackInfo entry = history.lastPast();
    currentBpm = entry.baseBpm;
    track.file = entry.file;
    qCDebug(lcPlayer) << "current:" << id << track.file;
    qCDebug(lcPlayer) << "Previous:" << id << entry.file;
    playFile(entry.file);
    history.dropLastPast();
}

TrackInfo Player::trackInfo() const
{
    if (disabled)
        throw 0;
    // A saved mix records the rate the sample really plays at: the tempo slider's share
    // is kept out of track.rate, so it is put back here.
    TrackInfo info = track;
    info.rate = targetRate();
    return info;
}

void Player::sampleFailed(const QString &reason)
{
    failedWhileIdle = false;
    currentFailure = reason;
    qCDebug(lcPlayer) << "row" << id << "cannot play" << track.file << reason << "broken in a row:" << failures + 1;
    if (++failures >= kMaxFailures) {
        stopAfterBrokenRun(track.file, reason);
        return;
    }
    // Moving on means what next() means: with repeat on, the same file once more (a file the
    // user chose to loop is not swapped for a random one); otherwise the next sample. The
    // broken sample is not filed in the history: previous() would only lead back into it.
    if (repeat) {
        currentBpm = track.baseBpm;
        playFile(track.file);
    } else {
        advance();
    }
}

void Player::stopAfterBrokenRun(QString file, QString reason)
{
    // Taken by value: the caller may pass the row's own failure fields, which the stop may reset.
    failures = 0;
    stop();
    // Without a sample of its own to go on with, play tries again from the broken one (as after
    // a failure while paused) instead of playing silence.
    failedWhileIdle = !currentSample;
    sliderView.showStopped(file, reason, kMaxFailures);
}

// ---- the audio side: decoding, the stream and what is heard ----

void Player::keep(const Sample &sample, quint64 token)
{
    keptAlive.keep(sample, token);
}

Player::Sample Player::keptSample(quint64 token) const
{
    return keptAlive.byToken(token);
}

Player::Sample Player::keptSample(const DecodedSample *sample) const
{
    if (Sample kept = keptAlive.byAddress(sample))
        return kept;
    // Many short samples drawn ahead may be in the stream at once.
    return upcoming.drawnAfter(sample);
}

Player::Sample Player::keptSample(const QString &file) const
{
    return keptAlive.byFile(file);
}

void Player::releaseFirstDecodes()
{
    for (std::function<void()> &task : std::exchange(heldDecodes, {}))
        decoder.start(std::move(task));
}

void Player::decode(const QString &file, std::function<void(Sample, QString)> done)
{
    std::function<void()> task = [this, file, done = std::move(done)] {
        QString reason;
        std::shared_ptr<DecodedSample> decoded = SampleDecoder::load(file, &reason);
        // Looked for here, off the GUI thread, so that a sample is matched from its first beat.
        if (decoded && tempoFinder)
            decoded->tempo = tempoFinder(file);
        if (decoded)
            decoded->loudness = engine->loudness().loudnessOf(*decoded);
        Sample sample = std::move(decoded);
        // The destructor waits for this task, so the player is still there to take the result.
        QMetaObject::invokeMethod(
            this, [done, sample, reason] { done(sample, reason); }, Qt::QueuedConnection);
    };
    if (holdingFirstDecodes) {
        heldDecodes.push_back(std::move(task));
        return;
    }
    // A later decode goes after the first ones, in the order asked for.
    releaseFirstDecodes();
    decoder.start(std::move(task));
}

SampleTempo Player::decodedTempo(const QString &file) const
{
    Sample known;
    if (placed.token != 0 && placed.file == file)
        known = placed.sample;
    if (!known && upcoming.next().file == file)
        known = upcoming.next().sample;
    if (!known)
        known = keptSample(file);
    return known ? known->tempo : SampleTempo {};
}

SampleTempo Player::tempo() const
{
    if (!hasBpm())
        return {};
    const bool named = Sampora::bpmFromFileName(QFileInfo(track.file).fileName()) > kMinUsableBpm;
    return { track.baseBpm, named ? BpmOrigin::FileName : BpmOrigin::Audio };
}

void Player::takeFoundTempo(const SampleTempo &found)
{
    tempoPending = false;
    if (found.bpm > kMinUsableBpm && !hasBpm()) {
        // The sample was started before its tempo was known; it is taken as playFile() takes a
        // name's BPM, while the sample is not heard yet.
        currentBpm = found.bpm;
        track.baseBpm = found.bpm;
        track.bpm = found.bpm * (100 + tempoSlider->value()) / 100;
        track.rate = 1.0f;
        if (playing) {
            // Reported playing again, the row joins the tempo controller's matched rows.
            if (!held() && !disabled)
                emit Playing(id);
            emit NewBPM();
        }
        setRate(targetRate());
    }
    showPlayingTip();
}

void Player::showPlayingTip()
{
    QStringList details;
    // A row that looks for tempos in the sound says where its BPM came from.
    if (tempoFinder && !tempoPending)
        details << tempo().describe();
    if (currentSample)
        details << currentSample->original().loudness.describe(engine->mixer().evenLoudness());
    sliderView.showPlaying(track.file, details);
}

void Player::showWaveform()
{
    sliderView.showWaveform(passSample ? passSample : currentSample, hasBpm() ? track.baseBpm : 0);
}

void Player::showFile(const QString &file, quint64 token, Sample sample)
{
    currentToken = token;
    currentFailure.clear();
    failedWhileIdle = false;
    const quint64 generation = ++decodeGeneration; // a decode still running is for an earlier file
    if (sample) {
        currentSample = std::move(sample);
        failures = 0;
        restartAudio(0);
        return;
    }
    currentSample.reset();
    pendingPosition = -1;
    decode(file, [this, generation, token](Sample decoded, QString reason) {
        if (generation != decodeGeneration)
            return; // the row has moved on meanwhile
        if (!decoded) {
            tempoPending = false;
            if (playing)
                sampleFailed(reason);
            else {
                currentFailure = reason;
                failedWhileIdle = true;
            }
            return;
        }
        currentSample = std::move(decoded);
        currentToken = token;
        failures = 0;
        showPlayingTip(); // with the sample's loudness
        if (tempoPending)
            takeFoundTempo(currentSample->tempo);
        const qint64 offset = pendingPosition > 0 ? currentSample->frames() * pendingPosition / 100 : 0;
        pendingPosition = -1;
        restartAudio(offset);
    });
}

void Player::restartAudio(qint64 offset)
{
    // What the output has read ahead but not played belongs to the old order; the new one is
    // placed at the read head (or at the grid's bar line) and heard once the output gets there.
    // The grid's bar line as it stands: this row's own pass counts only while it is heard (a row
    // that starts does not wait for a bar line of the sample it is about to start).
    const double bar = playing ? nextBarMs() : -1.0;
    keep(currentSample, currentToken);
    passSample = currentSample;
    passOffset = offset;
    passFrame = stream->servedFrames();
    grid->forgetJoin();
    rates.forgetExpected(); // frames counted for a change of rate mean nothing for a new start
    dropEvents();
    prepareFrom(offset);
    if (!playing) {
        // Silent until play(), which starts the sample from here.
        if (audioPaused || !stream->isHeld())
            engine->stopVoice(stream.get());
        audioPaused = false;
        startOffset = offset;
        stream->jump(currentSample, currentToken, offset);
        queueUpcoming();
        showWaveform();
        return;
    }
    startOffset = 0;
    audioPaused = false;
    const auto placeMoves = [this, offset, bar] {
        if (bar >= 0 && currentSample) {
            // Silence until the bar line, then the sample, at the deck frame of that moment.
            planned = Planned::None;
            passFrame = grid->join(currentSample, currentToken, offset, bar);
        } else {
            // Served from the next frame read (the output may run already once it starts).
            passFrame = stream->servedFrames();
            stream->jump(currentSample, currentToken, offset);
        }
        queueUpcoming();
    };
    if (!engine->anyOtherVoicePlaying(stream.get()) && bar < 0) {
        // Alone on the deck: the output starts afresh, and the press is heard at once.
        engine->restartOutputWith(stream.get(), placeMoves);
    } else {
        placeMoves();
        engine->playVoice(stream.get());
    }
    showWaveform();
}

void Player::prepareFrom(qint64 offset)
{
    // A song streamed from disk gets the frames at a seek decoded before the stream reads them.
    if (currentSample)
        currentSample->prepare(offset);
}

void Player::dropEvents()
{
    PcmStream::Event stale;
    while (stream->peekEvent(&stale))
        stream->popEvent();
}

void Player::prepareUpcoming()
{
    upcoming.dropDrawn();
    if (!library && !history.hasFuture())
        return;
    UpcomingSamples::Entry next;
    if (history.hasFuture()) {
        next.file = history.nextFuture().file;
        next.bpm = history.nextFuture().baseBpm;
        next.fromForward = true;
    } else {
        int bpm = -1;
        next.file = library->randomSample(sampleType, bpm);
        next.bpm = bpm;
    }
    if (next.file.isEmpty()) {
        upcoming.next() = {};
        stream->queue(nullptr, 0);
        return;
    }
    next.file = QDir::toNativeSeparators(next.file);
    next.token = newToken();
    next.sample = keptSample(next.file);
    upcoming.next() = next;
    if (next.sample) {
        queueUpcoming();
        return;
    }
    stream->queue(nullptr, 0);
    const quint64 token = next.token;
    decode(next.file, [this, token](Sample decoded, QString reason) {
        UpcomingSamples::Entry &entry = upcoming.next();
        if (entry.token != token)
            return;
        if (!decoded) {
            // Known before it is queued: a broken file never reaches the stream.
            currentFailure = reason;
            failedFile = entry.file;
            qCDebug(lcPlayer) << "row" << id << "cannot play the next" << entry.file << reason << "broken in a row:" << failures + 1;
            if (++failures >= kMaxFailures || entry.fromForward) {
                entry = {};
                return;
            }
            prepareUpcoming();
            return;
        }
        entry.sample = std::move(decoded);
        queueUpcoming();
    });
}

void Player::queueUpcoming()
{
    // A hidden row plays its sample once and does not move on by itself. While the current
    // sample decodes the stream is silent, and must not take the next one for want of it.
    if (upcoming.queueNext(currentSample && !disabled)) {
        placePressedNext();
        drawAhead();
    }
}

void Player::drawAhead()
{
    if (disabled || repeat || planned != Planned::None || !library || history.hasFuture()
        || failures >= kMaxFailures || !upcoming.wantsAnother())
        return;
    UpcomingSamples::Entry next;
    int bpm = -1;
    next.file = library->randomSample(sampleType, bpm);
    if (next.file.isEmpty())
        return;
    next.file = QDir::toNativeSeparators(next.file);
    next.bpm = bpm;
    next.token = newToken();
    const Sample kept = keptSample(next.file);
    upcoming.drawAfter(next);
    const quint64 token = next.token;
    if (kept) {
        takeDrawnAhead(token, kept);
        return;
    }
    decode(next.file, [this, token](Sample decoded, QString reason) {
        UpcomingSamples::Entry *item = upcoming.find(token);
        if (!item)
            return;
        if (!decoded) {
            currentFailure = reason;
            failedFile = item->file;
            qCDebug(lcPlayer) << "row" << id << "cannot play one drawn ahead" << item->file << reason << "broken in a row:" << failures + 1;
            ++failures;
            if (item == &upcoming.next())
                prepareUpcoming();
            else
                upcoming.dropLastDrawn(); // the next poll draws another one
            return;
        }
        takeDrawnAhead(token, std::move(decoded));
    });
}

void Player::takeDrawnAhead(quint64 token, Sample ready)
{
    // At the rate the row plays at now: a sample of another tempo changes rate once it is heard
    // and matched, as any sample does.
    const double rate = rateWantedAt(wallClockMs());
    if (!ready->streamed() && !sameRate(ready->rate, rate)) {
        stretch(std::move(ready), rate, [this, token](Sample stretched) {
            if (UpcomingSamples::Entry *item = upcoming.find(token); item && stretched) {
                item->sample = std::move(stretched);
                appendDrawnAhead();
            }
        });
        return;
    }
    if (UpcomingSamples::Entry *item = upcoming.find(token)) {
        item->sample = std::move(ready);
        appendDrawnAhead();
    }
}

void Player::appendDrawnAhead()
{
    if (disabled || !currentSample || !upcoming.next().sample)
        return;
    if (upcoming.queueNextLate())
        placePressedNext();
    if (upcoming.appendDrawn())
        drawAhead();
}

void Player::placePressedNext()
{
    if (!std::exchange(nextOnceDecoded, false) || !playing)
        return;
    if (!placeOnBar(upcoming.next().sample, upcoming.next().token, Planned::Next))
        doNext();
}

double Player::earliestSwitchMs() const
{
    return grid->earliestSwitchMs();
}

double Player::nextBarLineMs(double earliestMs) const
{
    if (!playing || disabled || grid->ownLinesHidden() || !hasBpm() || !passSample || passSample->frames() == 0 || !clock().running())
        return -1.0;
    const double heardRate = passSample->rate;
    const BarPlacement::Pass pass { passSample->frames(), heardRate, passFrame, passOffset, track.baseBpm };
    BarPlacement::Ahead ahead;
    if (planned != Planned::None)
        ahead.pressedFrame = plannedFrame;
    ahead.rate = double(targetRate());
    if (const RateSchedule::Expected &expected = rates.expected(); expected.atMs >= 0) {
        ahead.changeStreamMs = clock().streamMsAt(expected.atMs);
        ahead.changeRate = expected.rate;
    }
    const auto owed = [this, heardRate](double fromMs, double toMs) { return rates.owedSince(fromMs, toMs, heardRate); };
    const std::optional<double> bar = BarPlacement::nextOwnBarLine(pass, ahead, clock().streamMsAt(earliestMs), owed);
    return bar ? clock().wallMsFor(*bar) : -1.0;
}

void Player::followGrid()
{
    if (!playing)
        return;
    if (const std::optional<qint64> at = grid->followGrid()) {
        qCDebug(lcPlayer) << "row" << id << "joins at frame" << *at;
        passFrame = *at;
    }
}

double Player::nextBarMs() const
{
    return grid->nextBarMs();
}

bool Player::placeOnBar(Sample sample, quint64 token, Planned kind)
{
    if (!playing)
        return false;
    const std::optional<qint64> at = grid->placeSwitch(sample, token);
    if (!at)
        return false;
    plannedFrame = *at;
    rates.forgetExpected(); // the jump takes the place of a copy made ready for it; the controller tells anew
    planned = kind;
    plannedToken = token;
    plannedSample = sample;
    if (kind == Planned::Previous)
        plannedBpm = !history.hasPast() ? -1 : history.lastPast().baseBpm;
    else if (repeat)
        plannedBpm = track.baseBpm;
    else
        plannedBpm = upcoming.next().bpm > kMinUsableBpm ? upcoming.next().bpm : sample->tempo.bpm;
    // The other rows hear of it now, so that their rates change on the same bar line.
    reportSeam();
    return true;
}

void Player::updateInterface()
{
    if (!playing || disabled)
        return;
    // The stream goes on before anything is heard: the first samples too.
    drawAhead();
    if (!clock().running())
        return;
    const qint64 now = nowMs();
    const qint64 heard = clock().heardFrame(now);
    processHeardEvents(heard);
    drawAhead();
    updatePosition(heard);
    showWaveform();
    syncRate();
    reportSeam();
}

Player::Seam Player::nextSeam() const
{
    if (playing && !disabled && planned != Planned::None && clock().running())
        return { clock().wallMsFor(framesToMs(plannedFrame)), plannedBpm, true, planned == Planned::Previous };
    if (!playing || disabled || repeat || !upcoming.next().sample || !currentSample || !clock().running()
        || planned != Planned::None)
        return {};
    // A copy at another rate on its way into the stream moves the seam only if it is heard before
    // it; until it is served, the seam last worked out stands.
    if (stream->jumpPending())
        return knownSeam.token == upcoming.next().token ? knownSeam.seam : Seam {};
    PcmStream::Event served;
    if (!stream->lastSwitch(&served))
        return {};
    qint64 seamFrame = 0;
    if (served.token == upcoming.next().token && served.kind == PcmStream::Event::Started) {
        seamFrame = served.streamFrame; // served already, not heard yet
    } else if (upcoming.next().servedAt >= 0) {
        seamFrame = upcoming.next().servedAt; // served, and the stream has gone on past it
    } else if (served.token == currentToken) {
        const Sample heard = keptSample(served.sample);
        if (!heard)
            return {};
        seamFrame = served.streamFrame + heard->frames() - served.offset;
        // A rate set but not heard yet: the copy that carries it catches up on what the old one
        // owes, so the sample ends where the wanted rate puts its end, whenever that copy comes.
        const double wanted = rateWantedAt(wallClockMs());
        if (!sameRate(heard->rate, wanted) && wanted > 0) {
            const qint64 from = std::max(stream->servedFrames(), served.streamFrame);
            const double sourceFrame = rates.caughtUpSourceFrame(served.offset + from - served.streamFrame, heard->rate, served.copySince, from);
            const double sourceLeft = std::max(0.0, double(heard->frames()) * heard->rate - sourceFrame);
            seamFrame = from + qint64(std::llround(sourceLeft / wanted));
        }
    } else {
        return {};
    }
    const int bpm = upcoming.next().bpm > kMinUsableBpm ? upcoming.next().bpm : upcoming.next().sample->tempo.bpm;
    knownSeam = { { clock().wallMsFor(framesToMs(seamFrame)), bpm }, upcoming.next().token };
    return knownSeam.seam;
}

void Player::reportSeam()
{
    const Seam seam = nextSeam();
    // The clock's estimate of a frame's wall time moves by fractions of a ms from poll to poll.
    if (std::abs(seam.heardMs - reportedSeam.heardMs) < 1.0 && seam.bpm == reportedSeam.bpm && seam.pressed == reportedSeam.pressed)
        return;
    reportedSeam = seam;
    emit SeamKnown();
}

void Player::expectRate(float trackRate, double atMs)
{
    const double rate = double(trackRate) + double(sliderOffset());
    if (!rates.expect(rate, atMs))
        return;
    qCDebug(lcPlayer) << "row" << id << "expects rate" << rate << "in" << atMs - wallClockMs() << "ms";
    syncRate();
}

void Player::processHeardEvents(qint64 heardFrame)
{
    PcmStream::Event event;
    while (stream->peekEvent(&event) && event.streamFrame <= heardFrame) {
        stream->popEvent();
        switch (event.kind) {
        case PcmStream::Event::Opened:
            break;
        case PcmStream::Event::Started:
        case PcmStream::Event::Looped:
        case PcmStream::Event::Continued:
        case PcmStream::Event::Resumed:
            passSample = keptSample(event.sample);
            passFrame = event.streamFrame;
            passOffset = event.offset;
            // A sample heard ends a run of broken ones, however the row came to it.
            if (event.kind == PcmStream::Event::Started && passSample) {
                qCDebug(lcPlayer) << "row" << id << "hears" << passSample->file;
                failures = 0;
            }
            if (event.kind == PcmStream::Event::Started)
                heardSwitch(event.token);
            // A copy at another rate takes the place of the one it continues once heard; a
            // sample drawn again (the same file, another token) is an entry of its own.
            if (event.kind == PcmStream::Event::Continued && passSample) {
                if (event.token == currentToken)
                    currentSample = passSample;
                if (UpcomingSamples::Entry *item = upcoming.find(event.token))
                    item->sample = passSample;
            }
            break;
        case PcmStream::Event::Released:
            // The row goes on where it was held (its own pause while others played).
            passFrame = event.streamFrame;
            passOffset = event.offset;
            break;
        case PcmStream::Event::Held:
            break;
        case PcmStream::Event::RanDry:
            passSample.reset();
            ranDry();
            break;
        case PcmStream::Event::Starved:
            // The row waits in silence for the disk; it should never have to.
            ++starvedCount;
            qCWarning(lcPlayer) << "stream ran dry in" << track.file << "at frame" << event.offset;
            break;
        }
        if (!playing)
            return; // the switch stopped the row; what is left belongs to no run
    }
}

void Player::heardSwitch(quint64 token)
{
    if (token == upcoming.next().token && upcoming.next().sample) {
        // The stream moved on at the sample's end (or at a bar line, pressed): now it is heard,
        // the row does what next() does, with the audio already in place. Only a row that went on
        // by itself keeps its place among the matched rows; a press is a start.
        const bool pressed = planned == Planned::Next && token == plannedToken;
        placed = { upcoming.next().file, upcoming.next().sample, token };
        planned = Planned::None;
        history.pushPast(track);
        movingOnByItself = !pressed;
        advance(true);
        movingOnByItself = false;
        return;
    }
    if (planned != Planned::None && token == plannedToken) {
        const Planned kind = planned;
        planned = Planned::None;
        placed = { kind == Planned::Previous ? history.lastPast().file : track.file, keptSample(token), token };
        if (kind == Planned::Previous)
            doPrevious(true);
        else
            doNext();
    }
}

void Player::ranDry()
{
    if (upcoming.next().pending())
        return; // still decoding: the stream takes it the moment it is queued
    if (!currentFailure.isEmpty() && failures >= kMaxFailures) {
        // Named is the sample that failed last, not the good one heard before it.
        stopAfterBrokenRun(failedFile.isEmpty() ? track.file : failedFile, currentFailure);
        return;
    }
    doNext();
}

void Player::stretch(Sample sample, double rate, std::function<void(Sample)> done)
{
    stretching = true;
    decoder.start([this, sample = std::move(sample), rate, done = std::move(done)] {
        Sample stretched = TimeStretch::stretch(sample, rate);
        QMetaObject::invokeMethod(
            this,
            [this, done, stretched] {
                stretching = false;
                done(stretched);
            },
            Qt::QueuedConnection);
    });
}

void Player::syncRate()
{
    if (stretching || !playing || disabled || !clock().running())
        return;
    rates.dropPassedExpectation(wallClockMs(), double(targetRate()));
    if (stream->jumpPending()) {
        // One change at a time: a switch or a copy is on its way into the stream. The sample
        // queued after the current one is not part of it.
        if (planned != Planned::None)
            syncPlacedRate();
        else
            syncUpcomingRate();
        return;
    }
    PcmStream::Event served;
    const Sample heard = stream->lastSwitch(&served) ? keptSample(served.sample) : nullptr;
    const qint64 servedFrame = stream->servedFrames();
    const bool stretchable = heard != nullptr;
    // What the stream serves now is heard a moment from now, at the rate wanted then.
    const double servedWanted = rateWantedAt(clock().wallMsFor(framesToMs(servedFrame)));
    if (stretchable && !sameRate(heard->rate, servedWanted)) {
        qCDebug(lcPlayer) << "row" << id << "stretches" << heard->file << "to" << servedWanted;
        stretch(heard, servedWanted, [this](Sample stretched) { continueAtRate(stretched); });
        return;
    }
    // A change the tempo controller is about to make: its copy goes in at the frame heard then.
    // (At the row's own seam the sample drawn ahead starts at that rate instead.)
    const Seam seam = nextSeam();
    const RateSchedule::Expected expected = rates.expected();
    const bool ownSeam = seam.heardMs >= 0 && std::abs(seam.heardMs - expected.atMs) < kSameSeamMs;
    // A change far ahead is made ready once it comes near: a copy waiting in the stream would
    // hold back any change that comes before it.
    const bool near = expected.atMs - wallClockMs() < kMakeReadyAheadMs;
    if (stretchable && expected.atMs >= 0 && near && !ownSeam && !sameRate(heard->rate, expected.rate)) {
        const qint64 at = msToFrames(clock().streamMsAt(expected.atMs));
        const bool sameSampleThen = repeat || served.offset + (at - served.streamFrame) < heard->frames();
        if (sameSampleThen && at >= servedFrame + msToFrames(kSwitchMarginMs)) {
            qCDebug(lcPlayer) << "row" << id << "makes ready" << heard->file << "at" << expected.rate << "for"
                              << expected.atMs - wallClockMs() << "ms from now";
            stretch(heard, expected.rate, [this, planned = expected, at](Sample stretched) {
                const RateSchedule::Expected &current = rates.expected();
                if (std::abs(current.atMs - planned.atMs) >= kSameSeamMs || !stretched || !sameRate(stretched->rate, current.rate)
                    || at < stream->servedFrames() + msToFrames(kSwitchMarginMs))
                    return; // changed or too late meanwhile: the poll goes on from what is wanted now
                continueInCopy(stretched, at);
            });
            return;
        }
    }
    syncUpcomingRate();
}

void Player::syncUpcomingRate()
{
    // The sample drawn ahead is made ready at the rate it will most likely start at. A row that
    // repeats does not go on to it: it is made ready once repeat is turned off.
    // A sample placed on a bar line is a switch of its own, not the queued one.
    if (stretching || repeat || planned != Planned::None || !upcoming.next().sample || upcoming.next().token == unqueuedToken)
        return;
    PcmStream::Event served;
    if (upcoming.next().servedAt >= 0 || (stream->lastSwitch(&served) && served.token == upcoming.next().token))
        return; // served already: it changes as the current sample does
    const Seam seam = nextSeam();
    const double startRate = rateWantedAt(seam.heardMs >= 0 ? seam.heardMs : wallClockMs());
    if (sameRate(upcoming.next().sample->rate, startRate))
        return;
    const quint64 token = upcoming.next().token;
    qCDebug(lcPlayer) << "row" << id << "stretches the next sample" << upcoming.next().file << "to" << startRate;
    stretch(upcoming.next().sample, startRate, [this, token](Sample stretched) {
        if (upcoming.next().token != token || !stretched)
            return;
        keep(stretched, token);
        const bool requeued = stream->requeue(stretched, token);
        qCDebug(lcPlayer) << "row" << id << "next sample at rate" << stretched->rate << (requeued ? "queued" : "too late");
        if (requeued)
            upcoming.next().sample = stretched;
        else
            unqueuedToken = token; // not in the queue (any more): no use making it again
    });
}

void Player::syncPlacedRate()
{
    if (!plannedSample || plannedSample->streamed())
        return; // a song is bent as it streams, from where it is heard: its copy follows once it plays
    const double wanted = rateWantedAt(clock().wallMsFor(framesToMs(plannedFrame)));
    if (sameRate(plannedSample->rate, wanted))
        return;
    const quint64 token = plannedToken;
    const auto place = [this, token](const Sample &copy) {
        if (planned == Planned::None || plannedToken != token || !copy
            || plannedFrame < stream->servedFrames() + msToFrames(kSwitchMarginMs))
            return;
        keep(copy, token);
        const bool replaced = stream->rejump(copy, token);
        qCDebug(lcPlayer) << "row" << id << "pressed sample at rate" << copy->rate << (replaced ? "placed" : "too late");
        // Too late, the switch has happened: the copy heard then catches up like any other.
        plannedSample = copy;
    };
    // A copy made for the sample while it was still queued may be at that rate already.
    if (const Sample made = keptSample(token); made && sameRate(made->rate, wanted)) {
        place(made);
        return;
    }
    qCDebug(lcPlayer) << "row" << id << "stretches the sample pressed on to" << wanted;
    stretch(plannedSample, wanted, place);
}

double Player::rateWantedAt(double wallMs) const
{
    return rates.wantedAt(wallMs, double(targetRate()));
}

void Player::continueAtRate(const Sample &stretched)
{
    if (!stretched || !playing || !clock().running() || stream->jumpPending())
        return;
    const qint64 at = stream->servedFrames() + msToFrames(kSwitchMarginMs);
    if (!sameRate(stretched->rate, rateWantedAt(clock().wallMsFor(framesToMs(at)))))
        return; // the poll tries again with what is wanted now
    continueInCopy(stretched, at);
}

bool Player::continueInCopy(const Sample &copy, qint64 at)
{
    if (!copy || !playing || !clock().running() || stream->jumpPending() || at < stream->servedFrames())
        return false;
    PcmStream::Event served;
    const Sample heard = stream->lastSwitch(&served) ? keptSample(served.sample) : nullptr;
    if (!heard || &heard->original() != &copy->original() || heard->frames() == 0)
        return false; // the stream has moved on to another sample meanwhile
    qint64 position = served.offset + (at - served.streamFrame);
    if (position >= heard->frames()) {
        if (!repeat)
            return false; // the next sample starts first; its own copy follows
        position %= heard->frames();
    }
    const double sourceFrame = rates.caughtUpSourceFrame(position, heard->rate, served.copySince, at);
    const double owed = sourceFrame - double(position) * heard->rate;
    const qint64 length = copy->frames();
    qint64 offset = qint64(std::llround(sourceFrame / copy->rate)) % length;
    if (offset < 0)
        offset += length;
    qCDebug(lcPlayer) << "row" << id << "goes on at rate" << copy->rate << "from" << heard->rate << "at frame" << at
                      << "sample frame" << offset << "owed" << owed;
    keep(copy, served.token);
    stream->continueIn(copy, served.token, offset, at, kRateCrossfadeFrames);
    return true;
}

double Player::timelineMsAt(double wallMs) const
{
    if (clock().running())
        return clock().streamMsAt(wallMs);
    if (clock().paused())
        return clock().heardMs(qint64(wallMs));
    return framesToMs(engine->readHead());
}

void Player::updatePosition(qint64 heardFrame)
{
    if (passSample)
        sliderView.follow(heardFrame - passFrame + passOffset, passSample->frames());
}

void Player::syncTimer()
{
    engine->tickFor(stream.get(), playing);
}

void Player::changePosition(int newPosition)
{
    qCDebug(lcPlayer) << "changePosition" << newPosition;
    // While the user drags, the handle is theirs; the seek follows the release.
    if (sliderView.heldByUser())
        return;
    if (!currentSample) {
        // Still decoding: the sample starts from there once it is ready.
        if (!track.file.isEmpty())
            pendingPosition = newPosition;
        return;
    }
    restartAudio(currentSample->frames() * qBound(0, newPosition, 100) / 100);
}
