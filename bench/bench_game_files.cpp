// Measures the launcher's game-file paths on generated data in a folder given
// on the command line, next to plain tools doing the same work: verification
// against `cat` of the same files, downloads against `curl` of the same URLs.
// A forked loopback file server (sendfile) serves manifests and files.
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

// Drops the files from the page cache (clean pages only, hence the sync first).
void evict(const QString &folder, const std::vector<GeneratedFile> &files)
{
    ::sync();
    for (const auto &f : files) {
        const int fd = ::open(QFile::encodeName(folder + "/" + f.rel).constData(), O_RDONLY);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

// The same bytes read with read(2) in 1 MiB chunks and no checksum: the
// launcher's own ceiling, without cat's process and pipe costs.
double timePlainRead(const QString &folder, const std::vector<GeneratedFile> &files)
{
    static std::vector<char> buffer(1 << 20);
    QElapsedTimer t;
    t.start();
    for (const auto &f : files) {
        const int fd = ::open(QFile::encodeName(folder + "/" + f.rel).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    }
    return t.nsecsElapsed() / 1e9;
}

QString writeList(const QString &path, const QString &folder, const std::vector<GeneratedFile> &files)
{
    QByteArray list;
    for (const auto &f : files)
        list += QFile::encodeName(folder + "/" + f.rel) + '\0';
    writeBytes(path, list);
    return path;
}

double timeShell(const QString &command)
{
    QElapsedTimer t;
    t.start();
    QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    return t.nsecsElapsed() / 1e9;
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

double mib(qint64 bytes) { return double(bytes) / (1024.0 * 1024.0); }

void row(const char *what, double seconds, qint64 bytes, double reference)
{
    std::printf("| %-44s | %8.3f s | %9.0f MiB/s | %6.1f%% |\n", what, seconds, mib(bytes) / seconds,
                reference > 0 ? 100.0 * reference / seconds : 100.0);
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

    std::printf("Generating data in %s ...\n", qPrintable(work));
    std::fflush(stdout);
    const auto big = generate(root + "/Big", 2000, 1 << 20, 1 << 20, 20);
    const auto small = generate(root + "/Small", 20000, 1024, 32 * 1024, 100);
    const auto dl = generate(remote + "/dl", 1000, 1 << 20, 1 << 20, 10);
    writeBytes(remote + "/big.json", manifestOf(big));
    writeBytes(remote + "/small.json", manifestOf(small));
    writeBytes(remote + "/dl/manifest.json", manifestOf(dl));
    qint64 bigBytes = 0, smallBytes = 0, dlBytes = 0;
    for (const auto &f : big) bigBytes += f.size;
    for (const auto &f : small) smallBytes += f.size;
    for (const auto &f : dl) dlBytes += f.size;

    const QString bigList = writeList(work + "/big.list", root + "/Big", big);
    const QString smallList = writeList(work + "/small.list", root + "/Small", small);
    auto cat = [&](const QString &list) { return timeShell("xargs -0 cat < '" + list + "' > /dev/null"); };
    auto verify = [&](const QString &name, const QString &manifest) {
        QFile::remove(root + "/" + name + "/" + kSyncMarkerFileName);
        const SyncTiming t = timeSync(name, base + "/" + manifest);
        if (!t.result.state.isSynchronized() || t.result.markerHit)
            std::fprintf(stderr, "verification of %s did not pass: %s\n", qPrintable(name), qPrintable(t.result.error));
        return t.seconds;
    };

    std::printf("\n(a) Full verification (sync job: manifest fetch, size and CRC-32 of every file, marker write)\n\n");
    std::printf("| %-44s | %10s | %15s | %7s |\n", "run", "time", "throughput", "vs cat");
    std::printf("|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(12, '-').c_str(),
                std::string(17, '-').c_str(), std::string(9, '-').c_str());
    struct Set { const char *label; QString name, manifest, list; const std::vector<GeneratedFile> *files; qint64 bytes; };
    const Set sets[] = {{"2,000 files, 2 GiB", "Big", "big.json", bigList, &big, bigBytes},
                        {"20,000 small files", "Small", "small.json", smallList, &small, smallBytes}};
    for (const Set &s : sets) {
        evict(root + "/" + s.name, *s.files);
        const double catCold = cat(s.list);
        evict(root + "/" + s.name, *s.files);
        const double oursCold = verify(s.name, s.manifest);
        const double catWarm = cat(s.list);
        const double readWarm = std::min(timePlainRead(root + "/" + s.name, *s.files),
                                         timePlainRead(root + "/" + s.name, *s.files));
        const double oursWarm = std::min(verify(s.name, s.manifest), verify(s.name, s.manifest));
        row(qPrintable(QStringLiteral("%1, cold-ish: cat").arg(s.label)), catCold, s.bytes, 0);
        row(qPrintable(QStringLiteral("%1, cold-ish: launcher").arg(s.label)), oursCold, s.bytes, catCold);
        row(qPrintable(QStringLiteral("%1, warm: cat").arg(s.label)), catWarm, s.bytes, 0);
        row(qPrintable(QStringLiteral("%1, warm: plain read(2), no CRC").arg(s.label)), readWarm, s.bytes, catWarm);
        row(qPrintable(QStringLiteral("%1, warm: launcher").arg(s.label)), oursWarm, s.bytes, catWarm);
        std::printf("| %-44s | %10s | %15s | %6.1f%% |\n", "  launcher vs plain read(2)", "", "",
                    100.0 * readWarm / oursWarm);
    }

    std::printf("\n(b) Sync-marker hit (marker read, every listed file stat'ed for presence and size)\n\n");
    {
        const SyncTiming t = timeSync("Small", base + "/small.json");
        const SyncTiming again = timeSync("Small", base + "/small.json");
        std::printf("20,000 files: %.1f ms (hit: %s), then %.1f ms\n", t.seconds * 1000,
                    t.result.markerHit ? "yes" : "NO", again.seconds * 1000);
    }

    std::printf("\n(c) Download of 1,000 files, 1 GiB, from a loopback server (files in page cache)\n\n");
    std::printf("| %-44s | %10s | %15s | %7s |\n", "run", "time", "throughput", "vs curl");
    std::printf("|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(12, '-').c_str(),
                std::string(17, '-').c_str(), std::string(9, '-').c_str());
    QList<FileManifestStruct> entries;
    QByteArray curlConfig;
    for (const auto &f : dl) {
        FileManifestStruct e;
        e.setRelativePath(f.rel);
        e.setSize(f.size);
        e.setHash(crc32Text(f.crc));
        e.setBaseUrl(base + "/dl/");
        entries << e;
        curlConfig += "url = \"" + (base + "/dl/" + f.rel).toUtf8() + "\"\noutput = \""
                      + QFile::encodeName(work + "/curl/" + f.rel) + "\"\n";
    }
    writeBytes(work + "/curl.cfg", curlConfig);
    auto timeCurl = [&] {
        QDir(work + "/curl").removeRecursively();
        return timeShell("curl -s -f --create-dirs -K '" + work + "/curl.cfg'");
    };
    auto timeOurs = [&] {
        QDir(root + "/Dl").removeRecursively();
        DownloadingFilesService service;
        service.reinitialize(entries, "Dl", std::nullopt);
        QEventLoop loop;
        QObject::connect(&service, &DownloadingFilesService::finished, &loop, [&](bool ok, const QString &error) {
            if (!ok)
                std::fprintf(stderr, "download failed: %s\n", qPrintable(error));
            loop.quit();
        });
        QElapsedTimer t;
        t.start();
        service.downloadFiles();
        loop.exec();
        return t.nsecsElapsed() / 1e9;
    };
    const double curl1 = timeCurl(), ours1 = timeOurs(), curl2 = timeCurl(), ours2 = timeOurs();
    const double curlBest = std::min(curl1, curl2), oursBest = std::min(ours1, ours2);
    row("curl, one process, all URLs (best of 2)", curlBest, dlBytes, 0);
    row("launcher download service (best of 2)", oursBest, dlBytes, curlBest);

    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("\n(d) Peak memory of the benchmark process (all runs above): %.1f MiB (ru_maxrss)\n",
                usage.ru_maxrss / 1024.0);

    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    return 0;
}
