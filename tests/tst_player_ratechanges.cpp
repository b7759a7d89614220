// The catch-up a copy of a sample owes when it is heard after the rate was changed: the frames
// the rates set on the deck's timeline would have played, less those the copy played.
#include <cmath>
#include <optional>

#include <QTest>

#include "player/pcmformat.h"
#include "player/ratechanges.h"

// Registers the optional change as a metatype so it can be a QTest data column and be fetched in
// owedFrames.
Q_DECLARE_METATYPE(std::optional<RateChanges::Change>)

namespace {

// Converts the millisecond columns into the frame counts that owedFrames returns.
constexpr double kFramesPerMs = PcmFormat::kRate / 1000.0;

} // namespace

class TestPlayerRateChanges : public QObject {
    Q_OBJECT

private slots:
    void owedFrames_data()
    {
        QTest::addColumn<QList<double>>("changedAt"); // recorded in this order
        QTest::addColumn<QList<double>>("rates");
        QTest::addColumn<std::optional<RateChanges::Change>>("expected");
        QTest::addColumn<double>("fromMs");
        QTest::addColumn<double>("toMs");
        QTest::addColumn<double>("heardRate");
        QTest::addColumn<double>("owedMs"); // in ms of the sample at rate 1

        const std::optional<RateChanges::Change> none;
        QTest::newRow("nothing recorded")
            << QList<double> {} << QList<double> {} << none << 0.0 << 1000.0 << 1.0 << 0.0;
        QTest::newRow("the copy is at the rate")
            << QList<double> { 0 } << QList<double> { 1.5 } << none << 0.0 << 1000.0 << 1.5 << 0.0;
        // Owed is the span times the rate gap: 1000 ms × (1.5 − 1.0) = 500 ms.
        QTest::newRow("faster than heard")
            << QList<double> { 0 } << QList<double> { 1.5 } << none << 0.0 << 1000.0 << 1.0 << 500.0;
        // A copy that ran ahead of a slower rate owes negative frames: 1000 × (0.5 − 1.0) = −500.
        QTest::newRow("slower than heard")
            << QList<double> { 0 } << QList<double> { 0.5 } << none << 0.0 << 1000.0 << 1.0 << -500.0;
        // Only 600 to 1000 counts: 400 × (2.0 − 1.0) = 400.
        QTest::newRow("counted from the start asked for")
            << QList<double> { 0 } << QList<double> { 2.0 } << none << 600.0 << 1000.0 << 1.0 << 400.0;
        // The span ends at 400, before the only change at 500, so no rate applies and nothing is
        // owed.
        QTest::newRow("nothing owed before the first change")
            << QList<double> { 500 } << QList<double> { 2.0 } << none << 0.0 << 400.0 << 1.0 << 0.0;
        QTest::newRow("each span at its own rate") << QList<double> { 0, 500 } << QList<double> { 1.0, 2.0 }
                                                   << none << 0.0 << 1000.0 << 1.0 << 500.0;
        // Recording 500 drops the change at 800: 500 × 0.2 + 500 × 0.5 = 100 + 250 = 350.
        QTest::newRow("an earlier change replaces later ones")
            << QList<double> { 0, 800, 500 } << QList<double> { 1.2, 2.0, 1.5 } << none << 0.0 << 1000.0
            << 1.0 << 350.0;
        QTest::newRow("a change at the same moment replaces it")
            << QList<double> { 0, 0 } << QList<double> { 2.0, 1.5 } << none << 0.0 << 1000.0 << 1.0 << 500.0;
        // 0 to 500 at 1.0 owes nothing; the expected 2.0 from 500 owes 500 × 1.0.
        QTest::newRow("an expected change counts from its moment")
            << QList<double> { 0 } << QList<double> { 1.0 }
            << std::optional<RateChanges::Change>({ 500, 2.0 }) << 0.0 << 1000.0 << 1.0 << 500.0;
        QTest::newRow("an expected change alone")
            << QList<double> {} << QList<double> {} << std::optional<RateChanges::Change>({ 500, 2.0 }) << 0.0
            << 1000.0 << 1.0 << 500.0;
        // The expected change at 500 falls before the recorded one at 600 and is ignored, so every
        // span runs at 1.0 and owes 0.
        QTest::newRow("an expected change before the last one is stale")
            << QList<double> { 0, 600 } << QList<double> { 1.0, 1.0 }
            << std::optional<RateChanges::Change>({ 500, 2.0 }) << 0.0 << 1000.0 << 1.0 << 0.0;

        // Only the latest changes are kept: the oldest of 17 is forgotten.
        QList<double> at;
        QList<double> rates;
        for (int i = 0; i < 17; ++i) {
            at << 100.0 * i;
            rates << 2.0;
        }
        // With the change at 0 dropped, 0 to 100 owes nothing and 100 to 200 at 2.0 owes 100.
        QTest::newRow("the oldest change forgotten") << at << rates << none << 0.0 << 200.0 << 1.0 << 100.0;
    }

    void owedFrames()
    {
        QFETCH(QList<double>, changedAt);
        QFETCH(QList<double>, rates);
        QFETCH(std::optional<RateChanges::Change>, expected);
        QFETCH(double, fromMs);
        QFETCH(double, toMs);
        QFETCH(double, heardRate);
        QFETCH(double, owedMs);

        RateChanges changes;
        // Recorded in the row's order, because a later record at an earlier moment drops changes
        // after it.
        for (qsizetype i = 0; i < changedAt.size(); ++i)
            changes.record(changedAt[i], rates[i]);
        const double owed = changes.owedFrames(fromMs, toMs, heardRate, expected);
        // The failure message shows the owed amount converted back to milliseconds, for comparison
        // with owedMs.
        QVERIFY2(
            std::abs(owed - owedMs * kFramesPerMs) < 1e-6, qPrintable(QString::number(owed / kFramesPerMs)));
    }
};

QTEST_GUILESS_MAIN(TestPlayerRateChanges)
#include "tst_player_ratechanges.moc"
