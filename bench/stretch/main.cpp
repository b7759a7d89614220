// Where a loop's stretched copy puts its beats: click loops at three BPMs are stretched to the
// rates matching gives (near 1) and to wide ones, played three passes back to back, and every
// click found is compared with where the rate puts it. This is the floor under how closely
// matched rows can be heard together, measured without the audio path. The same for a click
// song streamed from disk and stretched as it streams.
// Prints "key: value" lines.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench/audio/clicks.h"
#include "player/decodedsample.h"
#include "player/pcmformat.h"
#include "player/sampledecoder.h"
#include "player/timestretch.h"
#include "tools/audiogen.h"

namespace {

constexpr int kClicks = 8; // two bars, a click on every beat

// The farthest any click of the copy lands from its place, in ms.
double worstBeatErrorMs(int bpm, double pitch, double rate)
{
    const double loopSeconds = kClicks * 60.0 / bpm;
    const AudioGen::Pcm pcm = AudioGen::clickLoop(loopSeconds, kClicks, pitch, 0.25);
    auto source = std::make_shared<DecodedSample>();
    source->samples.assign(pcm.samples.begin(), pcm.samples.end());
    const std::shared_ptr<const DecodedSample> copy = TimeStretch::stretch(source, rate);
    std::vector<float> mono;
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i + 1 < copy->samples.size(); i += 2)
            mono.push_back(float(copy->samples[i]) / 32768.0f);
    const double beatFrames = double(source->frames()) / kClicks / rate;
    double worst = 0;
    for (qint64 onset : Clicks::burstOnsets(mono, pitch, 0.25, pcm.sampleRate * 15 / 100)) {
        const double place = std::round(double(onset) / beatFrames) * beatFrames;
        worst = std::max(worst, std::abs(double(onset) - place) * 1000.0 / pcm.sampleRate);
    }
    return worst;
}

// Worst and 95th-percentile distance, in ms, of a streamed click song's stretched clicks from
// their places (-1 when the song cannot be made).
std::pair<double, double> songBeatErrorMs(int bpm, double pitch, double rate)
{
    QTemporaryDir dir;
    const double seconds = double(SampleDecoder::streamAboveFrames()) / PcmFormat::kRate + 30.0;
    const int clicks = int(seconds * bpm / 60);
    const QString path = dir.filePath(QStringLiteral("song.wav"));
    if (!AudioGen::writeWav(path, AudioGen::clickLoop(double(clicks) * 60.0 / bpm, clicks, pitch, 0.2)))
        return { -1, -1 };
    const std::shared_ptr<const DecodedSample> song = SampleDecoder::load(path, nullptr);
    const std::shared_ptr<const DecodedSample> copy = song ? TimeStretch::stretch(song, rate) : nullptr;
    if (!copy)
        return { -1, -1 };
    std::vector<float> mono;
    std::vector<qint16> piece(2048);
    for (qint64 at = 0, waits = 0; at < copy->frames() && waits < 20000;) {
        copy->prepare(at);
        const qint64 got = copy->copy(piece.data(), at, 1024);
        if (got == 0) {
            ++waits;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        for (qint64 i = 0; i < got; ++i)
            mono.push_back(float(piece[size_t(2 * i)]) / 32768.0f);
        at += got;
    }
    const double beatFrames = 60.0 * PcmFormat::kRate / bpm / rate;
    std::vector<double> errors;
    for (qint64 onset : Clicks::burstOnsets(mono, pitch, 0.2, PcmFormat::kRate * 15 / 100)) {
        const double place = std::round(double(onset) / beatFrames) * beatFrames;
        errors.push_back(std::abs(double(onset) - place) * 1000.0 / PcmFormat::kRate);
    }
    if (errors.empty())
        return { -1, -1 };
    std::sort(errors.begin(), errors.end());
    return { errors.back(), errors[errors.size() * 95 / 100] };
}

double worstOver(std::initializer_list<double> rates)
{
    double worst = 0;
    for (const auto &[bpm, pitch] : { std::pair { 95, 1200.0 }, { 180, 3000.0 }, { 100, 6000.0 } })
        for (double rate : rates)
            worst = std::max(worst, worstBeatErrorMs(bpm, pitch, rate));
    return worst;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("stretch_beat_error_ms_max: %.2f\n", worstOver({ 0.95, 0.97, 0.9861, 1.0122, 1.0275, 1.05 }));
    std::printf("stretch_beat_error_ms_max_wide: %.2f\n", worstOver({ 0.8, 0.9, 1.118, 1.25, 1.5 }));
    double songWorst = 0, songP95 = 0;
    for (double rate : { 0.93, 0.9806, 1.05 }) {
        const auto [worst, p95] = songBeatErrorMs(100, 4200.0, rate);
        songWorst = std::max(songWorst, worst);
        songP95 = std::max(songP95, p95);
    }
    std::printf("stretch_song_beat_error_ms: %.2f\n", songP95);
    std::printf("stretch_song_beat_error_ms_max: %.2f\n", songWorst);
    return 0;
}
