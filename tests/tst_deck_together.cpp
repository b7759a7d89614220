// Two rows of one deck at matched tempos as a listener hears them, recorded from the audio server:
// the second row's samples have two BPMs, so the matched rates change as it moves on; the two
// rows' beats are heard at the same moments, also right after such a change and while the output
// corrects a drift. The rows click on separate channels, so the recording tells them apart.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QSlider>
#include <QTest>

#include "deck/bargrid.h"
#include "deck/qtplayerctl.h"
#include "engine/deckengine.h"
#include "library/sampletypes.h"
#include "library/sampora.h"
#include "player/player.h"
#include "support/testsupport.h"
#include "tempo/tempoctrl.h"
#include "tools/audiogen.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBeats = 8;

// Two bars of clicks at bpm on one channel (0 left, 1 right), silence on the other.
AudioGen::Pcm clicksOnChannel(int bpm, int channel)
{
    AudioGen::Pcm pcm = AudioGen::clickLoop(kBeats * 60.0 / bpm, kBeats, 3000.0, 0.5);
    for (qsizetype i = 1 - channel; i < pcm.samples.size(); i += 2)
        pcm.samples[i] = 0;
    return pcm;
}

// Frames at which a click starts on each channel of a raw 16-bit stereo recording.
std::array<std::vector<qint64>, 2> clickStarts(const QByteArray &raw)
{
    std::array<std::vector<qint64>, 2> starts;
    const auto *s = reinterpret_cast<const qint16 *>(raw.constData());
    for (int channel = 0; channel < 2; ++channel) {
        qint64 last = -kRate;
        for (qint64 i = 0; i < raw.size() / 4; ++i) {
            if (std::abs(int(s[2 * i + channel])) < 8000)
                continue;
            if (i - last > kRate / 10)
                starts[size_t(channel)].push_back(i);
            last = i;
        }
    }
    return starts;
}

// For every click on channel 0 from frame `from` on, the distance in ms to the nearest on channel 1.
std::vector<double> apartFromChannel0(const std::array<std::vector<qint64>, 2> &starts, qint64 from)
{
    std::vector<double> apartMs;
    for (qint64 click : starts[0]) {
        if (click < from || starts[1].empty())
            continue;
        const auto nearest = std::min_element(starts[1].begin(), starts[1].end(),
            [click](qint64 a, qint64 b) { return std::abs(a - click) < std::abs(b - click); });
        apartMs.push_back(std::abs(double(*nearest - click)) * 1000.0 / kRate);
    }
    std::sort(apartMs.begin(), apartMs.end());
    return apartMs;
}

} // namespace

class TestDeckTogether : public QObject {
    Q_OBJECT

private slots:
    void matchedRowsStayOnTheBeatWhenTheRatesChange()
    {
        if (!TestSupport::audioServerAnswers())
            QSKIP("no audio server to record from");
        TempProgramDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("melody")));
        QDir().mkpath(dir.filePath(QStringLiteral("beat")));
        for (const char *take : { "a", "b" })
            AudioGen::writeWav(dir.filePath(QStringLiteral("melody/%1 95.wav").arg(QLatin1String(take))), clicksOnChannel(95, 0));
        AudioGen::writeWav(dir.filePath(QStringLiteral("beat/a 100.wav")), clicksOnChannel(100, 1));
        AudioGen::writeWav(dir.filePath(QStringLiteral("beat/b 90.wav")), clicksOnChannel(90, 1));
        dir.writeFile(QStringLiteral("config.xml"),
            "<sampora>"
            "<imported_folder path=\"melody\" melody=\"1\" beat=\"0\" bass=\"0\" hipHop=\"1\" techno=\"0\" custom=\"0\"/>"
            "<imported_folder path=\"beat\" melody=\"0\" beat=\"1\" bass=\"0\" hipHop=\"1\" techno=\"0\" custom=\"0\"/>"
            "</sampora>\n");

        // Two rows wired as the deck wires them: matched by the tempo controller, moving on
        // by themselves, quantized on the grid of the first.
        auto model = std::make_unique<Sampora>(HipHop);
        Sampora *library = model.get();
        DeckEngine deck(DeckEngine::standardArguments());
        std::array<QSlider, 2> position, tempo;
        std::array<QCheckBox, 2> hold;
        std::array<std::unique_ptr<Player>, 2> rows;
        const int types[2] = { Melody, Beat };
        for (int id = 0; id < 2; ++id) {
            tempo[size_t(id)].setRange(-16, 16);
            QAbstractSlider *p = &position[size_t(id)];
            QAbstractSlider *t = &tempo[size_t(id)];
            QAbstractButton *h = &hold[size_t(id)];
            rows[size_t(id)] = std::make_unique<Player>(id, &p, &t, &library, &h, types[id], Player::TempoFinder {}, &deck);
            rows[size_t(id)]->changeVolume(100);
        }
        Player *players[3] = { rows[0].get(), rows[1].get(), nullptr };
        Player *added[2] = {};
        TempoCTRL matching(players, added, &library);
        BarGrid grid({ rows[0].get(), rows[1].get(), nullptr, nullptr, nullptr });
        for (auto &row : rows)
            row->setBarLineFinder([&grid](double earliestMs) { return grid.nextBarLine(earliestMs); });

        // A recorder this eager makes the null sink's clock drift (about 400 ppm), so that the
        // output corrects its drift during the recording: all rows must move with it.
        QProcess parec;
        parec.start(QStringLiteral("parec"),
            { QStringLiteral("-d"), QStringLiteral("ci_sink.monitor"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=2") });
        QVERIFY(parec.waitForStarted(3000));
        QTest::qWait(300);
        rows[0]->play();
        rows[1]->play();
        QTest::qWait(1500);
        // Both move on at the next bar line; their new samples are matched.
        rows[0]->next();
        rows[1]->next();
        QTRY_VERIFY_WITH_TIMEOUT(rows[1]->pastTracks().size() >= 2, 15000);

        // Record on, noting where in the recording the matched rates change.
        QByteArray raw = parec.readAllStandardOutput();
        const qint64 settled = raw.size() / 4 + kRate;
        std::vector<qint64> rateChanges;
        float lastRate = rows[1]->playbackRate();
        QElapsedTimer recorded;
        recorded.start();
        // The second row draws its samples at random: record on until the rates have changed
        // twice, or for a minute at most.
        while (recorded.elapsed() < 22000 || (rateChanges.size() < 2 && recorded.elapsed() < 60000)) {
            QTest::qWait(10);
            raw += parec.readAllStandardOutput();
            if (rows[1]->playbackRate() != lastRate) {
                lastRate = rows[1]->playbackRate();
                rateChanges.push_back(raw.size() / 4);
            }
        }
        // Both pressed at the same bar line: each went to the end as it was heard, in either order.
        QList<int> matched = matching.activeIds();
        std::sort(matched.begin(), matched.end());
        QCOMPARE(matched, (QList<int> { 0, 1 }));
        for (auto &row : rows)
            row->stop();
        parec.terminate();
        parec.waitForFinished(3000);
        raw += parec.readAllStandardOutput();
        QVERIFY2(!rateChanges.empty(), "the matched rates changed as the second row moved on");

        const auto starts = clickStarts(raw);
        QVERIFY2(starts[0].size() >= 20 && starts[1].size() >= 20,
            qPrintable(QStringLiteral("%1 and %2 clicks").arg(starts[0].size()).arg(starts[1].size())));
        // Beats after a change of the matched rates are judged on their own: the rows change
        // together at the seam that makes them, with copies made ready before it is heard.
        std::vector<double> apartMs, afterChangeMs;
        for (qint64 click : starts[0]) {
            if (click < settled)
                continue;
            const auto nearest = std::min_element(starts[1].begin(), starts[1].end(),
                [click](qint64 a, qint64 b) { return std::abs(a - click) < std::abs(b - click); });
            const double apart = std::abs(double(*nearest - click)) * 1000.0 / kRate;
            apartMs.push_back(apart);
            const bool afterChange = std::any_of(rateChanges.begin(), rateChanges.end(),
                [click](qint64 change) { return click > change - kRate / 5 && click < change + 2 * kRate; });
            if (afterChange)
                afterChangeMs.push_back(apart);
        }
        std::sort(apartMs.begin(), apartMs.end());
        std::sort(afterChangeMs.begin(), afterChangeMs.end());
        QVERIFY2(apartMs.size() >= 10 && !afterChangeMs.empty(),
            qPrintable(QStringLiteral("%1 beats, %2 after a change").arg(apartMs.size()).arg(afterChangeMs.size())));
        // The rows are mixed into one stream, so nothing but where each is placed on the deck's
        // frames sets them apart: not the audio server, not a drift correction of the output. The
        // time-stretch moves a transient by a fraction of a ms. A change of rate still catches up
        // by the wall clock, and on a busy machine can leave a row a few ms off for a while.
        const double median = apartMs[apartMs.size() / 2];
        const double afterChange = afterChangeMs[afterChangeMs.size() * 3 / 4];
        qInfo("beats %.2f ms apart (median), %.2f ms after a change (3 in 4), worst %.2f ms", median, afterChange, apartMs.back());
        QVERIFY2(median <= 1.0 && afterChange <= 2.0 && apartMs.back() <= 10.0,
            qPrintable(QStringLiteral("beats %1 ms apart (median), %2 ms in the 2 s after a change (3 in 4 within), worst %3 ms")
                           .arg(median)
                           .arg(afterChange)
                           .arg(apartMs.back())));
    }

    // The transport starts every row; the rows whose samples are ready later join the first on
    // its next bar line, and matching then bends the first row's tempo: they still land on its
    // beat, not where that bar line was before the bend.
    void rowsStartedTogetherLandOnTheFirstRowsBeat()
    {
        if (!TestSupport::audioServerAnswers())
            QSKIP("no audio server to record from");
        TempProgramDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("melody")));
        QDir().mkpath(dir.filePath(QStringLiteral("beat")));
        QDir().mkpath(dir.filePath(QStringLiteral("bass")));
        AudioGen::writeWav(dir.filePath(QStringLiteral("melody/a 95.wav")), clicksOnChannel(95, 0));
        AudioGen::writeWav(dir.filePath(QStringLiteral("beat/a 180.wav")), clicksOnChannel(180, 1));
        AudioGen::writeWav(dir.filePath(QStringLiteral("bass/a 100.wav")), AudioGen::tone(kBeats * 60.0 / 100, 100.0, 0.0));
        dir.writeFile(QStringLiteral("config.xml"),
            "<sampora>"
            "<imported_folder path=\"melody\" melody=\"1\" beat=\"0\" bass=\"0\" hipHop=\"1\" techno=\"0\" custom=\"0\"/>"
            "<imported_folder path=\"beat\" melody=\"0\" beat=\"1\" bass=\"0\" hipHop=\"1\" techno=\"0\" custom=\"0\"/>"
            "<imported_folder path=\"bass\" melody=\"0\" beat=\"0\" bass=\"1\" hipHop=\"1\" techno=\"0\" custom=\"0\"/>"
            "</sampora>\n");

        QTplayerCtl deck;
        deck.setVolume(100);
        QProcess parec;
        parec.start(QStringLiteral("parec"),
            { QStringLiteral("-d"), QStringLiteral("ci_sink.monitor"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=10") });
        QVERIFY(parec.waitForStarted(3000));
        QTest::qWait(300);
        deck.playPause();
        QTest::qWait(12000);
        deck.playPause();
        parec.terminate();
        parec.waitForFinished(3000);
        const QByteArray raw = parec.readAllStandardOutput();

        // From the fourth second on: every row has joined and been matched.
        const std::vector<double> apartMs = apartFromChannel0(clickStarts(raw), 4 * kRate);
        QVERIFY2(apartMs.size() >= 10, qPrintable(QStringLiteral("%1 beats of the first row").arg(apartMs.size())));
        qInfo("beats %.2f ms apart (median), worst %.2f ms", apartMs[apartMs.size() / 2], apartMs.back());
        QVERIFY2(apartMs[apartMs.size() / 2] <= 1.0 && apartMs.back() <= 2.0,
            qPrintable(QStringLiteral("beats %1 ms apart (median), worst %2 ms").arg(apartMs[apartMs.size() / 2]).arg(apartMs.back())));
    }
};

QTEST_MAIN(TestDeckTogether)
#include "tst_deck_together.moc"
