// The real deck as a user sets it up: three rows of click loops whose names (95, 180 and 100
// BPM) match near 1:2:1, played with the transport, then a 100 BPM click song added as a track
// (which pauses and resumes the deck). The null sink is recorded for minutes; every click of row 1
// is held against the nearest click of each other row and of the song, each at a pitch of its own.
// Then the mix is exported as File > "Export Mix as Audio..." does and measured the same way.
// SAMPORA_BENCH_DECK_SECONDS shortens the recording (default 180 s); SAMPORA_BENCH_VERBOSE lists
// every click more than 1 ms from its partner on stderr.
// Prints "key: value" lines; needs the audio server bench/run starts (PULSE_SERVER).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include <sndfile.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTest>

#include "bench/audio/clicks.h"
#include "bench/audio/recorder.h"
#include "bench/support/benchsupport.h"
#include "deck/qtplayerctl.h"
#include "library/paths.h"
#include "player/player.h"
#include "player/samplememory.h"
#include "render/mixrenderer.h"
#include "tools/audiogen.h"

namespace {

constexpr double kClickLevel = 0.2;
// Rows 1-3 and the added song: multiples of 300 Hz, which Clicks::burstOnsets tells apart.
constexpr std::array<double, 4> kPitch { 1200.0, 3000.0, 6000.0, 4200.0 };
constexpr qint64 kMinClickSpacing = Recording::kRate * 15 / 100;
constexpr double kSongSeconds = 240.0;

// A deck whose Add Track is answered without a file dialog.
class Deck : public QTplayerCtl {
public:
    QString song;

protected:
    QString chooseTrackFile() override { return song; }
};

bool writeLibrary(const QString &dir)
{
    QDir(dir).removeRecursively();
    const struct {
        const char *folder;
        const char *type;
        int bpm;
    } rows[] = { { "melody", "melody", 95 }, { "beats", "beat", 180 }, { "bass", "bass", 100 } };
    QByteArray xml("<sampora>\n");
    for (size_t r = 0; r < 3; ++r) {
        const QString folder = dir + QLatin1Char('/') + QLatin1String(rows[r].folder);
        QDir().mkpath(folder);
        // Two takes, so that the rows move on to other samples at the same tempo.
        for (const char *take : { "a", "b" }) {
            const AudioGen::Pcm loop = AudioGen::clickLoop(8 * 60.0 / rows[r].bpm, 8, kPitch[r], kClickLevel);
            if (!AudioGen::writeWav(QStringLiteral("%1/%2 %3.wav").arg(folder, QLatin1String(take)).arg(rows[r].bpm), loop))
                return false;
        }
        xml += QStringLiteral(" <imported_folder path=\"%1\" melody=\"%2\" beat=\"%3\" bass=\"%4\" hipHop=\"1\" techno=\"1\" custom=\"1\"/>\n")
                   .arg(folder)
                   .arg(qstrcmp(rows[r].type, "melody") == 0)
                   .arg(qstrcmp(rows[r].type, "beat") == 0)
                   .arg(qstrcmp(rows[r].type, "bass") == 0)
                   .toUtf8();
    }
    xml += "</sampora>\n";
    QDir().mkpath(dir + QStringLiteral("/songs"));
    const AudioGen::Pcm song = AudioGen::clickLoop(kSongSeconds, int(kSongSeconds * 100 / 60), kPitch[3], kClickLevel);
    if (!AudioGen::writeWav(dir + QStringLiteral("/songs/song 100.wav"), song))
        return false;
    Paths::setProgramDir(dir);
    QFile config(Paths::configPath());
    return config.open(QIODevice::WriteOnly | QIODevice::Truncate) && config.write(xml) == xml.size();
}

struct Distances {
    std::vector<double> ms;
    int rowsHeard = 0; // rows besides row 1 with clicks in the span
};

// From every click of row 1 in [from, to) to the nearest click of each other voice, in ms.
Distances distances(const std::vector<float> &mono, qint64 from, qint64 to)
{
    std::array<std::vector<qint64>, 4> onsets;
    for (size_t v = 0; v < onsets.size(); ++v)
        onsets[v] = Clicks::burstOnsets(mono, kPitch[v], kClickLevel, kMinClickSpacing);
    const bool verbose = qEnvironmentVariableIsSet("SAMPORA_BENCH_VERBOSE");
    Distances result;
    for (size_t v = 1; v < onsets.size(); ++v)
        result.rowsHeard += std::any_of(onsets[v].begin(), onsets[v].end(), [&](qint64 at) { return at >= from && at < to; });
    for (qint64 click : onsets[0]) {
        if (click < from || click >= to)
            continue;
        for (size_t v = 1; v < onsets.size(); ++v) {
            const qint64 distance = Clicks::distanceToNearest(onsets[v], click);
            if (distance >= 0)
                result.ms.push_back(Recording::framesToMs(distance));
            if (verbose && distance >= 0 && Recording::framesToMs(distance) > 1.0)
                std::fprintf(stderr, "voice %zu at %.3f s: %.2f ms\n", v, double(click) / Recording::kRate, Recording::framesToMs(distance));
        }
    }
    return result;
}

std::vector<float> readMono(const QString &path)
{
    SF_INFO info {};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<float> frames(size_t(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    std::vector<float> mono(size_t(info.frames));
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = info.channels == 2 ? (frames[2 * i] + frames[2 * i + 1]) / 2 : frames[i];
    return mono;
}

double percentile95(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(std::ceil(0.95 * double(values.size()))) - 1)];
}

double maximum(const std::vector<double> &values)
{
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char **argv)
{
    SampleMemory::returnFreedSamplesToTheSystem(); // as the program does
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!BenchSupport::audioServerAnswers()) {
        std::fprintf(stderr, "bench_deckmix: no audio server answers (PULSE_SERVER); nothing measured\n");
        return 0;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const QString root = qEnvironmentVariableIsEmpty("SAMPORA_BENCH_DIR") ? QDir::tempPath() : qEnvironmentVariable("SAMPORA_BENCH_DIR");
    const QString dir = root + QStringLiteral("/deckmix");
    bool ok = false;
    int seconds = qEnvironmentVariableIntValue("SAMPORA_BENCH_DECK_SECONDS", &ok);
    if (!ok || seconds <= 0)
        seconds = 180;
    if (!writeLibrary(dir)) {
        std::fprintf(stderr, "bench_deckmix: cannot write the library in %s\n", qPrintable(dir));
        return 1;
    }

    int status = 0;
    {
        Deck deck;
        deck.song = dir + QStringLiteral("/songs/song 100.wav");
        deck.setVolume(100);
        Recorder recorder;
        if (!recorder.start())
            return 1;
        deck.playPause();
        QTest::qWait(3000);
        deck.addTrackClicked();
        // The song joins, matching settles in a few bars.
        QTest::qWait(6000);
        const double fromMs = Player::wallClockMs();
        QTest::qWait(seconds * 1000);
        const double toMs = Player::wallClockMs();

        const Recording recording = recorder.stop();
        const Distances live = distances(recording.mono(), recording.frameAt(fromMs), recording.frameAt(toMs));
        std::printf("deck_rows_heard: %d\n", live.rowsHeard);
        std::printf("deck_rows_together_ms: %.2f\n", percentile95(live.ms));
        std::printf("deck_rows_together_ms_max: %.2f\n", maximum(live.ms));

        RenderJob job = deck.mixToRender();
        job.bars = 32;
        job.target = dir + QStringLiteral("/export.wav");
        const std::atomic_bool cancel { false };
        const RenderResult rendered = MixRenderer::render(job, cancel);
        deck.playPause();
        if (rendered.status != RenderResult::Written) {
            std::fprintf(stderr, "bench_deckmix: export failed: %s\n", qPrintable(rendered.message));
            status = 1;
        } else {
            const std::vector<float> exported = readMono(job.target);
            const Distances offline = distances(exported, 0, qint64(exported.size()));
            std::printf("deck_export_rows_heard: %d\n", offline.rowsHeard);
            std::printf("deck_export_rows_together_ms: %.2f\n", percentile95(offline.ms));
            std::printf("deck_export_rows_together_ms_max: %.2f\n", maximum(offline.ms));
        }
    }
    Paths::setProgramDir(QString());
    return status;
}
