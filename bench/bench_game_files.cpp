// Measures the launcher's game-file paths on generated data in a folder given
// on the command line, side by side with plain programs doing the same work:
// verification against a one-thread read + CRC-32 loop, the sync-marker hit
// against a stat of each listed file, downloads against one curl process. A
// forked loopback file server (sendfile) serves manifests and files.
#include "bench/bench_figures.h"
#include "bench/bench_support.h"
#include "bench/ui_stall_meter.h"
#include "launcher/actions/sync_version.h"
#include "launcher/actions/version_folders.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/actions/sync_marker.h"
#include "launcher/custom_code/download_service/download_files_job.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>

#include <isa-l/crc.h>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- loopback file server (child process) ----

void serveConnection(int fd, std::string root)
{
    // The buffer lives across requests on this connection and is handed to bench::nextRequestHead
    // on each turn, so anything kept in it carries over into the next request on the same socket.
    std::string buffer;
    std::string head;
    // Requests on one connection are answered one after another. When no further head comes back,
    // the socket is closed and this connection ends.
    for (;;) {
        if (!bench::nextRequestHead(fd, buffer, &head)) {
            ::close(fd);
            return;
        }
        // The request line is split at its first two spaces. For example, "GET /dl/d003/file3.bin
        // HTTP/1.1" yields "/dl/d003/file3.bin", which is appended to root to find the file.
        const size_t a = head.find(' '), b = head.find(' ', a + 1);
        std::string path = head.substr(a + 1, b - a - 1);
        // A path containing ".." is never opened. It gets -1 and so takes the 404 branch.
        const int file = path.find("..") == std::string::npos ? ::open((root + path).c_str(), O_RDONLY) : -1;
        struct stat st {};
        // A missing file, a failed fstat or anything that is not a regular file (a directory, say)
        // is answered with a 404 and an empty body. The connection then stays open for the next
        // request.
        if (file < 0 || ::fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
            const std::string r = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            ::send(fd, r.data(), r.size(), MSG_NOSIGNAL);
            if (file >= 0)
                ::close(file);
            continue;
        }
        // Content-Length is the file's size from fstat. MSG_MORE holds the header back so it can
        // leave together with the first bytes that sendfile pushes.
        const std::string r = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                              + std::to_string(st.st_size) + "\r\n\r\n";
        ::send(fd, r.data(), r.size(), MSG_NOSIGNAL | MSG_MORE);
        // sendfile moves offset forward itself, so the loop resumes after a partial send. A zero
        // or error return stops it, and the body is then shorter than the Content-Length sent.
        off_t offset = 0;
        while (offset < st.st_size) {
            if (::sendfile(fd, file, &offset, size_t(st.st_size - offset)) <= 0)
                break;
        }
        ::close(file);
    }
}

// root is captured by value into the per-connection handler. The listening port goes back through
// reportFd to the parent that forked this child.
[[noreturn]] void runServer(const std::string &root, int reportFd)
{
    bench::serveEachConnection(bench::listenAndReport(reportFd), [root](int fd) { serveConnection(fd, root); });
}

// ---- slow link (child process) ----

// A TCP proxy that holds every chunk for `delay` in each direction and sends
// at most `rate` bytes a second: a link with a round trip of twice the delay.
struct SlowLink
{
    // The delay is added to each chunk's arrival time before the chunk is forwarded.
    std::chrono::microseconds delay;
    // Pacing at this rate holds the link busy for size/rate after each chunk. For example, a 64
    // KiB chunk at 125e6 bytes/s keeps the next chunk back by about 0.52 ms.
    double rate;  // bytes per second
};

// The calling thread reads chunks from `from` and stamps their arrival. The writer thread forwards
// them to `to` in order, delayed and paced. The two threads share only the queue, its mutex and
// the condition variable.
void pump(int from, int to, SlowLink link)
{
    struct Chunk
    {
        std::chrono::steady_clock::time_point arrived;
        // An empty chunk is queued when recv returns zero or an error. Every chunk with data holds
        // at least one byte, so an empty one can only mean the end.
        std::string bytes;  // empty: the sender closed
    };
    std::deque<Chunk> queue;
    std::mutex mutex;
    std::condition_variable ready;
    std::thread writer([&] {
        // The earliest moment the modelled link is free again. It starts at now, so the first
        // chunk waits only for its delay.
        auto free = std::chrono::steady_clock::now();
        for (;;) {
            Chunk chunk;
            {
                std::unique_lock lock(mutex);
                ready.wait(lock, [&] { return !queue.empty(); });
                // The chunk is moved out under the lock, and sleeping and sending happen outside
                // it, so the reader is never blocked by pacing.
                chunk = std::move(queue.front());
                queue.pop_front();
            }
            // The writer half-closes `to` only after every earlier chunk has been sent. The far
            // side therefore sees end-of-stream after all the data.
            if (chunk.bytes.empty()) {
                ::shutdown(to, SHUT_WR);
                return;
            }
            // A chunk leaves at its arrival plus the delay, or when the previous chunk's bytes
            // have passed, whichever is later. For example, a chunk arriving at 0 with a 10 ms
            // delay leaves at 10 ms; a 64 KiB chunk arriving right behind it leaves at about 10.52
            // ms.
            const auto due = std::max(chunk.arrived + link.delay, free);
            std::this_thread::sleep_until(due);
            free = due + std::chrono::nanoseconds(qint64(chunk.bytes.size() * 1e9 / link.rate));
            size_t sent = 0;
            // Partial sends are continued. On an error the rest of this chunk is dropped, but the
            // writer keeps taking chunks until the empty one.
            while (sent < chunk.bytes.size()) {
                const ssize_t n = ::send(to, chunk.bytes.data() + sent, chunk.bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
        }
    });
    // Each chunk is at most 64 KiB, as large as one recv returns.
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
        std::lock_guard lock(mutex);
        // The arrival time is taken under the lock at enqueue. A failed or closed recv queues the
        // empty end marker before the loop leaves.
        queue.push_back({std::chrono::steady_clock::now(), n > 0 ? std::string(buffer, size_t(n)) : std::string()});
        ready.notify_one();
        if (n <= 0)
            break;
    }
    // Join waits until the writer has drained the queue and shut down its side.
    writer.join();
}

// Each accepted client is paired with a new connection to targetPort on loopback. If that connect
// fails, both sockets are closed and the client is dropped.
[[noreturn]] void runSlowLink(int targetPort, SlowLink link, int reportFd)
{
    const int listener = bench::listenAndReport(reportFd);
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0)
            continue;
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(quint16(targetPort));
        if (::connect(server, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            ::close(client);
            ::close(server);
            continue;
        }
        // Nagle's algorithm is turned off on both legs so that only the modelled delay and rate
        // slow the traffic.
        const int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Each pair gets a detached thread. It pumps client to server on a second thread and
        // server to client itself, and closes both sockets only after both directions have ended.
        std::thread([client, server, link] {
            std::thread up(pump, client, server, link);
            pump(server, client, link);
            up.join();
            ::close(client);
            ::close(server);
        }).detach();
    }
}

// ---- data ----

struct GeneratedFile
{
    // The path under the generated folder, e.g. "d034/file1234.bin".
    QString rel;
    qint64 size;
    // The getCRC32 value of the bytes written, which the manifest carries as the expected hash.
    quint32 crc;
};

// One block of maxSize pseudo-random bytes is filled once from a fixed seed, so every run writes
// the same data. Each file is a prefix of that block. Files go round-robin into `dirs` folders:
// with dirs = 100, file 1234 lands in d034.
std::vector<GeneratedFile> generate(const QString &folder, int count, qint64 minSize, qint64 maxSize, int dirs)
{
    std::vector<GeneratedFile> files;
    QByteArray block(int(maxSize), Qt::Uninitialized);
    quint64 x = 88172645463325252ull;
    for (int i = 0; i < block.size(); ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        block[i] = char(x);
    }
    for (int i = 0; i < count; ++i) {
        // When maxSize > minSize, sizes fall in [minSize, maxSize), so the Huge set is 0 to 63
        // bytes. When the two are equal, every file is exactly minSize.
        const qint64 size = minSize + (maxSize > minSize ? qint64(quint64(i) * 2654435761u % quint64(maxSize - minSize)) : 0);
        const QString rel = QStringLiteral("d%1/file%2.bin").arg(i % dirs, 3, 10, QLatin1Char('0')).arg(i);
        // The index goes into the first sizeof(int) bytes before each write, so files long enough
        // to hold it differ even at equal size.
        memcpy(block.data(), &i, sizeof i);  // every file differs
        QDir().mkpath(QFileInfo(folder + "/" + rel).absolutePath());
        QFile f(folder + "/" + rel);
        f.open(QIODevice::WriteOnly);
        f.write(block.constData(), size);
        // The CRC is taken over the same prefix that was written, so a later check of an unchanged
        // file matches.
        files.push_back({rel, size, getCRC32(QByteArrayView(block.constData(), size))});
    }
    return files;
}

// The result is compact JSON of the form {"files":[{"relative_path","hash","size"}]}. An empty set
// gives {"files":[]}. Sizes are stored as doubles because JSON numbers are.
QByteArray manifestOf(const std::vector<GeneratedFile> &files)
{
    QJsonArray items;
    for (const auto &f : files)
        items.append(QJsonObject{{"relative_path", f.rel}, {"hash", crc32Text(f.crc)}, {"size", double(f.size)}});
    return QJsonDocument(QJsonObject{{"files", items}}).toJson(QJsonDocument::Compact);
}

// Parent folders are created first, and the file is then overwritten whole.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// The anchor of verification: one thread, open, read(2) in 1 MiB chunks
// through the same ISA-L CRC, close. Negative when a CRC differs.
double timeReadCrcLoop(const QString &folder, const std::vector<GeneratedFile> &files)
{
    // A static 1 MiB buffer is allocated once, outside the timed part, and reused on each call.
    static std::vector<unsigned char> buffer(1 << 20);
    // Paths are encoded before the timer starts, so only open, read, CRC and close are timed.
    std::vector<QByteArray> paths;
    for (const auto &f : files)
        paths.push_back(QFile::encodeName(folder + "/" + f.rel));
    QElapsedTimer t;
    t.start();
    for (size_t i = 0; i < files.size(); ++i) {
        const int fd = ::open(paths[i].constData(), O_RDONLY);
        if (fd < 0)
            return -1;
        // The CRC starts at 0 and is chained over the chunks with crc32_gzip_refl. The result is
        // then compared with the value recorded at generation.
        quint32 crc = 0;
        ssize_t n;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
            crc = crc32_gzip_refl(crc, buffer.data(), quint64(n));
        ::close(fd);
        if (crc != files[i].crc)
            return -1;
    }
    return t.nsecsElapsed() / 1e9;
}

// The anchor of a marker hit: a stat of each listed file by its full path.
double timeStatLoop(const QString &folder, const std::vector<GeneratedFile> &files)
{
    std::vector<QByteArray> paths;
    for (const auto &f : files)
        paths.push_back(QFile::encodeName(folder + "/" + f.rel));
    QElapsedTimer t;
    t.start();
    for (size_t i = 0; i < files.size(); ++i) {
        struct stat st {};
        // This fails with -1 when any listed file is missing, is not a regular file, or has a size
        // other than the one generated.
        if (::stat(paths[i].constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != files[i].size)
            return -1;
    }
    return t.nsecsElapsed() / 1e9;
}

struct SyncTiming
{
    double seconds = 0;
    SyncFilesResult result;
};

// One URL is given to syncFiles, and a nested event loop waits for its callback. The time
// therefore covers everything from the call to the callback.
SyncTiming timeSync(const QString &systemName, const QString &url)
{
    SyncTiming timing;
    QEventLoop loop;
    QElapsedTimer t;
    t.start();
    syncFiles(systemName, {url}, nullptr, {}, [&](const SyncFilesResult &r) {
        timing.result = r;
        loop.quit();
    });
    loop.exec();
    timing.seconds = t.nsecsElapsed() / 1e9;
    return timing;
}

// A sync with the UI stall meter beside it on the same thread, then the
// meter alone for as long: the idle floor of that moment.
struct StalledSync
{
    SyncTiming timing;
    double longestStallMs = 0;
    double idleFloorMs = 0;
};

// The meter's scope ends before the idle floor is taken. The floor is then measured over the same
// number of seconds as the sync.
StalledSync timeSyncWithStalls(const QString &systemName, const QString &url)
{
    StalledSync out;
    {
        bench::UiStallMeter meter;
        out.timing = timeSync(systemName, url);
        out.longestStallMs = meter.longestMs();
    }
    out.idleFloorMs = bench::idleStallFloorMs(out.timing.seconds);
    return out;
}

// What the launcher's process needs before a sync: an empty app state whose
// downloads folder is `root`, and no line per missing file on the console.
void prepareLauncherState(const QString &root)
{
    // The shared app state is reset and pointed at root. The handler prints warnings and worse to
    // stderr and drops debug and info messages.
    QVAppState::instance()->reset();
    QVAppState::instance()->setDownloadsPath(root);
    qputenv("LOCALAPPDATA", "");
    qSetMessagePattern(QString());
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(msg));
    });
}

// The child of the first-hit figure: one sync in a fresh process, which has
// read no manifest and no marker yet; prints its seconds, or -1.
int oneSyncChild(const QString &root, const QString &systemName, const QString &url)
{
    // This child has read no manifest and no marker before the sync. Its one stdout line is parsed
    // by the parent, and -1 means the marker was missed.
    prepareLauncherState(root);
    const SyncTiming t = timeSync(systemName, url);
    const bool hit = t.result.markerHit && t.result.state.isSynchronized();
    if (!hit)
        std::fprintf(stderr, "the sync marker was missed: %s\n", qPrintable(t.result.error));
    std::printf("%.6f\n", hit ? t.seconds : -1.0);
    return hit ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // This is the child mode of the first-hit figure, with arguments root, system name and
    // manifest URL.
    if (argc == 5 && QByteArray(argv[1]) == "--one-sync") {
        QCoreApplication app(argc, argv);
        return oneSyncChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            QString::fromLocal8Bit(argv[4]));
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <scratch folder>\n", argv[0]);
        return 2;
    }
    const QString work = QString::fromLocal8Bit(argv[1]);
    const QString remote = work + "/remote";
    const QString root = work + "/root";
    QDir().mkpath(remote);
    QDir().mkpath(root);

    int port = 0;
    // bench::forkServer fills port with the server child's listening port.
    const pid_t server = bench::forkServer(&port, [&](int reportFd) {
        runServer(QFile::encodeName(remote).toStdString(), reportFd);
    });
    // 10 ms each way at 1 Gbit/s.
    const SlowLink link{std::chrono::milliseconds(10), 125e6};
    int slowPort = 0;
    // The slow link forwards to the plain server's port, so it is forked only if that server
    // started.
    const pid_t slowLink = server > 0 ? bench::forkServer(&slowPort, [&](int reportFd) { runSlowLink(port, link, reportFd); })
                                      : -1;
    if (server < 0 || slowLink < 0)
        return 1;

    QCoreApplication app(argc, argv);
    prepareLauncherState(root);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const QString slowBase = QStringLiteral("http://127.0.0.1:%1").arg(slowPort);

    std::printf("Game files: generating data in %s ...\n", qPrintable(work));
    std::fflush(stdout);
    // BENCH_ONLY=<part of a figure's name> runs only the figures that match.
    const QString only = qEnvironmentVariable("BENCH_ONLY");
    // This is a substring match. For example, BENCH_ONLY=marker runs both sync-marker rows, and
    // "UI stall" runs both stall rows.
    auto wanted = [&](const char *figure) { return only.isEmpty() || QString::fromUtf8(figure).contains(only); };
    const char *kVerifyBig = "verify 2 GiB in 2,000 files, warm";
    const char *kVerifySmall = "verify 20,000 files of 1-32 KiB, warm";
    const char *kMarkerFirst = "sync-marker hit, first after start";
    const char *kMarker = "sync-marker hit, repeated";
    const char *kDownloadBig = "download 1,000 x 1 MiB, loopback";
    const char *kDownloadSmall = "download 1,000 x 1 KiB, loopback";
    const char *kSlowBig = "200 x 1 MiB, 20 ms RTT, 1 Gbit/s";
    const char *kSlowSmall = "2,000 x 4 KiB, 20 ms RTT, 1 Gbit/s";
    const char *kStallCheck = "UI stall, 200,000-file check";
    const char *kStallHit = "UI stall, 200,000-file marker hit";
    // The Small set serves both the warm small-file check and the two marker figures.
    const bool needSmall = wanted(kVerifySmall) || wanted(kMarker) || wanted(kMarkerFirst);
    auto generated = [&](const char *figure, const QString &folder, int count, qint64 minSize, qint64 maxSize,
                         int dirs) {
        return wanted(figure) ? generate(folder, count, minSize, maxSize, dirs) : std::vector<GeneratedFile>();
    };
    // 2,000 files of exactly 1 MiB, 100 per folder over 20 folders, come to 2,000 MiB.
    const auto big = generated(kVerifyBig, root + "/Big", 2000, 1 << 20, 1 << 20, 20);
    const auto small = needSmall ? generate(root + "/Small", 20000, 1024, 32 * 1024, 100)
                                 : std::vector<GeneratedFile>();
    const auto dl = generated(kDownloadBig, remote + "/dl", 1000, 1 << 20, 1 << 20, 10);
    const auto dlSmall = generated(kDownloadSmall, remote + "/dls", 1000, 1024, 1024, 10);
    const auto slowBig = generated(kSlowBig, remote + "/slow", 200, 1 << 20, 1 << 20, 10);
    const auto slowSmall = generated(kSlowSmall, remote + "/slows", 2000, 4096, 4096, 10);
    // 200,000 files of 0 to 63 bytes go into 1,000 folders, 200 each.
    const auto huge = wanted(kStallCheck) || wanted(kStallHit) ? generate(root + "/Huge", 200000, 0, 64, 1000)
                                                               : std::vector<GeneratedFile>();
    // Manifests are written even for sets that were not generated; those come out as {"files":[]}.
    writeBytes(remote + "/huge.json", manifestOf(huge));
    writeBytes(remote + "/big.json", manifestOf(big));
    writeBytes(remote + "/small.json", manifestOf(small));
    // What was written reaches the disk before anything is timed.
    ::sync();

    bench::Figures figures;
    bench::Figures::printHeader();

    // The marker is removed first so the sync must read and check every file. The run passes only
    // when it ends synchronized without a marker hit, and returns -1 otherwise.
    auto verify = [&](const QString &name, const QString &manifest) {
        QFile::remove(root + "/" + name + "/" + kSyncMarkerFileName);
        const SyncTiming t = timeSync(name, base + "/" + manifest);
        if (!t.result.state.isSynchronized() || t.result.markerHit) {
            std::fprintf(stderr, "verification of %s did not pass: %s\n", qPrintable(name), qPrintable(t.result.error));
            return -1.0;
        }
        return t.seconds;
    };
    if (wanted(kVerifyBig))
        figures.add(kVerifyBig, "one-thread read + ISA-L CRC, 1 MiB", ">= 95%",
                    [&] { return timeReadCrcLoop(root + "/Big", big); }, [&] { return verify("Big", "big.json"); });
    if (wanted(kVerifySmall))
        figures.add(kVerifySmall, "one-thread read + ISA-L CRC, 1 MiB", ">= 90%",
                    [&] { return timeReadCrcLoop(root + "/Small", small); },
                    [&] { return verify("Small", "small.json"); });

    // A full check leaves the marker: from then on every run is a hit.
    const char *statAnchor = "stat(2) of each listed file";
    const char *markerGoal = ">= 67% (1.5x the floor)";
    // One passing full check of Small leaves the marker that both hit figures need. Without it,
    // both rows are reported missing.
    const bool marked = (wanted(kMarker) || wanted(kMarkerFirst)) && verify("Small", "small.json") > 0;
    if (wanted(kMarkerFirst) && marked) {
        figures.add(kMarkerFirst, statAnchor, markerGoal, [&] { return timeStatLoop(root + "/Small", small); }, [&] {
            // The child is this same program in --one-sync mode. Its stderr passes through, it has
            // up to 120 s, and its one printed number becomes the figure.
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--one-sync"), root, QStringLiteral("Small"), base + "/small.json"});
            if (!child.waitForFinished(120000) || child.exitCode() != 0)
                return -1.0;
            bool ok = false;
            const double seconds = child.readAllStandardOutput().trimmed().toDouble(&ok);
            return ok ? seconds : -1.0;
        });
    } else if (wanted(kMarkerFirst)) {
        figures.missing(kMarkerFirst, statAnchor, markerGoal, "the full check before it did not pass");
    }
    if (wanted(kMarker) && marked) {
        figures.add(kMarker, statAnchor, markerGoal, [&] { return timeStatLoop(root + "/Small", small); }, [&] {
            const SyncTiming t = timeSync("Small", base + "/small.json");
            if (!t.result.markerHit || !t.result.state.isSynchronized()) {
                std::fprintf(stderr, "the sync marker was missed: %s\n", qPrintable(t.result.error));
                return -1.0;
            }
            return t.seconds;
        });
    } else if (wanted(kMarker)) {
        figures.missing(kMarker, statAnchor, markerGoal, "the full check before it did not pass");
    }

    // Downloads of `files` from `from` (the plain or the slow server) by one
    // curl process and by the launcher. curl's time is the sum of its own
    // clock of each transfer (-w time_total), so its process start and what
    // it does between transfers do not count; the launcher's runs from the
    // start of its download run to its end, every file committed.
    auto downloadFigure = [&](const char *figure, const char *goal, const QString &from, const QString &folder,
                              const std::vector<GeneratedFile> &files) {
        // The same file list is built twice: as manifest entries for the launcher and as a curl
        // config. For file d003/file3.bin, the config gets url = "<from>/dl/d003/file3.bin" and
        // output = "<work>/curl/d003/file3.bin".
        QList<FileManifestStruct> entries;
        QByteArray curlConfig;
        for (const auto &f : files) {
            FileManifestStruct e;
            e.setRelativePath(f.rel);
            e.setSize(f.size);
            e.setHash(crc32Text(f.crc));
            e.setBaseUrl(from + "/" + folder + "/");
            entries << e;
            curlConfig += "url = \"" + (from + "/" + folder + "/" + f.rel).toUtf8() + "\"\noutput = \""
                          + QFile::encodeName(work + "/curl/" + f.rel) + "\"\n";
        }
        const QString config = work + "/curl-" + folder + ".cfg";
        writeBytes(config, curlConfig);
        // curl's own clock of each transfer, summed: its process start is
        // not counted (27-43 ms here, as much as a whole small-file row).
        auto curl = [&] {
            // Earlier output is removed so each run writes every file anew.
            QDir(work + "/curl").removeRecursively();
            QProcess process;
            process.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("--create-dirs"),
                                                   QStringLiteral("-w"), QStringLiteral("%{time_total}\n"),
                                                   QStringLiteral("-K"), config});
            // -f turns an HTTP error into a non-zero exit, and that yields -1, as does a run over
            // 600 s.
            if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
                return -1.0;
            // -w prints one time_total line per transfer, so the count of lines must equal the
            // count of files. For example, 1,000 lines of 0.001 sum to 1 s.
            const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
            if (size_t(lines.size()) != files.size())
                return -1.0;
            double seconds = 0;
            for (const QByteArray &line : lines)
                seconds += line.toDouble();
            return seconds;
        };
        auto ours = [&] {
            // The launcher's target folder is emptied so each run downloads every file.
            QDir(root + "/Dl").removeRecursively();
            QEventLoop loop;
            bool ok = false;
            DownloadFilesJob job({"Dl", entries, currentFolderRule()});
            job.setAutoDelete(false);
            // complete is the figure's pass condition. On failure the job's error goes to stderr
            // and the run counts as -1.
            QObject::connect(&job, &DownloadFilesJob::finished, &loop, [&](const DownloadFilesResult &result) {
                ok = result.complete;
                if (!ok)
                    std::fprintf(stderr, "download failed: %s\n", qPrintable(result.error));
                loop.quit();
            });
            QElapsedTimer t;
            t.start();
            job.start();
            loop.exec();
            const double seconds = t.nsecsElapsed() / 1e9;
            return ok ? seconds : -1.0;
        };
        // The medians are returned so slowFigure can set the launcher's time against the link's
        // floor.
        const bench::Figures::Medians m = figures.add(figure, "curl, one process, keep-alive, start off", goal, curl, ours);
        // What Qt's network manager alone costs: one request after the other
        // on this thread, each body read and dropped, no file written.
        auto bare = [&] {
            QNetworkAccessManager network;
            QEventLoop loop;
            bool ok = true;
            size_t next = 0;
            // Each request is started from the previous one's finished handler, so only one is in
            // flight. A failure ends the chain at the next call.
            std::function<void()> fetch = [&] {
                if (next == files.size() || !ok) {
                    loop.quit();
                    return;
                }
                QNetworkReply *reply = network.get(QNetworkRequest(QUrl(from + "/" + folder + "/" + files[next++].rel)));
                // Each chunk is read as it arrives and dropped, so no body piles up in the reply.
                QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->readAll(); });
                QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
                    ok = ok && reply->error() == QNetworkReply::NoError;
                    reply->deleteLater();
                    fetch();
                });
            };
            QElapsedTimer t;
            t.start();
            fetch();
            loop.exec();
            return ok ? t.nsecsElapsed() / 1e9 : -1.0;
        };
        // The Qt-alone row is added only for the plain server, whose URL does not contain the slow
        // link's port.
        if (!from.contains(QString::number(slowPort)))
            figures.add(std::string(figure) + ", Qt alone", "curl, one process, keep-alive, start off", "(floor of Qt)",
                        curl, bare);
        return m;
    };
    if (wanted(kDownloadBig))
        downloadFigure(kDownloadBig, ">= 100% (90% loaded)", base, "dl", dl);
    if (wanted(kDownloadSmall))
        downloadFigure(kDownloadSmall, ">= 70%", base, "dls", dlSmall);
    // Over the slow link the floor is the bytes at the link's rate plus one
    // round trip per file (one request at a time).
    auto slowFigure = [&](const char *figure, const QString &folder, const std::vector<GeneratedFile> &files) {
        const bench::Figures::Medians m = downloadFigure(figure, ">= 99% of curl", slowBase, folder, files);
        qint64 bytes = 0;
        for (const auto &f : files)
            bytes += f.size;
        // For 200 x 1 MiB: 209,715,200 / 125e6 is about 1.68 s, plus 200 x 2 x 0.010 s = 4 s,
        // giving about 5.68 s. For 2,000 x 4 KiB the floor is about 0.07 s + 40 s.
        const double floor = bytes / link.rate + files.size() * 2 * (link.delay.count() / 1e6);
        // The note is made only when the launcher's median is positive, since a failed run is -1.
        if (m.launcher > 0)
            bench::Figures::note(std::string(figure) + ", floor",
                                 QStringLiteral("%1 s; launcher at %2% of it (goal >= 95%)")
                                     .arg(floor, 0, 'f', 2)
                                     .arg(100 * floor / m.launcher, 0, 'f', 0)
                                     .toStdString());
    };
    if (wanted(kSlowBig))
        slowFigure(kSlowBig, "slow", slowBig);
    if (wanted(kSlowSmall))
        slowFigure(kSlowSmall, "slows", slowSmall);

    // The UI thread while a 200,000-item manifest (about 15 MB) is fetched,
    // read and checked in full, then while the marker it left is hit.
    if (wanted(kStallCheck) || wanted(kStallHit)) {
        // With the marker gone, the first sync is a full check. The second should then hit the
        // marker the first left behind, which is why the hit row also needs the check to have
        // passed.
        QFile::remove(root + "/Huge/" + kSyncMarkerFileName);
        const StalledSync check = timeSyncWithStalls("Huge", base + "/huge.json");
        const bool checked = check.timing.result.state.isSynchronized() && !check.timing.result.markerHit;
        const StalledSync hit = timeSyncWithStalls("Huge", base + "/huge.json");
        const bool hitOk = hit.timing.result.markerHit && hit.timing.result.state.isSynchronized();
        auto row = [&](const char *figure, bool ok, const StalledSync &run, const char *why) {
            if (!wanted(figure))
                return;
            if (!ok) {
                figures.missing(figure, "-", "< 16 ms", why);
                return;
            }
            bench::Figures::note(figure, QStringLiteral("%1 ms longest in %2 s; idle floor %3 ms (goal < 16 ms)")
                                             .arg(run.longestStallMs, 0, 'f', 1)
                                             .arg(run.timing.seconds, 0, 'f', 2)
                                             .arg(run.idleFloorMs, 0, 'f', 1)
                                             .toStdString());
        };
        row(kStallCheck, checked, check, "the full check did not pass");
        row(kStallHit, checked && hitOk, hit, "the marker was not hit");
    }

    // On Linux ru_maxrss is in KiB, hence the division by 1024 for MiB.
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    bench::Figures::note("peak memory of this benchmark process",
                         QStringLiteral("%1 MiB (ru_maxrss)").arg(usage.ru_maxrss / 1024.0, 0, 'f', 1).toStdString());

    // Both forked children are killed and reaped before exit.
    for (const pid_t child : {slowLink, server}) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    // The exit status is 1 when any figure failed, and 0 otherwise.
    return figures.failed() ? 1 : 0;
}
