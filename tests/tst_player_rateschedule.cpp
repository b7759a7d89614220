// The rate a row wants at a moment, and when a change it was set to counts from: a change the
// tempo controller announced for a seam counts from the seam, however late it is set.
#include <QTest>

#include "player/pcmformat.h"
#include "player/rateschedule.h"

namespace {

constexpr double kFramesPerMs = PcmFormat::kRate / 1000.0;

// Wall time and deck time alike.
RateSchedule schedule()
{
    return RateSchedule([](double wallMs) { return wallMs; });
}

} // namespace

class TestPlayerRateSchedule : public QObject {
    Q_OBJECT

private slots:
    void changeCountsFrom_data()
    {
        QTest::addColumn<double>("expectedRate"); // announced for 1000 ms
        QTest::addColumn<double>("setRate");
        QTest::addColumn<double>("setAtMs");
        QTest::addColumn<double>("countsFromMs");

        QTest::newRow("set late, counted from the seam") << 1.5 << 1.5 << 1030.0 << 1000.0;
        QTest::newRow("set a moment early, counted from then") << 1.5 << 1.5 << 990.0 << 990.0;
        QTest::newRow("another rate counts from when it is set") << 1.5 << 1.2 << 1030.0 << 1030.0;
        QTest::newRow("set well before the seam") << 1.5 << 1.5 << 500.0 << 500.0;
    }

    void changeCountsFrom()
    {
        QFETCH(double, expectedRate);
        QFETCH(double, setRate);
        QFETCH(double, setAtMs);
        QFETCH(double, countsFromMs);

        RateSchedule rates = schedule();
        QVERIFY(rates.expect(expectedRate, 1000));
        QVERIFY(rates.set(setRate, setAtMs));
        rates.forgetExpected();
        const double owed = rates.owedSince(0, 2000, 1.0);
        QCOMPARE(qRound(owed), qRound((2000 - countsFromMs) * kFramesPerMs * (setRate - 1.0)));
    }

    void expectation()
    {
        RateSchedule rates = schedule();
        QVERIFY(rates.expect(1.5, 1000));
        QVERIFY2(!rates.expect(1.5, 1010), "the same seam, a little later as the clock learns");
        QCOMPARE(rates.wantedAt(900, 1.0), 1.0);
        QCOMPARE(rates.wantedAt(985, 1.0), 1.5);

        // Kept until the controller sets it, or for a while after its moment.
        rates.dropPassedExpectation(1100, 1.0);
        QCOMPARE(rates.expected().atMs, 1000.0);
        rates.dropPassedExpectation(1100, 1.5);
        QVERIFY(rates.expected().atMs < 0);
        QVERIFY(rates.expect(1.5, 1000));
        rates.dropPassedExpectation(1300, 1.0);
        QVERIFY(rates.expected().atMs < 0);

        // A change set long before it was not foreseen after all.
        QVERIFY(rates.expect(1.5, 1000));
        QVERIFY(rates.set(1.2, 500));
        QVERIFY(rates.expected().atMs < 0);
        QVERIFY2(!rates.set(1.2, 600), "at that rate already");
    }

    void catchUpIsCapped()
    {
        RateSchedule rates = schedule();
        rates.set(2.0, 0);
        QCOMPARE(qRound(rates.owedSince(0, 20000, 1.0)), qRound(10000 * kFramesPerMs));
    }
};

QTEST_GUILESS_MAIN(TestPlayerRateSchedule)
#include "tst_player_rateschedule.moc"
