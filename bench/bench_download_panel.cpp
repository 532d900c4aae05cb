// CPU cost of the download panel during a real download: the rail shown with
// a version download of many small files from a loopback file server of the
// bench's own (a child process, each answer held a few milliseconds as a slow
// link would), once with no panel (the download run by itself) and once with
// the panel showing it; the UI thread's CPU time over the run's wall time, as
// a share of one core, and the difference, the panel's own share (the
// process's time is printed beside it). One pair
// warms up uncounted; then pairs in alternating order until the 95 % range of
// the median share is at most half the 3 % goal wide, or the time budget is
// spent (on a loaded machine a pair moves by several points). Then the panel over an empty list for 10 s, its animations
// alone. On the X display when there is one (tools/bench runs it under Xvfb),
// else offscreen.
#include "bench/bench_figures.h"
#include "bench/bench_support.h"
#include "launcher/actions/version_folders.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/download_service/version_download.h"
#include "launcher/widgets/side_nav/side_nav_widget.h"
#include "qv_theme/quorvin_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kFiles = 1000;
constexpr int kFileBytes = 1024;
constexpr auto kAnswerDelay = std::chrono::milliseconds(3);
// Pairs counted: at least kMinPairs (the fewest with a 95 % range of the
// median is 6), then more until the range is at most kResolution points
// wide; at most kMaxPairs or kBudgetSeconds.
constexpr int kMinPairs = 8;
constexpr int kMaxPairs = 40;
constexpr double kBudgetSeconds = 240;
constexpr double kResolution = 1.5;
constexpr double kGoalPercent = 3;

QByteArray fileBody()
{
    QByteArray body(kFileBytes, Qt::Uninitialized);
    for (int i = 0; i < body.size(); ++i)
        body[i] = char('a' + i % 26);
    return body;
}

// ---- loopback file server (child process): every GET gets the same body ----

void serveConnection(int fd, std::string body)
{
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                               + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string buffer;
    std::string head;
    while (bench::nextRequestHead(fd, buffer, &head)) {
        std::this_thread::sleep_for(kAnswerDelay);
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
    ::close(fd);
}

// The server in a child process, forked before Qt starts a thread.
pid_t forkFileServer(int *port)
{
    return bench::forkServer(port, [](int reportFd) {
        const QByteArray bytes = fileBody();
        const std::string body(bytes.constData(), size_t(bytes.size()));
        bench::serveEachConnection(bench::listenAndReport(reportFd), [body](int fd) { serveConnection(fd, body); });
    });
}

// ---- the launcher side ----

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The UI thread's: all the panel does (layout, paint, progress) runs there,
// while the process's time also holds the download's workers, whose time
// moved by 10 points of a core from one run to the next.
double uiCpuSeconds()
{
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

struct Rail
{
    QWidget window;
    Rail()
    {
        window.resize(1024, 800);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new SideNavWidget(3, &window));
        row->addStretch(1);
        window.show();
        // The first layout and paints pass before anything is measured.
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
    }
};

// A new version's list of all files, none on disk yet.
VersionSyncStateStruct listOf(const QString &systemName, const QString &baseUrl)
{
    const QString hash = crc32Text(getCRC32(fileBody()));
    QList<FileManifestStruct> files;
    for (int i = 0; i < kFiles; ++i) {
        FileManifestStruct file;
        file.setRelativePath(QStringLiteral("data/f%1.bin").arg(i));
        file.setHash(hash);
        file.setSize(kFileBytes);
        file.setBaseUrl(baseUrl + u'/' + systemName + u'/');
        files << file;
    }
    VersionSyncStateStruct sync;
    sync.setSystemName(systemName);
    sync.setFilesToDownload(files);
    sync.setTotalCapacity(qint64(kFiles) * kFileBytes);
    sync.setLastCheckTime(QDateTime::currentDateTimeUtc());
    return sync;
}

struct Share
{
    double percent = 0; // the UI thread's
    double processPercent = 0;
    double seconds = 0;
    bool complete = false;
};

// One download of the whole list, with or without the panel showing it.
Share downloadShare(const QString &systemName, const QString &baseUrl, bool panel)
{
    QVAppState *state = QVAppState::instance();
    Rail rail;
    const VersionSyncStateStruct sync = listOf(systemName, baseUrl);
    VersionDownload *download = VersionDownload::instance();
    Share out;
    QEventLoop loop;
    QObject::connect(download, &VersionDownload::finished, &loop, [&](const DownloadFilesResult &result) {
        out.complete = result.complete && result.error.isEmpty();
        loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    const double cpuBefore = uiCpuSeconds();
    const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    if (panel) {
        // As the version sync dialog hands it over: the panel takes the list and starts it.
        VersionStruct version;
        version.setVersion(systemName);
        version.setSystemName(systemName);
        state->update([&] {
            state->downloadingVersion = version;
            state->downloadingSyncState = sync;
        });
    } else {
        download->follow({systemName, sync.filesToDownload(), sync.lastCheckTime()});
        download->resume(currentFolderRule(), &rail.window);
    }
    loop.exec();
    out.seconds = wall.nsecsElapsed() / 1e9;
    out.percent = 100.0 * (uiCpuSeconds() - cpuBefore) / out.seconds;
    out.processPercent = 100.0 * (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore) / out.seconds;
    state->update([&] {
        state->downloadingVersion = VersionStruct();
        state->downloadingSyncState = VersionSyncStateStruct();
    });
    return out;
}

// Percent of one core used by the event loop while the rail is shown for `seconds`.
double idleShare(int seconds)
{
    Rail rail;
    const double cpuBefore = uiCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return 100.0 * (uiCpuSeconds() - cpuBefore) / (double(wall.elapsed()) / 1000.0);
}

} // namespace

int main(int argc, char **argv)
{
    int port = 0;
    const pid_t server = forkFileServer(&port);
    if (server <= 0) {
        std::fprintf(stderr, "cannot start the loopback file server\n");
        return 1;
    }
    QTemporaryDir home;
    bench::useHome(home.path());
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (!display)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuorvinTheme::registerFonts(QStringLiteral(QV_ASSETS_DIR));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QVAppState *state = QVAppState::instance();
    state->appVersion = QStringLiteral("1.14.25");
    state->setDownloadsPath(home.filePath(QStringLiteral("downloads")));
    // A synchronised version: the rail's own status line stands still.
    VersionStruct current;
    current.setVersion(QStringLiteral("1.14.24"));
    current.setIsSynchronized(true);
    state->setCurrentGameVersion(current);
    const QString baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);

    std::printf("\nDownload panel (%s), the UI thread's share of one core (the whole process's beside it): %d x %d B from a loopback server answering "
                "after %lld ms, without and with the panel; a warm-up pair (not counted), then %d to %d pairs in alternating "
                "order until the median's 95 %% range is at most %.1f points wide (%.0f s at most)\n\n",
                display ? "on the X display" : "offscreen, no display", kFiles, kFileBytes,
                qint64(std::chrono::milliseconds(kAnswerDelay).count()), kMinPairs, kMaxPairs, kResolution,
                kBudgetSeconds);
    std::printf("| %-40s | %8s | %8s | %8s | %-17s | %-17s |\n", "run", "alone", "panel", "share", "process alone, panel",
                "load (1/5/15)");
    std::printf("|------------------------------------------|----------|----------|----------|----------------------|-------------------|\n");
    bool failed = false;
    std::vector<double> shares;
    bench::Interval range;
    QElapsedTimer budget;
    // Pair -1 is the warm-up: the first download of a process pays for what
    // the later ones find ready, and it is not counted.
    for (int pair = -1; pair < kMaxPairs; ++pair) {
        const QString tag = QString::number(pair + 1);
        const auto [alone, shown] = bench::alternatingPair<Share>(
            std::max(pair, 0), [&] { return downloadShare(QStringLiteral("alone") + tag, baseUrl, false); },
            [&] { return downloadShare(QStringLiteral("panel") + tag, baseUrl, true); });
        if (pair < 0)
            budget.start();
        failed = failed || !alone.complete || !shown.complete;
        const double share = shown.percent - alone.percent;
        if (pair >= 0)
            shares.push_back(share);
        const QString run = pair < 0 ? QStringLiteral("warm-up") : QStringLiteral("download %1").arg(pair + 1);
        std::printf("| %-40s | %6.1f %% | %6.1f %% | %6.1f %% | %6.1f %%, %6.1f %%     | %-17s |\n",
                    qPrintable(QStringLiteral("%1 (%2 first; %3 s, %4 s)")
                                   .arg(run, std::max(pair, 0) % 2 ? QStringLiteral("panel") : QStringLiteral("alone"))
                                   .arg(alone.seconds, 0, 'f', 1)
                                   .arg(shown.seconds, 0, 'f', 1)),
                    alone.percent, shown.percent, share, alone.processPercent, shown.processPercent,
                    bench::loadAverage().c_str());
        if (!alone.complete || !shown.complete)
            std::printf("| WRONG: a download did not complete\n");
        std::fflush(stdout);
        range = bench::medianInterval95(shares);
        const bool resolved = range.valid && range.width() <= kResolution;
        if (int(shares.size()) >= kMinPairs && (resolved || budget.elapsed() > kBudgetSeconds * 1000))
            break;
    }
    const double middle = bench::median(shares);
    // Met or missed only when the whole range is on one side of the goal.
    const char *verdict = !range.valid ? "unresolved"
                          : range.high < kGoalPercent ? "met"
                          : range.low >= kGoalPercent ? "MISSED"
                                                      : "unresolved";
    std::printf("| %-40s |          |          | %6.1f %% |                      | goal: under %.0f %%: %s |\n",
                qPrintable(QStringLiteral("the panel's share, median of %1").arg(shares.size())), middle, kGoalPercent,
                verdict);
    std::printf("| %-40s | %8s | %8s | %8s |                      | %-17s |\n", "  95 % range of the median", "", "",
                qPrintable(QStringLiteral("%1 to %2 %").arg(range.low, 0, 'f', 1).arg(range.high, 0, 'f', 1)),
                qPrintable(QStringLiteral("%1 points wide").arg(range.width(), 0, 'f', 1)));
    std::printf("| %-40s | %8s | %8s | %8s |                      | %-17s |\n", "  middle half of the pairs (IQR)", "", "",
                qPrintable(QStringLiteral("%1 to %2 %")
                               .arg(bench::quantile(shares, 0.25), 0, 'f', 1)
                               .arg(bench::quantile(shares, 0.75), 0, 'f', 1)),
                qPrintable(QStringLiteral("%1 s of pairs").arg(budget.elapsed() / 1000)));
    // The range narrows as one over the root of the count: what this spread would need.
    if (range.valid && range.width() > kResolution)
        std::printf("| %-40s | %8s | %8s | %8d |                      | %-17s |\n", "  pairs needed at this spread, about", "", "",
                    int(std::ceil(shares.size() * std::pow(range.width() / kResolution, 2))), "time budget spent");
    std::fflush(stdout);

    // The panel over a list with nothing left to fetch: its animations alone.
    const double railAlone = idleShare(10);
    VersionStruct version;
    version.setVersion(QStringLiteral("1.14.25"));
    version.setSystemName(QStringLiteral("bench"));
    state->downloadingVersion = version;
    VersionSyncStateStruct sync;
    sync.setSystemName(QStringLiteral("bench"));
    state->downloadingSyncState = sync;
    const double withPanel = idleShare(10);
    std::printf("| %-40s | %6.1f %% | %6.1f %% | %6.1f %% |                      | %-17s |\n", "nothing to fetch, 10 s", railAlone,
                withPanel, withPanel - railAlone, bench::loadAverage().c_str());
    std::fflush(stdout);

    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    return failed ? 1 : 0;
}
