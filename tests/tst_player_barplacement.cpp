// Where a row's own next bar line falls: counted in its sample's own frames from the copy heard
// now, at the rates it goes on at.
#include <optional>

#include <QTest>

#include "player/barplacement.h"
#include "player/pcmformat.h"

Q_DECLARE_METATYPE(BarPlacement::Pass)
Q_DECLARE_METATYPE(BarPlacement::Ahead)

namespace {

constexpr double kFramesPerMs = PcmFormat::kRate / 1000.0;

// A loop of 120 BPM (a bar lasts 2 s) of `seconds` at rate 1, in a copy at copyRate heard from
// stream time startMs.
BarPlacement::Pass loop(double seconds, double copyRate = 1.0, double startMs = 0.0)
{
    return { qint64(seconds * PcmFormat::kRate / copyRate), copyRate, PcmFormat::msToFrames(startMs), 0, 120 };
}

BarPlacement::Ahead atRate(double rate)
{
    BarPlacement::Ahead ahead;
    ahead.rate = rate;
    return ahead;
}

BarPlacement::Ahead changing(double rate, double atMs, double toRate)
{
    BarPlacement::Ahead ahead = atRate(rate);
    ahead.changeStreamMs = atMs;
    ahead.changeRate = toRate;
    return ahead;
}

BarPlacement::Ahead pressed(double rate, double atMs)
{
    BarPlacement::Ahead ahead = atRate(rate);
    ahead.pressedFrame = PcmFormat::msToFrames(atMs);
    return ahead;
}

} // namespace

class TestPlayerBarPlacement : public QObject {
    Q_OBJECT

private slots:
    void nextOwnBarLine_data()
    {
        QTest::addColumn<BarPlacement::Pass>("pass");
        QTest::addColumn<BarPlacement::Ahead>("ahead");
        QTest::addColumn<double>("owedMs"); // what the copy owes, in ms of the sample at rate 1
        QTest::addColumn<double>("streamMs");
        QTest::addColumn<double>("barMs"); // negative: none

        QTest::newRow("the next bar line") << loop(10) << atRate(1) << 0.0 << 500.0 << 2000.0;
        QTest::newRow("a bar line at that moment") << loop(10) << atRate(1) << 0.0 << 2000.0 << 2000.0;
        QTest::newRow("a faster copy") << loop(10, 2) << atRate(2) << 0.0 << 500.0 << 1000.0;
        QTest::newRow("a copy slower than wanted") << loop(10, 0.5) << atRate(1) << 0.0 << 500.0 << 2250.0;
        QTest::newRow("a start placed ahead is on a line") << loop(10, 1, 1000) << atRate(1) << 0.0 << 500.0 << 1000.0;
        QTest::newRow("past the end, the next pass's first frame") << loop(3) << atRate(1) << 0.0 << 2500.0 << 3000.0;
        QTest::newRow("what the copy owes brings it nearer") << loop(10) << atRate(1) << 500.0 << 500.0 << 1500.0;
        QTest::newRow("an expected change from its moment") << loop(10) << changing(1, 1000, 2) << 0.0 << 500.0 << 1500.0;
        QTest::newRow("a change after the line") << loop(10) << changing(1, 3000, 2) << 0.0 << 500.0 << 2000.0;
        // Until the pressed switch the copy heard plays on as it is: nothing owed, no new rate.
        QTest::newRow("before a pressed switch") << loop(10) << pressed(2, 3000) << 500.0 << 500.0 << 2000.0;
        QTest::newRow("a pressed switch comes first") << loop(10) << pressed(1, 1200) << 0.0 << 500.0 << 1200.0;
        QTest::newRow("a pressed switch heard already") << loop(10) << pressed(1, 400) << 0.0 << 500.0 << 2000.0;
        QTest::newRow("no rate, no line") << loop(10) << atRate(0) << 0.0 << 500.0 << -1.0;
    }

    void nextOwnBarLine()
    {
        QFETCH(BarPlacement::Pass, pass);
        QFETCH(BarPlacement::Ahead, ahead);
        QFETCH(double, owedMs);
        QFETCH(double, streamMs);
        QFETCH(double, barMs);

        const auto owed = [owedMs](double, double) { return owedMs * kFramesPerMs; };
        const std::optional<double> bar = BarPlacement::nextOwnBarLine(pass, ahead, streamMs, owed);
        if (barMs < 0) {
            QVERIFY(!bar);
            return;
        }
        QVERIFY(bar);
        QVERIFY2(qAbs(*bar - barMs) < 0.05, qPrintable(QString::number(*bar)));
    }
};

QTEST_GUILESS_MAIN(TestPlayerBarPlacement)
#include "tst_player_barplacement.moc"
