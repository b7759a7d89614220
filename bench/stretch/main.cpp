// Where a loop's stretched copy puts its beats: click loops at three BPMs are stretched to the
// rates matching gives (near 1) and to wide ones, played three passes back to back, and every
// click found is compared with where the rate puts it. This is the floor under how closely
// matched rows can be heard together, measured without the audio path.
// Prints "key: value" lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include <QCoreApplication>

#include "bench/audio/clicks.h"
#include "player/decodedsample.h"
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
    return 0;
}
