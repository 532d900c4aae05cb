// Measures the launcher's game-file paths on generated data in a folder given
// on the command line, side by side with plain programs doing the same work:
// verification against a one-thread read + CRC-32 loop, the sync-marker hit
// against a stat of each listed file, downloads against one curl process. A
// forked loopback file server (sendfile) serves manifests and files.
#include "bench/bench_figures.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/actions/sync_files.h"
#include "launcher/custom_code/actions/sync_marker.h"
#include "launcher/custom_code/download_service/downloading_files_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- loopback file server (child process) ----

void serveConnection(int fd, std::string root)
{
    std::string buffer;
    char chunk[8192];
    for (;;) {
        size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                ::close(fd);
                return;
            }
            buffer.append(chunk, size_t(n));
        }
        const std::string head = buffer.substr(0, end);
        buffer.erase(0, end + 4);
        const size_t a = head.find(' '), b = head.find(' ', a + 1);
        std::string path = head.substr(a + 1, b - a - 1);
        const int file = path.find("..") == std::string::npos ? ::open((root + path).c_str(), O_RDONLY) : -1;
        struct stat st {};
        if (file < 0 || ::fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
            const std::string r = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            ::send(fd, r.data(), r.size(), MSG_NOSIGNAL);
            if (file >= 0)
                ::close(file);
            continue;
        }
        const std::string r = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                              + std::to_string(st.st_size) + "\r\n\r\n";
        ::send(fd, r.data(), r.size(), MSG_NOSIGNAL | MSG_MORE);
        off_t offset = 0;
        while (offset < st.st_size) {
            if (::sendfile(fd, file, &offset, size_t(st.st_size - offset)) <= 0)
                break;
        }
        ::close(file);
    }
}

[[noreturn]] void runServer(const std::string &root, int reportFd)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(listener, 64);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
    const int port = ntohs(addr.sin_port);
    (void)!::write(reportFd, &port, sizeof port);
    ::close(reportFd);
    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        std::thread(serveConnection, fd, root).detach();
    }
}

// ---- data ----

struct GeneratedFile
{
    QString rel;
    qint64 size;
    quint32 crc;
};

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
        const qint64 size = minSize + (maxSize > minSize ? qint64(quint64(i) * 2654435761u % quint64(maxSize - minSize)) : 0);
        const QString rel = QStringLiteral("d%1/file%2.bin").arg(i % dirs, 3, 10, QLatin1Char('0')).arg(i);
        memcpy(block.data(), &i, sizeof i);  // every file differs
        QDir().mkpath(QFileInfo(folder + "/" + rel).absolutePath());
        QFile f(folder + "/" + rel);
        f.open(QIODevice::WriteOnly);
        f.write(block.constData(), size);
        files.push_back({rel, size, getCRC32(QByteArrayView(block.constData(), size))});
    }
    return files;
}

QByteArray manifestOf(const std::vector<GeneratedFile> &files)
{
    QJsonArray items;
    for (const auto &f : files)
        items.append(QJsonObject{{"relative_path", f.rel}, {"hash", crc32Text(f.crc)}, {"size", double(f.size)}});
    return QJsonDocument(QJsonObject{{"files", items}}).toJson(QJsonDocument::Compact);
}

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
    static std::vector<unsigned char> buffer(1 << 20);
    std::vector<QByteArray> paths;
    for (const auto &f : files)
        paths.push_back(QFile::encodeName(folder + "/" + f.rel));
    QElapsedTimer t;
    t.start();
    for (size_t i = 0; i < files.size(); ++i) {
        const int fd = ::open(paths[i].constData(), O_RDONLY);
        if (fd < 0)
            return -1;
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
        if (::stat(paths[i].constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != files[i].size)
            return -1;
    }
    return t.nsecsElapsed() / 1e9;
}

// Seconds of a shell command; negative when it fails.
double timeShell(const QString &command)
{
    QElapsedTimer t;
    t.start();
    const int code = QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    const double seconds = t.nsecsElapsed() / 1e9;
    return code == 0 ? seconds : -1;
}

struct SyncTiming
{
    double seconds = 0;
    SyncFilesResult result;
};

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

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <scratch folder>\n", argv[0]);
        return 2;
    }
    const QString work = QString::fromLocal8Bit(argv[1]);
    const QString remote = work + "/remote";
    const QString root = work + "/root";
    QDir().mkpath(remote);
    QDir().mkpath(root);

    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return 1;
    const pid_t server = ::fork();
    if (server == 0) {
        ::close(pipeFds[0]);
        runServer(QFile::encodeName(remote).toStdString(), pipeFds[1]);
    }
    ::close(pipeFds[1]);
    int port = 0;
    if (::read(pipeFds[0], &port, sizeof port) != sizeof port)
        return 1;

    QCoreApplication app(argc, argv);
    QVAppState::instance()->reset();
    QVAppState::instance()->setDownloadsPath(root);
    qputenv("LOCALAPPDATA", "");
    // The product prints a line per file it finds missing; keep the figures readable.
    qSetMessagePattern(QString());
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(msg));
    });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    std::printf("Game files: generating data in %s ...\n", qPrintable(work));
    std::fflush(stdout);
    // BENCH_ONLY=<part of a figure's name> runs only the figures that match.
    const QString only = qEnvironmentVariable("BENCH_ONLY");
    auto wanted = [&](const char *figure) { return only.isEmpty() || QString::fromUtf8(figure).contains(only); };
    const char *kVerifyBig = "verify 2 GiB in 2,000 files, warm";
    const char *kVerifySmall = "verify 20,000 files of 1-32 KiB, warm";
    const char *kMarker = "sync-marker hit, 20,000 files";
    const char *kDownloadBig = "download 1,000 x 1 MiB, loopback";
    const char *kDownloadSmall = "download 1,000 x 1 KiB, loopback";
    const bool needSmall = wanted(kVerifySmall) || wanted(kMarker);
    const auto big = wanted(kVerifyBig) ? generate(root + "/Big", 2000, 1 << 20, 1 << 20, 20)
                                        : std::vector<GeneratedFile>();
    const auto small = needSmall ? generate(root + "/Small", 20000, 1024, 32 * 1024, 100)
                                 : std::vector<GeneratedFile>();
    const auto dl = wanted(kDownloadBig) ? generate(remote + "/dl", 1000, 1 << 20, 1 << 20, 10)
                                         : std::vector<GeneratedFile>();
    const auto dlSmall = wanted(kDownloadSmall) ? generate(remote + "/dls", 1000, 1024, 1024, 10)
                                                : std::vector<GeneratedFile>();
    writeBytes(remote + "/big.json", manifestOf(big));
    writeBytes(remote + "/small.json", manifestOf(small));

    bench::Figures figures;
    bench::Figures::printHeader();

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
        figures.add(kVerifySmall, "one-thread read + ISA-L CRC, 1 MiB", ">= 85%",
                    [&] { return timeReadCrcLoop(root + "/Small", small); },
                    [&] { return verify("Small", "small.json"); });

    // A full check leaves the marker: from then on every run is a hit.
    if (wanted(kMarker) && verify("Small", "small.json") > 0)
        figures.add(kMarker, "stat(2) of each listed file", ">= 67% (1.5x the floor)",
                [&] { return timeStatLoop(root + "/Small", small); },
                [&] {
                    const SyncTiming t = timeSync("Small", base + "/small.json");
                    if (!t.result.markerHit || !t.result.state.isSynchronized()) {
                        std::fprintf(stderr, "the sync marker was missed: %s\n", qPrintable(t.result.error));
                        return -1.0;
                    }
                    return t.seconds;
                });

    auto downloadFigure = [&](const char *figure, const char *goal, const QString &folder,
                              const std::vector<GeneratedFile> &files) {
        QList<FileManifestStruct> entries;
        QByteArray curlConfig;
        for (const auto &f : files) {
            FileManifestStruct e;
            e.setRelativePath(f.rel);
            e.setSize(f.size);
            e.setHash(crc32Text(f.crc));
            e.setBaseUrl(base + "/" + folder + "/");
            entries << e;
            curlConfig += "url = \"" + (base + "/" + folder + "/" + f.rel).toUtf8() + "\"\noutput = \""
                          + QFile::encodeName(work + "/curl/" + f.rel) + "\"\n";
        }
        const QString config = work + "/curl-" + folder + ".cfg";
        writeBytes(config, curlConfig);
        auto curl = [&] {
            QDir(work + "/curl").removeRecursively();
            return timeShell("curl -s -f --create-dirs -K '" + config + "'");
        };
        auto ours = [&] {
            QDir(root + "/Dl").removeRecursively();
            DownloadingFilesService service;
            service.reinitialize(entries, "Dl", std::nullopt);
            QEventLoop loop;
            bool ok = false;
            QObject::connect(&service, &DownloadingFilesService::finished, &loop, [&](bool done, const QString &error) {
                ok = done;
                if (!done)
                    std::fprintf(stderr, "download failed: %s\n", qPrintable(error));
                loop.quit();
            });
            QElapsedTimer t;
            t.start();
            service.downloadFiles();
            loop.exec();
            const double seconds = t.nsecsElapsed() / 1e9;
            return ok && service.isAllFilesUpToDate() ? seconds : -1.0;
        };
        figures.add(figure, "curl, one process, keep-alive", goal, curl, ours);
    };
    if (wanted(kDownloadBig))
        downloadFigure(kDownloadBig, ">= 100% (90% loaded)", "dl", dl);
    if (wanted(kDownloadSmall))
        downloadFigure(kDownloadSmall, ">= 70%", "dls", dlSmall);

    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    bench::Figures::note("peak memory of this benchmark process",
                         QStringLiteral("%1 MiB (ru_maxrss)").arg(usage.ru_maxrss / 1024.0, 0, 'f', 1).toStdString());

    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    return figures.failed() ? 1 : 0;
}
