// The first visit of the knowledge base, on an X display (tools/bench runs it
// under Xvfb): the launcher's window, signed in with the screenshot program's
// sample state and backend, on the versions page; a click on the rail's
// Knowledge Base entry, and dumps of the window's area on the screen every
// 25 ms from a connection of its own until the page's web views have loaded
// and one more second passed. A dump is blank when (nearly) all of it is one
// colour. The UI thread's longest stall from the click until then is printed
// beside its idle floor. Each visit runs in a fresh process (only a first web
// view shows the fault), calm and beside 8 busy processes, on the scene graph
// the launcher chooses here and with the GPU path forced (Xvfb's OpenGL is
// Mesa's llvmpipe). Printed, never asserted.
#include "bench/bench_figures.h"
#include "bench/bench_fresh_process.h"
#include "bench/bench_sample_window.h"
#include "bench/bench_support.h"
#include "bench/ui_stall_meter.h"
#include "launcher/app/my_app.h"
#include "launcher/app/start_up.h"
#include "launcher/widgets/side_nav/side_nav_entry.h"
#include "tests/support/screen_area_watch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest/QTest>


#include <algorithm>
#include <cstdio>
#include <optional>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>


namespace {

constexpr int kDumpMs = 25;
constexpr int kBusyProcesses = 8;
constexpr int kRounds = 3;
// The share of a dump's sampled pixels in its commonest colour above which it is blank.
constexpr double kBlankShare = 0.97;

using Dump = testsupport::ScreenRead;

struct Visit
{
    int dumps = 0;
    int blankDumps = 0;
    double longestBlankSeconds = 0; // from a stretch's first blank dump to the next dump that is not
    double settledSeconds = 0;      // from the click until the page's web views had loaded
    double stallMs = 0;             // the UI thread's longest stall from the click until then
    double floorMs = 0;             // the same meter's longest gap with nothing to do
    bool ok = false;
};

void turnLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One visit in this process: prints "dumps blank longest settled" on stdout.
int visit(int argc, char **argv, const char *stateFile, bool busy, bool gpu)
{
    QTemporaryDir home;
    bench::useLauncherProcess(home.path());
    QCoreApplication::setOrganizationName(QStringLiteral("Holvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    // The screenshot program's start-up: the shipped steps, the sample state
    // and every backend call answered on loopback.
    if (!bench::startSampleLauncher(&app, QString::fromLocal8Bit(stateFile)))
        return 1;
    // As the launcher chooses, or the GPU as --web-gpu on forces it.
    startWebGraphics(gpu ? std::optional<bool>(true) : std::nullopt);
    MyApp root(nullptr, QStringLiteral("VersionsPage"));
    root.setQuitOnClose(false);
    // As the launcher starts the engine: after the first frame, under the splash.
    root.runAfterFirstFrame(startWebEngine);
    QElapsedTimer shown;
    shown.start();
    while (!root.isVisible() && shown.elapsed() < 20000)
        turnLoopFor(50);
    // The versions page settles: its first answers and paints.
    turnLoopFor(1500);
    SideNavEntry *entry = bench::shownRailEntry(&root, QStringLiteral("WikiPage"));
    if (!entry)
        return 1;

    std::vector<pid_t> spinners;
    if (busy) {
        for (int i = 0; i < kBusyProcesses; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                volatile unsigned long n = 0;
                for (;;)
                    n = n + 1;
            }
            spinners.push_back(pid);
        }
    }
    const double floor = bench::idleStallFloorMs(1.0);
    testsupport::ScreenAreaWatch dumper(root.geometry(), kDumpMs, [](const uint32_t *pixels, int count) {
        return testsupport::commonestColourShare(pixels, count) >= kBlankShare;
    });
    QElapsedTimer click;
    click.start();
    bench::UiStallMeter stall;
    QTest::mouseClick(entry, Qt::LeftButton);

    // Until every web view the page made has loaded, then a second more.
    QSet<QObject *> seen;
    int loading = 0;
    QElapsedTimer quiet;
    QEventLoop wait;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *w : root.findChildren<QWidget *>()) {
            if (seen.contains(w) || !w->inherits("QWebEngineView"))
                continue;
            seen.insert(w);
            ++loading;
            quiet.invalidate();
            auto *counted = new QObject(w);
            QObject::connect(w, SIGNAL(loadFinished(bool)), counted, SLOT(deleteLater()));
            QObject::connect(counted, &QObject::destroyed, [&] {
                --loading;
                quiet.start();
            });
        }
        if (!seen.isEmpty() && loading <= 0 && quiet.isValid() && quiet.elapsed() >= 1000)
            wait.quit();
        if (click.elapsed() > 40000)
            wait.quit();
    });
    watch.start();
    wait.exec();
    const double settled = (click.elapsed() - (quiet.isValid() ? quiet.elapsed() : 0)) / 1000.0;
    const double stalled = stall.longestMs();
    dumper.stop();
    for (pid_t pid : spinners) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    if (dumper.failed() || seen.isEmpty()) {
        std::fprintf(stderr, dumper.failed() ? "the screen could not be dumped\n" : "the page made no web view\n");
        return 1;
    }
    Visit v;
    const std::vector<Dump> dumps = dumper.reads();
    qint64 stretchStart = -1;
    for (const Dump &d : dumps) {
        ++v.dumps;
        v.blankDumps += d.blank ? 1 : 0;
        if (d.blank && stretchStart < 0)
            stretchStart = d.ms;
        if (!d.blank && stretchStart >= 0) {
            v.longestBlankSeconds = std::max(v.longestBlankSeconds, (d.ms - stretchStart) / 1000.0);
            stretchStart = -1;
        }
    }
    if (stretchStart >= 0 && !dumps.empty())
        v.longestBlankSeconds = std::max(v.longestBlankSeconds, (dumps.back().ms - stretchStart) / 1000.0);
    std::printf("%d %d %.3f %.3f %.1f %.1f\n", v.dumps, v.blankDumps, v.longestBlankSeconds, settled, stalled, floor);
    std::fflush(stdout);
    return 0;
}

// Runs one visit in a fresh process of this program and reads its figures.
Visit visitInFreshProcess(const char *self, const char *stateFile, bool busy, bool gpu)
{
    Visit v;
    const std::optional<QByteArray> printed =
        bench::runFreshProcess(self, {"--visit", busy ? "busy" : "calm", gpu ? "gpu" : "chosen", stateFile});
    if (!printed)
        return v;
    const QByteArray &text = *printed;
    v.ok = std::sscanf(text.constData(), "%d %d %lf %lf %lf %lf", &v.dumps, &v.blankDumps, &v.longestBlankSeconds,
                       &v.settledSeconds, &v.stallMs, &v.floorMs)
           == 6;
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && QByteArrayView(argv[1]) == "--visit")
        return visit(argc, argv, argv[4], QByteArrayView(argv[2]) == "busy", QByteArrayView(argv[3]) == "gpu");
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <sample state>\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "no X display: run under Xvfb (tools/bench does)\n");
        return 2;
    }
    std::printf("\nFirst visit of the knowledge base (signed in, from the versions page, a click on the rail): the "
                "window's area dumped every %d ms until the page's web views have loaded and a second more; a dump "
                "is blank when %.0f%% of it is one colour; %d fresh processes each (goal: no blank dump)\n\n",
                kDumpMs, kBlankShare * 100, kRounds);
    std::printf("| %-36s | %-13s | %-13s | %-22s | %-20s | %-17s |\n", "visit", "blank dumps", "longest blank",
                "click to loaded (med)", "UI stall / floor", "load (1/5/15)");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(38, '-').c_str(), std::string(15, '-').c_str(),
                std::string(15, '-').c_str(), std::string(24, '-').c_str(), std::string(22, '-').c_str(),
                std::string(19, '-').c_str());
    std::fflush(stdout);
    bool failed = false;
    for (const auto &[busy, gpu] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        int dumps = 0, blank = 0;
        double longest = 0, stall = 0, floor = 0;
        std::vector<double> settled;
        bool ok = true;
        for (int round = 0; round < kRounds && ok; ++round) {
            const Visit v = visitInFreshProcess(argv[0], argv[1], busy, gpu);
            ok = v.ok;
            dumps += v.dumps;
            blank += v.blankDumps;
            longest = std::max(longest, v.longestBlankSeconds);
            settled.push_back(v.settledSeconds);
            stall = std::max(stall, v.stallMs);
            floor = std::max(floor, v.floorMs);
        }
        const char *name = gpu ? (busy ? "GPU forced, beside 8 busy processes" : "GPU forced (llvmpipe), calm")
                               : (busy ? "first visit, beside 8 busy processes" : "first visit, calm");
        if (!ok) {
            failed = true;
            std::printf("| %-36s | MISSING: a visit failed (see above)\n", name);
            continue;
        }
        char counts[32];
        std::snprintf(counts, sizeof counts, "%d of %d", blank, dumps);
        char stalls[48];
        std::snprintf(stalls, sizeof stalls, "%.0f / %.0f ms", stall, floor);
        std::printf("| %-36s | %-13s | %11.2f s | %20.2f s | %-20s | %-17s |\n", name, counts, longest,
                    bench::median(settled), stalls, bench::loadAverage().c_str());
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
