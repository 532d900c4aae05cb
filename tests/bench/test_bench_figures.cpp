// `make bench` must not pass with a row that gave a wrong result or was never
// timed: the figures' table fails the run for both, and only for them.
#include "bench/bench_figures.h"

#include <QtTest>

class TestBenchFigures : public QObject
{
    Q_OBJECT

private slots:
    void failsOnAWrongOrMissingRowOnly_data()
    {
        QTest::addColumn<double>("anchor");
        QTest::addColumn<double>("launcher");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("failed");
        QTest::newRow("both sides timed") << 0.01 << 0.02 << false << false;
        QTest::newRow("launcher wrong") << 0.01 << -1.0 << false << true;
        QTest::newRow("anchor wrong") << -1.0 << 0.02 << false << true;
        QTest::newRow("never timed") << 0.0 << 0.0 << true << true;
    }
    void failsOnAWrongOrMissingRowOnly()
    {
        QFETCH(double, anchor);
        QFETCH(double, launcher);
        QFETCH(bool, missing);
        QFETCH(bool, failed);
        bench::Figures figures;
        // A good row first: a later bad one still fails the run.
        figures.add("good", "a", "-", [] { return 0.01; }, [] { return 0.01; });
        QVERIFY(!figures.failed());
        int launcherRuns = 0;
        if (missing) {
            figures.missing("row", "a", "-", "its set-up failed");
        } else {
            figures.add("row", "a", "-", [&] { return anchor; }, [&] {
                ++launcherRuns;
                return launcher;
            });
            QVERIFY(launcherRuns >= 1);
        }
        QCOMPARE(figures.failed(), failed);
    }

    // A range of the median that holds it 95 % of the time: the order
    // statistics of the binomial rule, and none below six values.
    void medianRangeTakesTheBinomialRanks_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("5: too few") << 5 << false << 0.0 << 0.0;
        QTest::newRow("6: the extremes") << 6 << true << 1.0 << 6.0;
        QTest::newRow("8: still the extremes") << 8 << true << 1.0 << 8.0;
        QTest::newRow("9: one in from each end") << 9 << true << 2.0 << 8.0;
        QTest::newRow("20: the 6th and the 15th") << 20 << true << 6.0 << 15.0;
    }
    void medianRangeTakesTheBinomialRanks()
    {
        QFETCH(int, count);
        QFETCH(bool, valid);
        QFETCH(double, low);
        QFETCH(double, high);
        // 1..count, given from the largest down.
        std::vector<double> values;
        for (int i = count; i >= 1; --i)
            values.push_back(i);
        const bench::Interval range = bench::medianInterval95(values);
        QCOMPARE(range.valid, valid);
        if (valid) {
            QCOMPARE(range.low, low);
            QCOMPARE(range.high, high);
        }
        QCOMPARE(bench::quantile({4, 1, 3, 2}, 0.25), 1.75);
    }

    // Pairs alternate which side runs first, and each result stays its side's.
    void pairsAlternateTheirOrder()
    {
        QString order;
        for (int pair = 0; pair < 4; ++pair) {
            const auto [a, b] = bench::alternatingPair<int>(pair, [&] { order += u'a'; return 1; },
                                                           [&] { order += u'b'; return 2; });
            QCOMPARE(a, 1);
            QCOMPARE(b, 2);
        }
        QCOMPARE(order, QStringLiteral("abbaabba"));
    }
};

QTEST_MAIN(TestBenchFigures)
#include "test_bench_figures.moc"
