// Video in the web views against Chromium with its GPU off, on the same
// pages, on the same X display (tools/bench runs it under Xvfb): the starting
// page's blurred background video, a trailer, and the game dialog's trailer
// as the operator sees it (the dialog over a bare window and over the
// launcher's own, signed in on the games page; the video laid out as a bare
// video address is). The videos are made here with ffmpeg and served
// from 127.0.0.1. The page counts its own presented video frames
// (requestVideoFrameCallback) and reports them to the server every second;
// CPU is read from /proc for the whole process tree (the engine's helper
// processes, Chromium's children). The launcher's row and Chromium's run
// back to back, a few pairs. Printed, never asserted.
#include "bench/bench_figures.h"
#include "bench/bench_sample_window.h"
#include "bench/bench_support.h"
#include "launcher/app/my_app.h"
#include "launcher/backend/schema/structs/game_metadata_struct.h"
#include "launcher/dialogs/game_info_dialog/show_game_info_dialog.h"
#include "launcher/quorvin/web_content.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <tuple>
#include <mutex>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kPairs = 3;
constexpr int kWarmUpSeconds = 5;
constexpr int kMeasureSeconds = 10;

// Reports the page's own counts: its clock, the frames presented to the
// compositor, decoded and dropped.
const char kCounter[] = R"JS(<script>
(function () {
  var v = document.querySelector('video');
  var presented = 0;
  function onFrame(now, meta) { presented = meta.presentedFrames; v.requestVideoFrameCallback(onFrame); }
  if (v.requestVideoFrameCallback) v.requestVideoFrameCallback(onFrame);
  setInterval(function () {
    var q = v.getVideoPlaybackQuality ? v.getVideoPlaybackQuality() : null;
    var decoded = q ? q.totalVideoFrames : (v.webkitDecodedFrameCount || 0);
    var dropped = q ? q.droppedVideoFrames : (v.webkitDroppedFrameCount || 0);
    fetch('/report?' + [performance.now().toFixed(1), presented, decoded, dropped].join('_'), {cache: 'no-store'});
  }, 1000);
})();
</script>)JS";

QByteArray page(bool blurred)
{
    // The blur and scale are what the starting page's player puts on its video.
    const QByteArray blur = blurred ? "filter:blur(10px);transform:scale(1.05);" : "";
    return "<!doctype html><html><head><meta charset=\"utf-8\"><style>html,body{margin:0;height:100%;"
           "background:#000;overflow:hidden}video{width:100%;height:100%;object-fit:cover;display:block;"
           + blur + "}</style></head><body><video src=\"video.webm\" muted autoplay loop playsinline></video>"
           + QByteArray(kCounter) + "</body></html>";
}

// A bare video address, as a game's trailer usually is, laid out as the
// engine's own media document does (centred, shrunk to fit, never grown),
// with the counter.
QByteArray mediaPage()
{
    return "<!doctype html><html><head><meta charset=\"utf-8\"><style>html,body{margin:0;height:100%;"
           "background:#000;overflow:hidden}video{position:absolute;inset:0;margin:auto;max-width:100%;"
           "max-height:100%}</style></head><body><video src=\"video.webm\" muted autoplay loop playsinline>"
           "</video>" + QByteArray(kCounter) + "</body></html>";
}

// The files of `folder` by name, and /report?<counts> appended to reports.txt there.
[[noreturn]] void serveFolder(int reportFd, const std::string &folder)
{
    const int listener = bench::listenAndReport(reportFd);
    static std::mutex reportsLock;
    bench::serveEachConnection(listener, [folder](int fd) {
        std::string buffer, head;
        while (bench::nextRequestHead(fd, buffer, &head)) {
            const size_t sp = head.find(' ');
            const std::string target = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
            std::string answer;
            if (target.rfind("/report?", 0) == 0) {
                {
                    std::lock_guard lock(reportsLock);
                    std::ofstream(folder + "/reports.txt", std::ios::app) << target.substr(8) << '\n';
                }
                answer = "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n";
            } else {
                const std::string name = target.substr(1, target.find('?') - 1);
                std::ifstream in(folder + "/" + name, std::ios::binary);
                if (name.find('/') != std::string::npos || name.find("..") != std::string::npos || !in) {
                    answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
                } else {
                    std::stringstream body;
                    body << in.rdbuf();
                    std::string bytes = body.str();
                    // The media player asks for ranges ("bytes=N-").
                    size_t from = 0;
                    const size_t range = head.find("Range: bytes=");
                    if (range != std::string::npos)
                        from = std::min<size_t>(std::stoull(head.substr(range + 13)), bytes.size());
                    const bool html = name.size() > 5 && name.substr(name.size() - 5) == ".html";
                    std::string status = range != std::string::npos ? "206 Partial Content" : "200 OK";
                    answer = "HTTP/1.1 " + status + "\r\nContent-Type: " + (html ? "text/html" : "video/webm")
                             + "\r\nAccept-Ranges: bytes\r\nCache-Control: no-store\r\nContent-Length: "
                             + std::to_string(bytes.size() - from);
                    if (range != std::string::npos)
                        answer += "\r\nContent-Range: bytes " + std::to_string(from) + "-"
                                  + std::to_string(bytes.size() ? bytes.size() - 1 : 0) + "/"
                                  + std::to_string(bytes.size());
                    answer += "\r\n\r\n" + bytes.substr(from);
                }
            }
            for (size_t sent = 0; sent < answer.size();) {
                const ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
        }
        ::close(fd);
    });
}

// `root` and all its descendants.
std::vector<pid_t> processTree(pid_t root)
{
    std::map<pid_t, pid_t> parents;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        std::optional<std::istringstream> fields = bench::statFields(pid);
        if (!fields)
            continue;
        std::string state;
        long long ppid = 0;
        *fields >> state >> ppid;
        parents[pid] = pid_t(ppid);
    }
    std::vector<pid_t> tree;
    for (const auto &[pid, parent] : parents) {
        for (pid_t p = pid; p > 1; p = parents.count(p) ? parents[p] : 0)
            if (p == root) {
                tree.push_back(pid);
                break;
            }
    }
    return tree;
}

// The CPU time of `root` and all its descendants, in seconds.
double treeCpuSeconds(pid_t root)
{
    const double tick = double(::sysconf(_SC_CLK_TCK));
    double total = 0;
    for (const pid_t pid : processTree(root)) {
        std::optional<std::istringstream> fields = bench::statFields(pid);
        if (!fields)
            continue;
        std::string skip;
        long long utime = 0, stime = 0;
        for (int i = 0; i < 11; ++i)
            *fields >> skip;
        *fields >> utime >> stime;
        total += (utime + stime) / tick;
    }
    return total;
}

// The resident memory of the tree's processes in MiB: the whole tree's, and
// its biggest child's (the page's process, where the video is decoded).
std::pair<long long, long long> treeRssMiB(pid_t root)
{
    long long total = 0, biggest = 0;
    for (const pid_t pid : processTree(root)) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        long long kib = 0;
        while (std::getline(in, line))
            if (std::sscanf(line.c_str(), "VmRSS: %lld", &kib) == 1)
                break;
        total += kib;
        if (pid != root)
            biggest = std::max(biggest, kib);
    }
    return {total / 1024, biggest / 1024};
}

struct Figures
{
    double fps = -1;
    double cpuPercent = -1;
    long long dropped = 0;
    long long treeMiB = 0, pageMiB = 0;
};

struct Report
{
    double ms = 0;
    long long presented = 0, decoded = 0, dropped = 0;
};

std::vector<Report> readReports(const QString &file)
{
    std::vector<Report> reports;
    std::ifstream in(file.toStdString());
    std::string line;
    while (std::getline(in, line)) {
        Report r;
        if (std::sscanf(line.c_str(), "%lf_%lld_%lld_%lld", &r.ms, &r.presented, &r.decoded, &r.dropped) == 4)
            reports.push_back(r);
    }
    return reports;
}

// Starts argv in a process group of its own, the group's id returned.
pid_t spawnGroup(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Their own lines would bury the figures.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return pid;
}

void endGroup(pid_t group)
{
    ::kill(-group, SIGTERM);
    for (int i = 0; i < 50 && ::waitpid(group, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(-group, SIGKILL);
    ::waitpid(group, nullptr, 0);
}

// Plays the page in the program `args` starts; its figures over the measured seconds.
Figures measure(const std::vector<std::string> &args, const QString &reports)
{
    QFile::remove(reports);
    Figures f;
    const pid_t group = spawnGroup(args);
    if (group < 0)
        return f;
    // Until the page reports, then the warm-up.
    for (int i = 0; i < 600 && readReports(reports).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!readReports(reports).empty()) {
        std::this_thread::sleep_for(std::chrono::seconds(kWarmUpSeconds));
        const size_t first = readReports(reports).size();
        const double cpu0 = treeCpuSeconds(group);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(kMeasureSeconds));
        const double cpu1 = treeCpuSeconds(group);
        std::tie(f.treeMiB, f.pageMiB) = treeRssMiB(group);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const std::vector<Report> r = readReports(reports);
        if (r.size() > first + 1) {
            const Report &a = r[first - 1], &b = r.back();
            f.fps = (b.presented - a.presented) * 1000.0 / (b.ms - a.ms);
            f.dropped = b.dropped - a.dropped;
            f.cpuPercent = (cpu1 - cpu0) / wall * 100;
        }
    }
    endGroup(group);
    return f;
}

// The launcher's player in a window of its own: what the starting page
// (blurred) and the game dialog (sharp) make.
int play(int argc, char **argv)
{
    QTemporaryDir home;
    bench::useLauncherProcess(home.path());
    QApplication app(argc, argv);
    QWidget window;
    window.setGeometry(0, 0, std::atoi(argv[3]), std::atoi(argv[4]));
    QVWebContentFactory *web = web_content::factory();
    if (!web)
        return 1;
    QVVideoPlayerParams params;
    params.videoUrl = QString::fromLocal8Bit(argv[2]);
    params.backgroundColor = params.loadingColor = Qt::black;
    params.blurSigma = std::atof(argv[5]);
    QWidget *player = web->createVideoPlayer(params, &window)->widget();
    player->setGeometry(window.rect());
    window.show();
    return app.exec();
}

// The game dialog over a window, its trailer at `argv[2]`, as the games page opens it.
int playDialog(int argc, char **argv)
{
    QTemporaryDir home;
    bench::useLauncherProcess(home.path());
    QApplication app(argc, argv);
    if (!web_content::factory())
        return 1;
    QWidget window;
    window.setGeometry(0, 0, std::atoi(argv[3]), std::atoi(argv[4]));
    window.show();
    GameMetadataStruct game;
    game.setTitle(QStringLiteral("Trailer"));
    game.setVideoUrlHd(QString::fromLocal8Bit(argv[2]));
    showGameInfoDialog(&window, game);
    return app.exec();
}

// The same dialog over the launcher's own window, signed in on the games
// page (the screenshot program's sample state and backend), as an operator
// opens a trailer.
int playOverLauncher(int argc, char **argv)
{
    QTemporaryDir home;
    bench::useLauncherProcess(home.path());
    QCoreApplication::setOrganizationName(QStringLiteral("Holvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
    QApplication app(argc, argv);
    if (!bench::startSampleLauncher(&app, QStringLiteral(QV_SAMPLE_STATE)))
        return 1;
    startWebGraphics(std::nullopt);
    MyApp root(nullptr, QStringLiteral("GamesPage"));
    root.setQuitOnClose(false);
    root.setGeometry(0, 0, std::atoi(argv[3]), std::atoi(argv[4]));
    root.runAfterFirstFrame(startWebEngine);
    root.show();
    GameMetadataStruct game;
    game.setTitle(QStringLiteral("Trailer"));
    game.setVideoUrlHd(QString::fromLocal8Bit(argv[2]));
    // After the splash and the page's first answers.
    QTimer::singleShot(3000, &root, [&root, game] { showGameInfoDialog(&root, game); });
    return app.exec();
}

bool makeVideo(const QString &file)
{
    // A moving test picture, 720p at 30 frames a second, VP8 as venues' pages carry.
    const std::vector<std::string> args = {"/usr/bin/ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                           "testsrc2=size=1280x720:rate=30", "-t", "12", "-c:v", "libvpx",
                                           "-b:v", "3M", "-deadline", "realtime", "-cpu-used", "8",
                                           file.toStdString()};
    const pid_t pid = spawnGroup(args);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0
           && QFile(file).size() > 0;
}

QString chromium()
{
    for (const char *path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (QFile::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 6 && QByteArrayView(argv[1]) == "--play")
        return play(argc, argv);
    if (argc == 5 && QByteArrayView(argv[1]) == "--dialog")
        return playDialog(argc, argv);
    if (argc == 5 && QByteArrayView(argv[1]) == "--over-launcher")
        return playOverLauncher(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "no X display: run under Xvfb (tools/bench does)\n");
        return 2;
    }
    QTemporaryDir scratch;
    const QString folder = scratch.path();
    if (!QFile::exists(QStringLiteral("/usr/bin/ffmpeg")) || chromium().isEmpty()) {
        std::printf("\nWeb video: MISSING (needs Debian's ffmpeg and chromium: apt-get install ffmpeg chromium)\n");
        return 1;
    }
    if (!makeVideo(folder + QStringLiteral("/video.webm"))) {
        std::printf("\nWeb video: MISSING (ffmpeg made no video)\n");
        return 1;
    }
    for (const auto &[name, body] : {std::pair{"/plain.html", page(false)}, std::pair{"/blurred.html", page(true)},
                                     std::pair{"/media.html", mediaPage()}}) {
        QFile html(folder + QLatin1String(name));
        if (!html.open(QIODevice::WriteOnly) || html.write(body) < 0)
            return 1;
    }
    int port = 0;
    const pid_t server = bench::forkServer(&port, [&](int fd) { serveFolder(fd, folder.toStdString()); });
    if (server < 0)
        return 1;
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    const QString reports = folder + QStringLiteral("/reports.txt");

    std::printf("\nWeb video: a 1280x720 VP8 video at 30 frames a second, played %d s after %d s of warm-up; "
                "frames a second as the page counts them (presented), CPU of the whole process tree, the "
                "resident memory of the page's process and the tree at the end; the launcher's player and Chromium (--disable-gpu) on the same page back to back, %d pairs "
                "(goal: at least 90%% of Chromium's frames, at most 1.3 times its CPU)\n\n",
                kMeasureSeconds, kWarmUpSeconds, kPairs);
    std::printf("| %-30s | %-9s | %-13s | %-7s | %-7s | %-9s | %-7s | %-15s | %-17s |\n", "page", "pair",
                "player", "fps", "dropped", "CPU", "ratio", "RSS page / tree", "load (1/5/15)");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    struct Case
    {
        const char *name;
        const char *html;
        int width, height;
        const char *blur;
        bool dialog = false;
        bool overLauncher = false;
    };
    const Case cases[] = {{"starting page, blurred, 1024x800", "plain.html", 1024, 800, "10"},
                          {"trailer, 960x540", "plain.html", 960, 540, "0"},
                          {"game dialog, 1024x800", "media.html", 1024, 800, "0", true},
                          {"game dialog, 1920x1080", "media.html", 1920, 1080, "0", true},
                          {"game dialog over the launcher, 1024x800", "media.html", 1024, 800, "0", true, true},
                          {"game dialog over the launcher, 1920x1080", "media.html", 1920, 1080, "0", true, true}};
    bool failed = false;
    // `bench_web_video trailer` runs only the rows whose page name starts so.
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    for (const Case &c : cases) {
        if (!QByteArray(c.name).startsWith(only))
            continue;
        for (int pair = 1; pair <= kPairs; ++pair) {
            const QString profile = folder + QStringLiteral("/chromium-%1").arg(pair);
            QDir().mkpath(profile);
            const std::string chromiumPage = base + (c.blur[0] != '0' ? "blurred.html" : c.html);
            std::vector<std::string> theirs = {chromium().toStdString(), "--disable-gpu", "--no-first-run",
                                               "--disable-background-networking", "--disable-component-update",
                                               "--disable-sync", "--user-data-dir=" + profile.toStdString(),
                                               "--window-position=0,0",
                                               "--window-size=" + std::to_string(c.width) + ","
                                                   + std::to_string(c.height),
                                               "--app=" + chromiumPage};
            if (::geteuid() == 0)
                theirs.push_back("--no-sandbox");
            std::vector<std::string> ours = {argv[0], "--play", base + c.html, std::to_string(c.width),
                                             std::to_string(c.height), c.blur};
            if (c.dialog)
                ours = {argv[0], c.overLauncher ? "--over-launcher" : "--dialog", base + c.html,
                        std::to_string(c.width), std::to_string(c.height)};
            const Figures launcher = measure(ours, reports);
            const Figures browser = measure(theirs, reports);
            for (const auto &[who, f] : {std::pair{"launcher", launcher}, std::pair{"Chromium", browser}}) {
                if (f.fps < 0) {
                    failed = true;
                    std::printf("| %-30s | %-9d | %-13s | MISSING: the page reported no frames |\n", c.name, pair,
                                who);
                    continue;
                }
                char ratio[32] = "";
                if (f.cpuPercent == launcher.cpuPercent && browser.fps > 0 && browser.cpuPercent > 0)
                    std::snprintf(ratio, sizeof ratio, "%.0f%% / %.2fx", launcher.fps / browser.fps * 100,
                                  launcher.cpuPercent / browser.cpuPercent);
                char rss[40];
                std::snprintf(rss, sizeof rss, "%lld / %lld MiB", f.pageMiB, f.treeMiB);
                std::printf("| %-30s | %-9d | %-13s | %7.1f | %7lld | %7.0f %% | %-7s | %-15s | %-17s |\n", c.name,
                            pair, who, f.fps, f.dropped, f.cpuPercent, ratio, rss, bench::loadAverage().c_str());
            }
            std::fflush(stdout);
        }
    }
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    return failed ? 1 : 0;
}
