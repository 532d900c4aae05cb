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
};

QTEST_MAIN(TestBenchFigures)
#include "test_bench_figures.moc"
