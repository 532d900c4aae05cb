// Game files against a real file server on 127.0.0.1: folders, the CRC-32
// check, synchronisation with the sync marker, and the download job.
#include "launcher/actions/sync_version.h"
#include "launcher/actions/version_folders.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/actions/game_file_request.h"
#include "launcher/custom_code/actions/game_folders.h"
#include "launcher/custom_code/actions/manifest_file_list.h"
#include "launcher/custom_code/actions/relative_path_check.h"
#include "launcher/custom_code/actions/sync_marker.h"
#include "launcher/custom_code/actions/version_manifest.h"
#include "launcher/custom_code/download_service/download_files_job.h"
#include "launcher/custom_code/download_service/file_transfer.h"
#include "launcher/custom_code/download_service/version_download.h"
#include "launcher/custom_code/download_service/part_file_sweep.h"
#include "launcher/custom_code/platform/folder_opener.h"
#include "tests/support/console_capture.h"
#include "tests/support/day_log_folder.h"
#include "tests/support/file_server.h"

#include "tests/support/recording_folder_opener.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testsupport::FileServer;

namespace {

// Gives bytes that depend only on the size and the seed, so a test can rebuild the expected
// content of a file at any time. The state starts at (seed + 1) times a fixed odd constant, and
// every step is a multiply-add that wraps at 2^32. Because the constant is odd, different seeds
// start from different states. Two calls with the same size and different seeds give files of
// equal length and different bytes, which is how the tests build a changed file of unchanged size.
QByteArray pattern(int size, int seed)
{
    // No fill is needed because the loop writes every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    // The arithmetic is done in quint32, so the overflow wraps modulo 2^32 as defined behaviour
    // instead of being undefined signed overflow.
    quint32 x = 2654435761u * quint32(seed + 1);
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // Each byte is the top eight bits of the state. In a multiply-add recurrence modulo 2^32,
        // the low bits repeat with short periods, so bytes taken from them would form a visible
        // cycle.
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

// Creates every missing parent folder first, so callers can write "d/f1.bin" or deeper paths into
// folders that do not exist yet. A QVERIFY failure here returns only from this helper: the test is
// marked failed, but the caller runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Truncate makes a shorter rewrite, such as "old" over an existing file, leave no bytes of the
    // earlier content behind.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as an empty array. That is why tests that need to tell
// "missing" from "empty" also call QFile::exists.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists every file under the folder as a sorted relative path with forward slashes. Folders do not
// appear, so an empty folder is invisible. QDir::Hidden brings in dot-named entries such as part
// files and the sync marker. A folder that does not exist gives an empty list.
QStringList filesBelow(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Whether a thread of this process is blocked opening a named pipe that has no writer.
bool aThreadWaitsToOpenAPipe()
{
    // Each thread of this process has a folder under /proc/self/task. Its wchan file names the
    // kernel function the thread sleeps in. That function is the one where an open of a FIFO waits
    // for the other end, so this reads the wait state directly without any hook in the code under
    // test. This works only on Linux.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile wchan(tasks.filePath(task + QStringLiteral("/wchan")));
        if (wchan.open(QIODevice::ReadOnly) && wchan.readAll().trimmed() == "wait_for_partner")
            return true;
    }
    return false;
}

// A named pipe in place of a game file: whoever reads it waits until the test
// writes, which shows where a reader blocks and whether it stops per chunk.
class Fifo
{
public:
    // The path is kept in the local 8-bit file-name encoding because mkfifo, open and link take
    // bytes. made() stays false when mkfifo fails, for example because the path already exists.
    explicit Fifo(const QString &path) : m_path(QFile::encodeName(path))
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
    }
    // Closing the write end gives any blocked reader end-of-file, so a test that fails early does
    // not leave a reader hanging.
    ~Fifo() { closeWriter(); }
    bool made() const { return m_made; }
    // True once a reader has the pipe open (a non-blocking writer open succeeds only then).
    bool waitForReader(int ms)
    {
        // On a FIFO, a non-blocking open for writing fails while no process has it open for
        // reading, and succeeds once one does. Polling that open therefore detects the reader. Its
        // success also releases a reader that is blocked in its own open. Every failed try leaves
        // m_fd at -1.
        return QTest::qWaitFor([&] { return (m_fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK)) >= 0; }, ms);
    }
    // The write is non-blocking, so a full pipe makes it fail instead of wait. The tests write
    // 4096 bytes into an empty pipe, which fit in its buffer in one go.
    bool write(const QByteArray &bytes) { return m_fd >= 0 && ::write(m_fd, bytes.constData(), bytes.size()) > 0; }
    // Feeds the reader until it closes its end without waiting for the end of
    // the data; false when it takes all of `limit` bytes and still reads on.
    bool feedUntilReaderGone(qint64 limit)
    {
        // Fixed 64 KiB blocks. The content does not matter, only that the reader keeps consuming.
        const QByteArray block(64 * 1024, 'x');
        // The count `fed` covers only bytes the reader accepted. With a limit of 16 MiB, a reader
        // that reads to the end takes at least 256 blocks before the loop gives up and returns
        // false.
        for (qint64 fed = 0; m_fd >= 0 && fed < limit;) {
            // Waits up to 5 s for room in the pipe. When the reader has closed, poll reports an
            // error event at once instead of timing out, and the write below then sees EPIPE.
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return false;  // the reader takes nothing more
            const ssize_t n = ::write(m_fd, block.constData(), block.size());
            // EPIPE means no reader is left. It arrives as an error code instead of a fatal signal
            // only because initTestCase ignores SIGPIPE.
            if (n < 0 && errno == EPIPE)
                return true;
            // A failed write other than EPIPE, such as EAGAIN when poll woke early, counts as zero
            // bytes and the loop polls again.
            fed += std::max<ssize_t>(n, 0);
        }
        return false;
    }
    // Can be called any number of times. Resetting to -1 keeps the destructor and a later call
    // from closing a descriptor number that may since belong to something else.
    void closeWriter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    // The FIFO path in file-name encoding, ready for the system calls.
    QByteArray m_path;
    bool m_made = false;
    // The write end. It is -1 until waitForReader succeeds and again after closeWriter.
    int m_fd = -1;
};

// Shortens the silence limit of game-file transfers for one test.
struct ShortTimeout
{
    // Sets the transfer silence limit for as long as this object lives. The destructor passes 0 at
    // every exit from the test's scope, including the return of a failed QVERIFY. With 300 ms,
    // errors read "nothing arrived for 0.3 s".
    explicit ShortTimeout(int ms) { setGameFileTimeoutForTesting(ms); }
    ~ShortTimeout() { setGameFileTimeoutForTesting(0); }
};

} // namespace

// Each test function runs between init() and cleanup(). They give it a fresh downloads root, a
// fresh served folder, a fresh app-data folder and a fresh file server. The helpers below turn the
// asynchronous sync and download calls into blocking ones with time limits.
class TestGameFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir *m_root = nullptr;     // the downloads root
    // Served under the URL path /files. A file at v1/<rel> here is fetched as /files/v1/<rel>.
    QTemporaryDir *m_remote = nullptr;   // what the server serves
    // Placed in the LOCALAPPDATA environment variable by init(), so the copy of the config file
    // that the sync writes there lands inside the test's own folder.
    QTemporaryDir *m_appData = nullptr;  // LOCALAPPDATA
    FileServer *m_server = nullptr;
    // The bytes last put on the server, keyed by the relative path with forward slashes.
    // entryFor() builds its hash and size from this map. A key that was never inserted reads as
    // empty bytes.
    QHash<QString, QByteArray> m_content;

    // The root joined with the system name, with no zone level. folderRules shows this is the
    // layout when no zone split applies, which holds after the reset done in init().
    QString versionFolder(const QString &systemName = QStringLiteral("Game")) const
    {
        return QDir(m_root->path()).filePath(systemName);
    }

    // Puts a file on the server and returns its manifest item.
    QJsonObject remoteFile(const QString &rel, const QByteArray &bytes)
    {
        // Only the disk path and the map key get forward slashes. The manifest item keeps `rel`
        // exactly as given, so "sub\\b.bin" is listed with its backslash and stored at
        // v1/sub/b.bin.
        const QString onDisk = QString(rel).replace(QLatin1Char('\\'), QLatin1Char('/'));
        writeFile(QDir(m_remote->path()).filePath(QStringLiteral("v1/") + onDisk), bytes);
        m_content.insert(onDisk, bytes);
        // The size goes in as a double because every JSON number is one. The hash is the CRC text
        // in the same form crc32 checks, for example "0" for empty bytes.
        return QJsonObject{{"relative_path", rel},
                           {"hash", crc32Text(getCRC32(bytes))},
                           {"size", double(bytes.size())}};
    }

    // The manifest lives in the server's memory at /files/v1/<name>, not on disk. Because the
    // returned URL ends in that folder, the base URL derived from it is the folder where
    // remoteFile put the files.
    QString publishManifest(const QString &name, const QJsonArray &items)
    {
        m_server->setBody(QStringLiteral("/files/v1/") + name,
                          QJsonDocument(QJsonObject{{"files", items}}).toJson(QJsonDocument::Compact));
        return m_server->baseUrl() + QStringLiteral("/files/v1/") + name;
    }

    // Blocks on syncFiles by spinning the event loop for up to 15 s. The callbacks capture locals
    // of this frame, and `context` lives exactly as long as they do. On a time-out it only warns
    // and returns a default-built result, so the caller's own checks report the failure.
    SyncFilesResult runSync(const QStringList &urls, QList<double> *progress = nullptr,
                            const QString &systemName = QStringLiteral("Game"))
    {
        std::optional<SyncFilesResult> result;
        QObject context;
        syncFiles(systemName, urls, &context,
                  [&](double p) {
                      if (progress)
                          progress->append(p);
                  },
                  [&](const SyncFilesResult &r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 15000))
            qWarning("syncFiles did not finish");
        return result.value_or(SyncFilesResult{});
    }

    // One job over the list, to its end.
    static DownloadFilesResult runDownload(const QList<FileManifestStruct> &files,
                                           const QString &systemName = QStringLiteral("Game"))
    {
        // The job lives on the stack, so auto-deletion is turned off; otherwise the job would also
        // delete itself when it ends. The spy is attached before start(), so a finished signal
        // sent during start() is still caught.
        DownloadFilesJob job({systemName, files, currentFolderRule()});
        job.setAutoDelete(false);
        QSignalSpy done(&job, &DownloadFilesJob::finished);
        job.start();
        // A run that never ends comes back with an error text, so a caller's QVERIFY2 prints a
        // reason instead of failing on an empty message.
        if (!done.wait(15000)) {
            DownloadFilesResult none;
            none.error = QStringLiteral("the run did not end");
            return none;
        }
        // The first emission's first argument, carried in a QVariant.
        return done.first().first().value<DownloadFilesResult>();
    }

    // Whether it completed, and its error.
    static std::pair<bool, QString> download(const QList<FileManifestStruct> &files,
                                             const QString &systemName = QStringLiteral("Game"))
    {
        const DownloadFilesResult r = runDownload(files, systemName);
        return {r.complete, r.error};
    }

    // Takes hash and size from m_content, so it describes the bytes most recently given to
    // remoteFile for that path. The base URL is the main server's file folder; tests that use
    // another server overwrite it.
    FileManifestStruct entryFor(const QString &rel)
    {
        FileManifestStruct e;
        e.setRelativePath(rel);
        e.setHash(crc32Text(getCRC32(m_content.value(rel))));
        e.setSize(m_content.value(rel).size());
        e.setBaseUrl(m_server->baseUrl() + QStringLiteral("/files/v1/"));
        return e;
    }

    // A child process downloads game.pak (Game) from a stalling server and is
    // killed (SIGKILL) with half the body in its part file; gives its pid (0
    // when it never got that far).
    qint64 killDownloadHalfway(const QByteArray &body)
    {
        // QProcess::kill() sends SIGKILL on Unix, so the child gets no chance to tidy up. The pid
        // is read before the kill because processId() gives 0 once the process has ended.
        QProcess child;
        const bool halfWritten = startDownloadHalfway(child, body);
        const qint64 pid = child.processId();
        child.kill();
        child.waitForFinished();
        // A pid of 0 tells the caller that the half-written part file was never seen, so the
        // killed child's file name cannot be matched.
        return halfWritten ? pid : 0;
    }

    // Another process downloads game.pak of "Game" and holds it halfway, its
    // part file open, until the test ends it.
    bool startDownloadHalfway(QProcess &child, const QByteArray &body)
    {
        // Stall mode is expected to send half the body and then hold the connection. The size
        // check below waits for exactly body.size() / 2 bytes in the part file.
        remoteFile("game.pak", body);
        m_server->setMode("/files/v1/game.pak", FileServer::Mode::Stall);
        // The spy exists before the child starts, so a stall signalled soon after the first
        // request is not missed.
        QSignalSpy stalled(m_server, &FileServer::stalled);
        // The child's stderr goes straight into the test output, so its complaints are visible.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The arguments follow the child's order: downloads root, system name, base URL, relative
        // path, size and CRC text. Without "report", the child never ends on its own.
        child.start(QV_DOWNLOAD_CHILD, {m_root->path(), "Game", m_server->baseUrl() + "/files/v1/", "game.pak",
                                        QString::number(body.size()), crc32Text(getCRC32(body))});
        const bool stalledThere = child.waitForStarted() && stalled.wait(15000);
        // The part file's name is not known in advance, so the check takes the folder's only file
        // and compares its size. Any other file there, or a different byte count, keeps the wait
        // going for up to 10 s.
        const bool halfWritten = stalledThere && QTest::qWaitFor(
                [&] {
                    const QStringList files = filesBelow(versionFolder());
                    return files.size() == 1
                           && QFileInfo(QDir(versionFolder()).filePath(files[0])).size() == body.size() / 2;
                },
                10000);
        return halfWritten;
    }

private Q_SLOTS:
    // Runs once before all tests. With SIGPIPE ignored, a write to a pipe whose reader has gone
    // returns EPIPE instead of ending the whole test process. feedUntilReaderGone relies on that
    // error.
    void initTestCase()
    {
        std::signal(SIGPIPE, SIG_IGN);  // Fifo::readerGone writes to a pipe nobody reads
    }

    // Runs before every test function.
    void init()
    {
        // A run an earlier test left going must not write into this test's state.
        stopSyncRuns();
        // Three new temporary folders for each test. Deleting them in cleanup() removes their
        // contents with them.
        m_root = new QTemporaryDir;
        m_remote = new QTemporaryDir;
        m_appData = new QTemporaryDir;
        m_content.clear();
        qputenv("LOCALAPPDATA", m_appData->path().toUtf8());
        // The app state is shared across tests through its singleton. Resetting it and pointing
        // the downloads path at this test's root keeps devices, versions and paths from one test
        // out of the next.
        QVAppState::instance()->reset();
        QVAppState::instance()->setDownloadsPath(m_root->path());
        m_server = new FileServer;
        QVERIFY(m_server->start());
        // Requests for /files/<x> are answered from m_remote/<x>. Paths set with setBody, such as
        // the manifests, are answered from memory.
        m_server->serveFolder(QStringLiteral("/files"), m_remote->path());
    }

    // Runs after every test, including one that failed. The server goes first, before the folders
    // it serves are removed.
    void cleanup()
    {
        delete m_server;
        delete m_root;
        delete m_remote;
        delete m_appData;
    }

    // "cbf43926" is the well-known CRC-32 check value for "123456789". The empty row shows that
    // the text form drops leading zeros: a CRC of 0 prints as "0", not "00000000".
    void crc32_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("check value") << QByteArray("123456789") << "cbf43926";
        QTest::newRow("abc") << QByteArray("abc") << "352441c2";
        QTest::newRow("empty") << QByteArray() << "0";
    }
    // Three routes must agree: the whole buffer at once, two chunks chained through crc32Update
    // starting from 0, and a file on disk.
    void crc32()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(crc32Text(getCRC32(bytes)), text);
        // Chunked the same as whole, and the file form the same as the bytes'.
        const qsizetype half = bytes.size() / 2;
        // Splitting at the half also covers the empty row, where both pieces are empty and the
        // chained result must still be 0.
        QCOMPARE(crc32Update(crc32Update(0, bytes.left(half)), bytes.mid(half)), getCRC32(bytes));
        const QString path = QDir(m_root->path()).filePath("f.bin");
        writeFile(path, bytes);
        // computeFileCrc32 returns a structure; only its crc field is compared here.
        QCOMPARE(crc32Text(computeFileCrc32(path).crc), text);
    }

    // The rules these rows pin down: case does not matter; a hash shorter than eight digits equals
    // its zero-padded form; an empty hash equals "0"; and a ninth digit makes the texts unequal
    // even when the value with the leading zero removed would match.
    void hashComparison_data()
    {
        QTest::addColumn<QString>("fileCrc");
        QTest::addColumn<QString>("manifestHash");
        QTest::addColumn<bool>("equal");
        QTest::newRow("empty file, hash 0") << "0" << "0" << true;
        QTest::newRow("empty file, eight zeros") << "0" << "00000000" << true;
        QTest::newRow("empty file, empty hash") << "0" << "" << true;
        QTest::newRow("upper case") << "cbf43926" << "CBF43926" << true;
        QTest::newRow("short hash padded") << "1a2b" << "00001a2b" << true;
        QTest::newRow("short both") << "1a2b" << "1A2B" << true;
        QTest::newRow("longer than eight") << "cbf43926" << "0cbf43926" << false;
        QTest::newRow("different") << "cbf43926" << "cbf43927" << false;
    }
    void hashComparison()
    {
        QFETCH(QString, fileCrc);
        QFETCH(QString, manifestHash);
        QFETCH(bool, equal);
        QCOMPARE(crc32TextsMatch(fileCrc, manifestHash), equal);
    }

    // The second column is the path as the check keeps it, or "" when it refuses the path. Kept
    // paths use forward slashes, lose "." and empty levels, and have a ".." cancelled inside the
    // path. Refused are absolute, drive and UNC paths, any colon, climbing above the top, NUL,
    // reserved device names in any case or with an extension, all-dot levels, the temporary-file
    // suffix, and the launcher's own top-level files.
    void pathEscapes_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("checked");  // "" = refused
        QTest::newRow("plain") << "data/pak0.bin" << "data/pak0.bin";
        QTest::newRow("backslashes") << "Windows_Server\\Run.bat" << "Windows_Server/Run.bat";
        QTest::newRow("dot levels") << "a/./b//c" << "a/b/c";
        // The ".." cancels the "a" before it, so the path never leaves the folder and is kept as
        // "b".
        QTest::newRow("cancelled climb") << "a/../b" << "b";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("leading slash") << "/etc/passwd" << "";
        QTest::newRow("leading backslash") << "\\Windows\\x" << "";
        QTest::newRow("UNC") << "\\\\server\\share\\x" << "";
        QTest::newRow("drive letter") << "C:\\Windows\\x.dll" << "";
        QTest::newRow("drive relative") << "C:x.dll" << "";
        QTest::newRow("stream colon") << "a/b.txt:evil" << "";
        QTest::newRow("climbs out") << "../x" << "";
        // The first ".." uses up "a", and the second then climbs above the folder, so the path is
        // refused even though it starts inside.
        QTest::newRow("climbs out later") << "a/../../x" << "";
        QTest::newRow("climbs with backslash") << "a\\..\\..\\x" << "";
        QTest::newRow("NUL") << QString("a") + QChar(0) + "b" << "";
        QTest::newRow("reserved name") << "data/CON" << "";
        QTest::newRow("reserved with extension") << "data/nul.txt" << "";
        QTest::newRow("reserved lower com") << "com1.log" << "";
        QTest::newRow("not reserved") << "data/console.txt" << "data/console.txt";
        // A level of three dots is neither cancelled like ".." nor kept; it is refused.
        QTest::newRow("trailing dots") << ".../x" << "";
        QTest::newRow("only dots") << "./." << "";
        // A listed name ending in the temporary-file suffix is refused outright.
        QTest::newRow("temp suffix") << "a.bin.holvane_part" << "";
        // The launcher's own files in the version folder are never a game file.
        QTest::newRow("sync marker") << ".holvane_sync_state.json" << "";
        QTest::newRow("sync marker via a level") << "a/../.holvane_sync_state.json" << "";
        QTest::newRow("config file") << "HolvaneGames.conf" << "";
        QTest::newRow("config file, other case") << "holvanegames.CONF" << "";
        // Only the config name at the top of the version folder is refused. The same name one
        // level down is an ordinary game file.
        QTest::newRow("config name deeper") << "Saved/HolvaneGames.conf" << "Saved/HolvaneGames.conf";
        QTest::newRow("Cyrillic") << "Карты/Уровень 1.pak" << "Карты/Уровень 1.pak";
        QTest::newRow("CJK") << "数据/地图.bin" << "数据/地图.bin";
        // The reserved name is still found behind a leading no-break space or tab, so such
        // characters cannot be used to slip a device name through.
        QTest::newRow("reserved behind a no-break space") << "data/\u00a0CON.txt" << "";
        QTest::newRow("reserved behind a tab") << "data/\tAUX" << "";
        QTest::newRow("reserved port") << "LPT9.dat" << "";
        // A trailing slash is dropped, not refused.
        QTest::newRow("trailing slash") << "a/b/" << "a/b";
    }
    // value_or maps a refusal to "", so the empty raw path and all refused rows compare against
    // the "" in the second column.
    void pathEscapes()
    {
        QFETCH(QString, raw);
        QFETCH(QString, checked);
        const auto result = checkRelativePath(raw);
        QCOMPARE(result.value_or(QString()), checked);
        // The byte check may only pass a path that the full check keeps as it is.
        const QByteArray bytes = raw.toUtf8();
        // The byte-level check is a fast path. Whenever it passes a path, the full check must
        // return that path unchanged. It may turn down paths that the full check would normalise
        // or keep; only the other direction is asserted.
        if (isPlainRelativePath(std::string_view(bytes.constData(), size_t(bytes.size()))))
            QCOMPARE(checked, raw);
    }

    // The one-pass manifest reader against the QJson reader: the same files,
    // the same refusals with the same text. "lean" says whether the one-pass
    // reader vouches for the body itself (1), leaves it to QJson (0), or either (-1).
    void leanManifestReader_data()
    {
        // The body is raw bytes, so the rows can carry invalid UTF-8, a byte order mark or a
        // trailing NUL. A JSON document object could not hold any of these.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("lean");
        // The three values are spliced in as raw JSON text, so callers pass strings with their
        // quotes and numbers without them. That lets a row put a number where text belongs, or the
        // other way round.
        auto item = [](const QByteArray &path, const QByteArray &hash, const QByteArray &size) {
            return "{\"relative_path\":" + path + ",\"hash\":" + hash + ",\"size\":" + size + "}";
        };
        auto files = [](const QByteArray &items) { return "{\"files\":[" + items + "]}"; };
        QTest::newRow("plain") << files(item("\"a/b.bin\"", "\"1f\"", "31") + "," + item("\"c\"", "\"0\"", "0")) << 1;
        QTest::newRow("empty list") << files("") << 1;
        QTest::newRow("hash forms") << files(item("\"a\"", "\"ABCD\"", "1") + "," + item("\"b\"", "\"0000abcd\"", "1") + ","
                                           + item("\"c\"", "\"\"", "1") + "," + item("\"d\"", "\"xyz\"", "1") + ","
                                           + item("\"e\"", "\"123456789\"", "1") + "," + item("\"f\"", "\"ffffffff\"", "1"))
                                    << 1;
        QTest::newRow("non-ASCII paths") << files(item("\"Карты/Уровень.pak\"", "\"1\"", "1") + ","
                                                 + item("\"数据/地图.bin\"", "\"2\"", "2"))
                                         << 1;
        // In JSON, the escaped backslashes decode to the path a\.\b//c, which the path check turns
        // into a/b/c. The one-pass reader vouches for it and must produce the same record as
        // QJson.
        QTest::newRow("path in another form") << files(item("\"a\\\\.\\\\b//c\"", "\"1\"", "1")) << 1;
        QTest::newRow("escapes") << QByteArray("{\"fil\\u0065s\":[{\"relative\\u005fpath\":\"\\u0444/x\",\"hash\":\"1\",\"size\":2}]}") << 1;
        QTest::newRow("other keys") << QByteArray("{\"v\":[1,{\"x\":null}],\"files\":[{\"size\":5,\"z\":{\"a\":[true]},"
                                      "\"hash\":\"5\",\"relative_path\":\"p\"}]}") << 1;
        // 9007199254740992 is 2^53, the largest size either reader takes, and the one-pass reader
        // accepts it itself.
        QTest::newRow("largest size") << files(item("\"a\"", "\"1\"", "9007199254740992")) << 1;
        QTest::newRow("fraction size") << files(item("\"a\"", "\"1\"", "1.5")) << 0;
        QTest::newRow("exponent size") << files(item("\"a\"", "\"1\"", "1e3")) << 0;
        // 2^53 + 1 has no exact double, so QJson rounds it to 2^53. The one-pass reader declines
        // it and leaves the rounding decision to QJson.
        QTest::newRow("size rounding to 2^53") << files(item("\"a\"", "\"1\"", "9007199254740993")) << 0;
        QTest::newRow("size past 2^53") << files(item("\"a\"", "\"1\"", "9007199254750000")) << 0;
        QTest::newRow("huge size") << files(item("\"a\"", "\"1\"", "1e400")) << 0;
        QTest::newRow("negative size") << files(item("\"a\"", "\"1\"", "-1")) << 0;
        // -0 may be vouched for or left to QJson; only the agreement between the two readers is
        // checked.
        QTest::newRow("minus zero") << files(item("\"a\"", "\"1\"", "-0")) << -1;
        QTest::newRow("size as text") << files(item("\"a\"", "\"1\"", "\"1\"")) << 0;
        QTest::newRow("hash as number") << files(item("\"a\"", "1", "1")) << 0;
        QTest::newRow("path missing") << files("{\"hash\":\"1\",\"size\":1}") << 0;
        QTest::newRow("item no object") << files("[]") << 0;
        QTest::newRow("files no list") << QByteArray("{\"files\":{}}") << 0;
        QTest::newRow("no files") << QByteArray("{}") << 0;
        QTest::newRow("top is a list") << QByteArray("[]") << 0;
        QTest::newRow("no JSON") << QByteArray("<html>") << 0;
        // chopped(2) removes the closing "]}", leaving an unfinished document that both readers
        // must refuse with the same text.
        QTest::newRow("cut short") << files(item("\"a\"", "\"1\"", "1")).chopped(2) << 0;
        QTest::newRow("trailing text") << files("") + "x" << 0;
        QTest::newRow("trailing NUL") << files("") + QByteArray(1, '\0') << -1;
        QTest::newRow("byte order mark") << "\xef\xbb\xbf" + files("") << -1;
        // With the key twice, the one-pass reader declines. Whether the body is then accepted, and
        // with which list, is left to QJson, and readManifestFiles must match it.
        QTest::newRow("two files keys") << "{\"files\":[],\"files\":[" + item("\"a\"", "\"1\"", "1") + "]}" << 0;
        QTest::newRow("two sizes") << files("{\"relative_path\":\"a\",\"hash\":\"1\",\"size\":1,\"size\":2}") << 0;
        QTest::newRow("climbing path") << files(item("\"../x\"", "\"1\"", "1")) << 0;
        QTest::newRow("marker path") << files(item("\".holvane_sync_state.json\"", "\"1\"", "1")) << 0;
        QTest::newRow("config path") << files(item("\"HOLVANEGAMES.conf\"", "\"1\"", "1")) << 0;
        QTest::newRow("temporary path") << files(item("\"a/b.holvane_part\"", "\"1\"", "1")) << 0;
        QTest::newRow("device path") << files(item("\"a/com1.txt\"", "\"1\"", "1")) << 0;
        QTest::newRow("NUL in path") << files(item("\"a\\u0000b\"", "\"1\"", "1")) << 0;
        // A lone surrogate escape is left open for the one-pass reader; the full reader must still
        // agree with QJson.
        QTest::newRow("lone surrogate") << files(item("\"a\\ud800\"", "\"1\"", "1")) << -1;
        QTest::newRow("bad UTF-8") << files(item("\"a\xff\xfe\"", "\"1\"", "1")) << 0;
        QTest::newRow("raw control character") << files(item("\"a\x01\"", "\"1\"", "1")) << -1;
        // One hundred nested arrays inside an unrelated key. The one-pass reader declines a body
        // this deep and hands it to QJson, which sees a valid manifest with an empty file list.
        QByteArray deep = "1";
        for (int i = 0; i < 100; ++i)
            deep = "[" + deep + "]";
        QTest::newRow("deep extra value") << "{\"x\":" + deep + ",\"files\":[]}" << 0;
    }
    // readManifestFiles is held to parseVersionManifest: both accept or both refuse, with the same
    // error text. Accepted lists must match record for record. The one-pass reader's own verdict
    // is checked only in rows that pin it.
    void leanManifestReader()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, lean);
        const QString url = QStringLiteral("http://127.0.0.1:1/v/general.json");
        QString qjsonError, error;
        const auto expected = parseVersionManifest(body, url, &qjsonError);
        const auto read = readManifestFiles(body, url, &error);
        // Rows marked -1 skip this check, so the one-pass reader may either take those bodies or
        // pass them on.
        if (lean >= 0)
            QCOMPARE(readManifestFilesLean(body).has_value(), lean == 1);
        QCOMPARE(read.has_value(), expected.has_value());
        if (!expected) {
            QCOMPARE(error, qjsonError);
            return;
        }
        // The base URL is the manifest URL up to and including its last slash.
        QCOMPARE(read->baseUrl, QStringLiteral("http://127.0.0.1:1/v/"));
        QList<FileManifestStruct> records;
        for (const ManifestFile &file : read->files) {
            records << toFileManifestStruct(file, read->baseUrl);
            // matches() on the parsed hash must give what the text comparison gives. Three CRC
            // values are tried: one with leading zeros, all bits set, and 0, which an empty hash
            // also matches.
            QCOMPARE(file.matches(0xabcd), crc32TextsMatch(crc32Text(0xabcd), file.hash()));
            QCOMPARE(file.matches(0xffffffff), crc32TextsMatch(crc32Text(0xffffffff), file.hash()));
            QCOMPARE(file.matches(0), crc32TextsMatch(crc32Text(0), file.hash()));
        }
        // QList equality also checks order, so the records must come out in manifest order.
        QCOMPARE(records, *expected);
    }

    // extractBaseUrl keeps everything up to and including the last slash of the manifest address.
    void downloadUrl()
    {
        QCOMPARE(extractBaseUrl("http://h:8080/games/1.2/general.json"), QString("http://h:8080/games/1.2/"));
        QCOMPARE(extractBaseUrl("http://h/general.json"), QString("http://h/"));
        // Each level is encoded, so "?", "#", "%" and "@" stay in the path on the same host.
        const QUrl url = fileDownloadUrl("http://h:8080/games/1.2/", "a b/x?y#z%@evil.com");
        // Each level of the relative path is percent-encoded on its own. "?", "#" and "%"
        // therefore stay in the path instead of starting a query, a fragment or a broken escape,
        // and "@" cannot turn "evil.com" into the host. url.path() shows the decoded form.
        QCOMPARE(url.host(), QString("h"));
        QCOMPARE(url.port(), 8080);
        QCOMPARE(url.path(), QString("/games/1.2/a b/x?y#z%@evil.com"));
        QVERIFY(!url.hasQuery());
        QVERIFY(!url.hasFragment());
    }

    // With no downloads path set, the root falls back to a fixed folder in the home directory.
    // With only one device, paths carry no zone level. Backslashes in relative paths become folder
    // separators.
    void folderRules()
    {
        auto *app = QVAppState::instance();
        app->setDownloadsPath(QString());
        QCOMPARE(getDownloadsPath(), QDir::home().filePath("HolvaneGames"));
        app->setDownloadsPath(m_root->path());
        const QString root = m_root->path();
        QCOMPARE(currentFolderRule().gameFilePath("S", "install.bat"), root + "/S/install.bat");
        DeviceStruct a, b;
        a.setGameZoneCode("Z1");
        app->devices = {a};
        app->setDevice(a);
        QCOMPARE(currentFolderRule().gameFilePath("S", "Windows_Server\\Run.bat"), root + "/S/Windows_Server/Run.bat");
        app->devices = {a, b};
        // The zone split is on once more than one device is known. The current device's zone code,
        // Z1, then becomes a level between the system name and the file.
        QVERIFY(isUsingGameZonePath());
        QCOMPARE(currentFolderRule().gameFilePath("S", "install.bat"), root + "/S/Z1/install.bat");
        app->setDevice(b);  // empty zone code: the unsplit folder
        QCOMPARE(currentFolderRule().gameFilePath("S", "install.bat"), root + "/S/install.bat");
        // Names from the backend must be one plain level.
        QCOMPARE(currentFolderRule().gameFilePath("..", "install.bat"), QString());
        // A system name must be one plain level: ".." and "a/b" both give an empty path, which
        // callers treat as refused.
        QCOMPARE(currentFolderRule().gameFilePath("a/b", "install.bat"), QString());
        QString error;
        VersionFolderRule rule{root, true, "../../x"};
        // A zone code that climbs is refused, with an error text that names the zone code.
        QVERIFY(!rule.versionFolder("S", &error));
        QVERIFY(error.contains("zone code"));
    }

    // The untracked list holds the root's entries that act as folders and are not the system name
    // of any listed version. Names are compared case-sensitively, so "tracked" is untracked next
    // to "Tracked". Loose files are left out, while a link to a folder counts as one.
    void untrackedFoldersAndDeletion()
    {
        auto *app = QVAppState::instance();
        const QDir root(m_root->path());
        root.mkpath("Tracked");
        root.mkpath("tracked");  // differs only by case: untracked here
        root.mkpath("Old");
        writeFile(root.filePath("Old/data.bin"), "x");
        writeFile(root.filePath("loose.txt"), "x");
        QTemporaryDir outside;
        writeFile(QDir(outside.path()).filePath("keep.bin"), "keep");
        QVERIFY(QFile::link(outside.path(), root.filePath("Link")));
        VersionStruct v;
        v.setSystemName("Tracked");
        app->versions = {v};

        QStringList untracked = untrackedVersionFolders();
        untracked.sort();
        QCOMPARE(untracked, (QStringList{"Link", "Old", "tracked"}));

        testsupport::RecordingOpener opener;
        FolderOpener::setInstanceForTesting(&opener);
        openUntrackedDirectory(root.path(), "Old");
        openUntrackedDirectory(root.path(), "../..");
        FolderOpener::setInstanceForTesting(nullptr);
        // Only "Old" was opened; the "../.." request never reached the opener.
        QCOMPARE(opener.opened, QStringList{root.filePath("Old")});

        // Turns the asynchronous delete into a yes or no, waiting up to 5 s. No answer in that
        // time counts as a failure.
        auto remove = [](const QString &name) {
            std::optional<bool> ok;
            QObject ctx;
            deleteDirectory(getDownloadsPath(), name, &ctx, [&](bool r, const QString &) { ok = r; });
            QTest::qWaitFor([&] { return ok.has_value(); }, 5000);
            return ok.value_or(false);
        };
        QVERIFY(remove("Old"));
        QVERIFY(!root.exists("Old"));
        // A link goes as a link; what it points to stays.
        QVERIFY(remove("Link"));
        // The link itself is gone, and the file in the folder it pointed to is still there.
        QVERIFY(!QFileInfo(root.filePath("Link")).isSymLink());
        QVERIFY(QFile::exists(QDir(outside.path()).filePath("keep.bin")));
        QVERIFY(!remove(".."));
        QVERIFY(!remove("Tracked/../../x"));
        QVERIFY(root.exists("Tracked"));
        // A name with nothing behind it reports success without deleting anything.
        QVERIFY(remove("Gone"));  // nothing there: nothing deleted
        // With the root set to "/", a delete of "tmp" is refused, and /tmp is checked to still
        // exist.
        app->setDownloadsPath("/");
        QVERIFY(!remove("tmp"));
        QVERIFY(QFileInfo("/tmp").isDir());
    }

    // The manifest lists a.bin (3000 bytes), sub\b.bin (5000) and c.bin (100). On disk, a.bin is
    // intact, sub/b.bin has the right size but other bytes, and c.bin is missing. The sync should
    // offer exactly the last two, in manifest order.
    void fullScanThenMarkerHit()
    {
        const QString url = publishManifest("general.json", {remoteFile("a.bin", pattern(3000, 1)),
                                                             remoteFile("sub\\b.bin", pattern(5000, 2)),
                                                             remoteFile("c.bin", pattern(100, 3))});
        const QString folder = versionFolder();
        writeFile(QDir(folder).filePath("a.bin"), pattern(3000, 1));                       // intact
        writeFile(QDir(folder).filePath("sub/b.bin"), pattern(5000, 9));                   // other bytes
        QList<double> progress;
        SyncFilesResult r = runSync({url, ""}, &progress);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QVERIFY(!r.state.isSynchronized());
        QCOMPARE(r.state.filesCount(), 3);
        // 3000 + 5000 + 100 = 8100 bytes, counted over all listed files, not just the ones to
        // download.
        QCOMPARE(r.state.totalCapacity(), 8100);
        // Two addresses were given, but the empty one adds no manifest, so there is one CRC.
        QCOMPARE(r.state.manifestsCRC32().size(), 1);
        QCOMPARE(r.state.filesToDownload().size(), 2);
        QCOMPARE(r.state.filesToDownload()[0].relativePath(), QString("sub/b.bin"));
        QCOMPARE(r.state.filesToDownload()[1].relativePath(), QString("c.bin"));
        QCOMPARE(progress.last(), 1.0);
        // A check that finds mismatches writes no marker and adds no entry to downloadedVersions.
        QVERIFY(!QFile::exists(QDir(folder).filePath(kSyncMarkerFileName)));
        QVERIFY(QVAppState::instance()->downloadedVersions.isEmpty());

        // Fetch what is missing, then the check passes and leaves a marker.
        const auto [fetched, fetchError] = download(r.state.filesToDownload());
        // After the two files are fetched, sub/b.bin holds the seed-2 bytes the server has.
        QVERIFY2(fetched, qPrintable(fetchError));
        QCOMPARE(readFile(QDir(folder).filePath("sub/b.bin")), pattern(5000, 2));

        r = runSync({url});
        QVERIFY(r.state.isSynchronized());
        // The run that writes the marker is itself a full check, not a hit; only the next run can
        // hit.
        QVERIFY(!r.markerHit);
        const QByteArray marker = readFile(QDir(folder).filePath(kSyncMarkerFileName));
        QVERIFY(marker.startsWith("{\"format_version\":1,\"system_name\":\"Game\",\"game_zone_code\":\"\","
                                  "\"manifests_crc32\":["));
        QVERIFY(marker.contains("\"files_count\":3,\"total_capacity\":8100,\"last_check_time\":\""));
        // The marker ends with the check time in UTC, written with a trailing "Z".
        QVERIFY(marker.endsWith("Z\"}"));
        QCOMPARE(QVAppState::instance()->downloadedVersions.size(), 1);

        // A hit reads no file: a changed file of the same size still passes.
        writeFile(QDir(folder).filePath("a.bin"), pattern(3000, 7));
        // The seed-7 bytes have the same 3000-byte size as the intact file, so only a read of the
        // content could tell them apart.
        progress.clear();
        r = runSync({url}, &progress);
        QVERIFY(r.markerHit);
        QVERIFY(r.state.isSynchronized());
        // A hit reports progress in a single step straight to 1.0.
        QCOMPARE(progress, QList<double>{1.0});
        // The marker is compared byte for byte, its check time included, so a hit does not rewrite
        // it.
        QCOMPARE(readFile(QDir(folder).filePath(kSyncMarkerFileName)), marker);
        QCOMPARE(QVAppState::instance()->downloadedVersions.size(), 1);

        // The short-cut looks at the listed files: one gone means a full scan,
        // even though the marker and the config file would make up the count.
        QVAppState::instance()->gameServer.setServerIp("10.0.0.5");
        // A server address is set just above, which per configFileWrittenAndRemoved makes the run
        // write the config file into the folder. With c.bin gone, the full scan now also catches
        // the changed a.bin, and the marker and the downloadedVersions entry are dropped.
        QFile::remove(QDir(folder).filePath("c.bin"));
        r = runSync({url});
        QVERIFY(!r.markerHit);
        QVERIFY(!r.state.isSynchronized());
        QCOMPARE(r.state.filesToDownload().size(), 2);  // a.bin (changed) and c.bin
        QVERIFY(!QFile::exists(QDir(folder).filePath(kSyncMarkerFileName)));
        QVERIFY(QVAppState::instance()->downloadedVersions.isEmpty());
    }

    // A long list is looked up in parts side by side: a file gone from any
    // part, the last one included, still means a full scan.
    void markerHitLooksAtEveryFileOfALongList_data()
    {
        // The folder is always index modulo 30: 2115 % 30 = 15, and both 4199 % 30 and 4169 % 30
        // are 29, so each name below is one the loop creates.
        QTest::addColumn<QString>("changed");
        QTest::addColumn<bool>("removed");  // else one byte longer
        QTest::newRow("first folder, gone") << QStringLiteral("d00/f0000.bin") << true;
        QTest::newRow("middle folder, gone") << QStringLiteral("d15/f2115.bin") << true;
        QTest::newRow("last folder, gone") << QStringLiteral("d29/f4199.bin") << true;
        QTest::newRow("last folder, other size") << QStringLiteral("d29/f4169.bin") << false;
    }
    // Every file holds its decimal index, so the sizes run from 1 to 4 bytes. Removing a file or
    // adding one byte changes what the hit check compares without any content being read. Exactly
    // the changed file must then be offered, whichever of the 30 folders it sits in.
    void markerHitLooksAtEveryFileOfALongList()
    {
        QFETCH(QString, changed);
        QFETCH(bool, removed);
        const QString systemName = QStringLiteral("Long");
        const QString folder = versionFolder(systemName);
        QJsonArray items;
        for (int i = 0; i < 4200; ++i) {
            // A two-digit zero-padded folder number and a four-digit zero-padded file number, for
            // example d15/f2115.bin.
            const QString rel = QStringLiteral("d%1/f%2.bin").arg(i % 30, 2, 10, QLatin1Char('0')).arg(i, 4, 10, QLatin1Char('0'));
            const QByteArray bytes = QByteArray::number(i);
            items.append(remoteFile(rel, bytes));
            writeFile(QDir(folder).filePath(rel), bytes);
        }
        const QString url = publishManifest("long.json", items);
        SyncFilesResult r = runSync({url}, nullptr, systemName);
        QVERIFY2(r.state.isSynchronized(), qPrintable(r.error));
        // The first run wrote the marker, so the second must be a hit before the file is changed.
        QVERIFY(runSync({url}, nullptr, systemName).markerHit);

        const QString path = QDir(folder).filePath(changed);
        QVERIFY(QFile::exists(path));
        if (removed)
            QVERIFY(QFile::remove(path));
        else
            writeFile(path, readFile(path) + "x");
        r = runSync({url}, nullptr, systemName);
        QVERIFY(!r.markerHit);
        QVERIFY(!r.state.isSynchronized());
        QCOMPARE(r.state.filesToDownload().size(), 1);
        QCOMPARE(r.state.filesToDownload().first().relativePath(), changed);
        QDir(folder).removeRecursively();
    }

    // Each row is a marker that must not count as a hit. "CRC" is replaced with the true manifest
    // CRC, so in most rows only the named field is wrong. The local a.bin has the right size and
    // wrong bytes, so a wrongly accepted marker would show as a synchronised result.
    void markerOfWrongForm_data()
    {
        QTest::addColumn<QByteArray>("marker");
        QTest::newRow("format 2") << QByteArray(R"({"format_version":2,"system_name":"Game","manifests_crc32":[CRC]})");
        QTest::newRow("format as text") << QByteArray(R"({"format_version":"1","system_name":"Game","manifests_crc32":[CRC]})");
        QTest::newRow("no crc list") << QByteArray(R"({"format_version":1,"system_name":"Game"})");
        QTest::newRow("name not text") << QByteArray(R"({"format_version":1,"system_name":5,"manifests_crc32":[CRC]})");
        QTest::newRow("count not integer") << QByteArray(R"({"format_version":1,"system_name":"Game","files_count":"1","manifests_crc32":[CRC]})");
        QTest::newRow("other zone") << QByteArray(R"({"format_version":1,"system_name":"Game","game_zone_code":"Z9","manifests_crc32":[CRC]})");
        QTest::newRow("other crc") << QByteArray(R"({"format_version":1,"system_name":"Game","manifests_crc32":[1]})");
        QTest::newRow("not json") << QByteArray("{format_version");
        QTest::newRow("array") << QByteArray("[1]");
    }
    void markerOfWrongForm()
    {
        QFETCH(QByteArray, marker);
        const QByteArray body = "x";
        const QString url = publishManifest("m.json", {remoteFile("a.bin", body)});
        writeFile(QDir(versionFolder()).filePath("a.bin"), "y");  // same size, other bytes
        // Built the same way publishManifest builds the served body. QJsonObject sorts its keys,
        // and an int 1 and a double 1 both write as 1, so these bytes, and their CRC, match what
        // the server sends.
        const QByteArray manifest = QJsonDocument(QJsonObject{{"files", QJsonArray{QJsonObject{
            {"relative_path", "a.bin"}, {"hash", crc32Text(getCRC32(body))}, {"size", 1}}}}}).toJson(QJsonDocument::Compact);
        // replace() changes every occurrence of "CRC"; each row has at most one.
        marker.replace("CRC", QByteArray::number(getCRC32(manifest)));
        writeFile(QDir(versionFolder()).filePath(kSyncMarkerFileName), marker);
        const SyncFilesResult r = runSync({url});
        QVERIFY(!r.markerHit);
        QVERIFY(!r.state.isSynchronized());
        QCOMPARE(r.state.filesToDownload().size(), 1);
    }

    // At this level, a number or numeric text counts as a CRC. Other text and fractions become -1,
    // and a missing check time becomes the epoch in UTC. Fields that are absent, such as the
    // system name, do not stop the parse.
    void markerTextCrcItems()
    {
        QJsonObject o{{"format_version", 1}, {"manifests_crc32", QJsonArray{7, "12", "x", 1.5}}};
        const auto m = SyncMarker::tryParse(o);
        QVERIFY(m);
        QCOMPARE(m->manifestsCrc32, (QList<qint64>{7, 12, -1, -1}));
        QCOMPARE(m->lastCheckTime, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    }

    // The zone manifest is the second address of the run. Each row breaks it in a different way,
    // and the error text must contain the given part. "item 0" shows that the error names the
    // index of the bad item.
    void manifestFailuresFailTheRun_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("zoneBody");
        QTest::addColumn<QString>("error");
        QTest::newRow("404") << 404 << QByteArray() << "Bad response: 404";
        QTest::newRow("no files list") << 200 << QByteArray(R"({"items":[]})") << "\"files\" is not a List";
        QTest::newRow("item without hash") << 200 << QByteArray(R"({"files":[{"relative_path":"z","size":1}]})") << "item 0";
        QTest::newRow("escaping path") << 200 << QByteArray(R"({"files":[{"relative_path":"../x","hash":"0","size":0}]})") << "climbs out";
        QTest::newRow("sync marker as a path") << 200 << QByteArray(R"({"files":[{"relative_path":".holvane_sync_state.json","hash":"0","size":0}]})") << "item 0";
        // A valid manifest, but larger than any real one: refused before it is parsed.
        QByteArray huge = "{\"files\":[],\"pad\":\"" + QByteArray(64 * 1024 * 1024, 'x') + "\"}";
        // The body is valid JSON and exceeds 64 MiB only by its framing around the padding, so the
        // refusal must come from the size cap, not from the parser.
        QTest::newRow("larger than 64 MiB") << 200 << huge << "larger than 64 MiB";
    }
    // First, a run with the good manifest alone synchronises and leaves a marker. The run that
    // adds the bad zone manifest must then fail outright, offer nothing, and remove the version
    // from downloadedVersions.
    void manifestFailuresFailTheRun()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, zoneBody);
        QFETCH(QString, error);
        const QString general = publishManifest("general.json", {remoteFile("a.bin", "abc")});
        writeFile(QDir(versionFolder()).filePath("a.bin"), "abc");
        m_server->setBody("/files/v1/zone.json", zoneBody, status);
        const QString zone = m_server->baseUrl() + "/files/v1/zone.json";
        QVERIFY(runSync({general}).state.isSynchronized());
        QVERIFY(QFile::exists(QDir(versionFolder()).filePath(kSyncMarkerFileName)));

        const SyncFilesResult r = runSync({general, zone});
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
        QVERIFY(!r.state.isSynchronized());
        QVERIFY(r.state.filesToDownload().isEmpty());
        // The earlier "synchronised" result no longer stands for this version.
        QVERIFY(QVAppState::instance()->downloadedVersions.isEmpty());
    }

    // Without a length in the answer the cap holds while the bytes arrive.
    void hugeManifestWithoutLength()
    {
        // 65 MiB of padding sent without a length in Unsized mode. The cap must stop the fetch as
        // the bytes arrive, since no header warns of the size up front.
        m_server->setBody("/m.json", "{\"files\":[],\"pad\":\"" + QByteArray(65 * 1024 * 1024, 'x') + "\"}");
        m_server->setMode("/m.json", FileServer::Mode::Unsized);
        const SyncFilesResult r = runSync({m_server->baseUrl() + "/m.json"});
        QVERIFY2(r.error.contains("larger than 64 MiB"), qPrintable(r.error));
    }

    // Only http(s) is fetched: anything else would open a local file on the
    // UI thread (a FIFO blocks it) or reach a share on another host.
    void manifestAddressMustBeWeb_data()
    {
        // The file row's address is built in the test from the temporary folder, which is not
        // known while the rows are made.
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << "FILE";
        QTest::newRow("ftp") << "ftp://127.0.0.1:21/files/v1/general.json";
        QTest::newRow("file on another host") << "file://127.0.0.1/share/general.json";
        QTest::newRow("data") << "data:application/json,{\"files\":[]}";
        QTest::newRow("no scheme") << "/files/v1/general.json";
        QTest::newRow("http without a host") << "http:///files/v1/general.json";
    }
    // The same empty manifest is both published over http and written to disk. A non-web address
    // would therefore find something to read if it were fetched, and the final http run shows the
    // content itself is acceptable.
    void manifestAddressMustBeWeb()
    {
        QFETCH(QString, address);
        const QString web = publishManifest("general.json", {});
        if (address == QLatin1String("FILE"))
            address = QUrl::fromLocalFile(QDir(m_remote->path()).filePath("general.json")).toString();
        writeFile(QDir(m_remote->path()).filePath("general.json"), R"({"files":[]})");
        const SyncFilesResult r = runSync({address});
        QVERIFY2(r.error.contains("not an http(s) address"), qPrintable(r.error));
        QVERIFY(!r.state.isSynchronized());
        // A refused address leaves no marker behind.
        QVERIFY(!QFile::exists(QDir(versionFolder()).filePath(kSyncMarkerFileName)));
        // The same manifest over http is read.
        QVERIFY(runSync({web}).state.isSynchronized());
    }

    // The base URL points at the on-disk folder that really holds a.bin. The job must refuse the
    // scheme without fetching or writing anything.
    void downloadAddressMustBeWeb()
    {
        remoteFile("a.bin", "abc");
        FileManifestStruct entry = entryFor("a.bin");
        entry.setBaseUrl(QUrl::fromLocalFile(m_remote->path() + "/v1/").toString());
        const auto [completed, error] = download({entry});
        QVERIFY(!completed);
        QVERIFY2(error.contains("not an http(s) address"), qPrintable(error));
        QVERIFY(!QFile::exists(QDir(versionFolder()).filePath("a.bin")));
    }

    // A path that climbs out never reaches the disk, even when a list hands it
    // to the download job without the manifest reader.
    void escapingPathIsNeverWritten()
    {
        // Bait at both the served root and v1, so a request that resolved "../x" on either side
        // would find a file to return.
        writeFile(QDir(m_remote->path()).filePath("x"), "x");
        writeFile(QDir(m_remote->path()).filePath("v1/x"), "x");
        FileManifestStruct entry;
        entry.setRelativePath("../x");
        entry.setHash(crc32Text(getCRC32("x")));
        entry.setSize(1);
        entry.setBaseUrl(m_server->baseUrl() + "/files/v1/");
        const auto [ok, error] = download({entry});
        QVERIFY(!ok);
        QVERIFY2(error.contains("climbs out"), qPrintable(error));
        QVERIFY(!QFile::exists(QDir::cleanPath(versionFolder() + "/../x")));
        // No request reached the server at all: the path was refused before any transfer began.
        QVERIFY(m_server->requestedPaths().isEmpty());
    }

    // An address with an "undefined" level and an empty address both count as no manifest. The run
    // ends synchronised with zero files, reports no progress, makes no folder and sends no request
    // to the host "h".
    void nothingListed()
    {
        QList<double> progress;
        const SyncFilesResult r = runSync({"http://h/undefined/general.json", ""}, &progress);
        QVERIFY(r.error.isEmpty());
        QVERIFY(r.state.isSynchronized());
        QCOMPARE(r.state.filesCount(), 0);
        QVERIFY(progress.isEmpty());
        QVERIFY(!QDir(versionFolder()).exists());
    }

    void refusedSystemName()
    {
        const QString url = publishManifest("general.json", {remoteFile("a.bin", "abc")});
        // A system name that climbs is refused with an error naming the system name, and no folder
        // appears next to the root.
        const SyncFilesResult r = runSync({url}, nullptr, "../Escape");
        QVERIFY(r.error.contains("system name"));
        QVERIFY(!QDir(m_root->path() + "/../Escape").exists());
    }

    // With a server address set, a sync writes the same bytes to two places: the version folder
    // and the app-data path under LOCALAPPDATA. The text ends with a newline and two spaces, and
    // the comparison is exact. Once the address is cleared, the next sync removes both copies.
    void configFileWrittenAndRemoved()
    {
        const QString url = publishManifest("general.json", {remoteFile("a.bin", "abc")});
        auto *app = QVAppState::instance();
        app->gameServer.setServerIp("10.0.0.5");
        app->gameServer.setServerPort(7777);
        runSync({url});
        const QString inFolder = QDir(versionFolder()).filePath("HolvaneGames.conf");
        const QString inAppData =
            QDir(m_appData->path()).filePath("HolvaneGames/Saved/PersistentDownloadDir/HolvaneGames.conf");
        QCOMPARE(readFile(inFolder), QByteArray("IpAdress=10.0.0.5:7777\n  "));
        QCOMPARE(readFile(inAppData), QByteArray("IpAdress=10.0.0.5:7777\n  "));
        app->gameServer = GameServerStruct();
        runSync({url});
        QVERIFY(!QFile::exists(inFolder));
        QVERIFY(!QFile::exists(inAppData));
    }

    void stoppedRunStaysStopped()
    {
        // Five missing files, then a file whose read waits for the test, then intact ones.
        QJsonArray items, intact;
        // The five missing files come first in the manifest, so by the time the check reaches
        // slow.pak it has already found five mismatches.
        for (int i = 0; i < 5; ++i)
            items.append(remoteFile(QString("m%1.bin").arg(i), pattern(1000, i)));
        // The FIFO reports size 0 and the hash "0" matches empty content, so the size test passes
        // and the check goes on to open and read slow.pak. That is where it blocks.
        items.append(QJsonObject{{"relative_path", "slow.pak"}, {"hash", "0"}, {"size", 0}});
        for (int i = 0; i < 10; ++i) {
            intact.append(remoteFile(QString("f%1.bin").arg(i), pattern(1000, 10 + i)));
            writeFile(QDir(versionFolder()).filePath(QString("f%1.bin").arg(i)), pattern(1000, 10 + i));
        }
        for (const auto &item : std::as_const(intact))
            items.append(item);
        const QString withSlow = publishManifest("general.json", items);
        const QString intactOnly = publishManifest("intact.json", intact);
        Fifo slow(QDir(versionFolder()).filePath("slow.pak"));
        QVERIFY(slow.made());

        QObject context;
        std::optional<SyncFilesResult> first;
        syncFiles("Game", {withSlow}, &context, {}, [&](const SyncFilesResult &r) { first = r; });
        // A successful waitForReader also releases the check from its open. The check then blocks
        // in read until data or end-of-file comes.
        QVERIFY(slow.waitForReader(10000));  // the five mismatches are found by now
        // The operator stops it, and a newer run starts.
        stopSyncRuns();
        // The newer run lists only intact files, so it completes, writes the marker and records
        // the version while the first run is still blocked on the pipe.
        const SyncFilesResult second = runSync({intactOnly});
        // 4096 bytes followed by end-of-file let the blocked read return, so the stopped run can
        // reach its end.
        slow.write(QByteArray(4096, 'x'));
        slow.closeWriter();
        QTRY_VERIFY(first.has_value());
        QVERIFY(first->stopped);
        QVERIFY(!first->state.isSynchronized());
        // A partial check offers nothing for download, though it found five files missing.
        QVERIFY(first->state.filesToDownload().isEmpty());
        // The stopped run ended after the newer run and did not undo its marker or its
        // downloadedVersions entry.
        QVERIFY(second.state.isSynchronized());
        QVERIFY(QFile::exists(QDir(versionFolder()).filePath(kSyncMarkerFileName)));
        QCOMPARE(QVAppState::instance()->downloadedVersions.size(), 1);

        // A stop that nobody follows up: not synchronised, no marker, nothing held.
        std::optional<SyncFilesResult> third;
        // The marker from the second run exists when this run starts; after this stopped run ends,
        // neither the marker nor the entry is left.
        syncFiles("Game", {withSlow}, &context, {}, [&](const SyncFilesResult &r) { third = r; });
        QVERIFY(slow.waitForReader(10000));
        stopSyncRuns();
        slow.write(QByteArray(4096, 'x'));
        slow.closeWriter();
        QTRY_VERIFY(third.has_value());
        QVERIFY(third->stopped);
        QVERIFY(third->state.filesToDownload().isEmpty());
        QVERIFY(!QFile::exists(QDir(versionFolder()).filePath(kSyncMarkerFileName)));
        QVERIFY(QVAppState::instance()->downloadedVersions.isEmpty());
    }

    // Closing a sync dialog or quitting during a long read must not freeze the
    // window: the read stops at its next chunk and nobody waits for it.
    void destroyedMidFileWaitsForNoRead_data()
    {
        // Each row starts one of the two jobs and deletes it while its read is blocked in the
        // middle of the FIFO. The other job is created but never started.
        QTest::addColumn<bool>("syncRun");
        QTest::newRow("sync run") << true;
        QTest::newRow("download run") << false;
    }
    // big.pak is a FIFO holding 4096 bytes and no end-of-file, so the reader sits in the middle of
    // the file. The destructor runs on this thread. If it waited for the read, only the watchdog's
    // close of the writer would let it return, and `rescued` records that.
    void destroyedMidFileWaitsForNoRead()
    {
        QFETCH(bool, syncRun);
        const QString url = publishManifest("general.json",
                                            {QJsonObject{{"relative_path", "big.pak"}, {"hash", "0"}, {"size", 0}}});
        Fifo big(QDir(versionFolder()).filePath("big.pak"));
        QVERIFY(big.made());
        // Takes the system name, the manifest addresses, the current device's zone code and the
        // folder rule.
        auto *job = new SyncFilesJob({"Game", {url}, QVAppState::instance()->device().gameZoneCode(), currentFolderRule()});
        FileManifestStruct entry;
        entry.setRelativePath("big.pak");
        // Hash "0" and size 0 match what the FIFO reports, so the download job treats the file on
        // disk as a candidate to verify and opens it for reading.
        entry.setHash("0");
        entry.setSize(0);
        entry.setBaseUrl(m_server->baseUrl() + "/files/v1/");
        auto *download = new DownloadFilesJob({"Game", {entry}, currentFolderRule()});
        if (syncRun)
            job->start();
        else
            download->start();
        QVERIFY(big.waitForReader(10000));
        big.write(QByteArray(4096, 'x'));  // the reader is in the middle of the file now

        // Should the destructor wait, only the end of the data lets it go on.
        std::atomic<bool> destroyed{false}, rescued{false};
        // The watchdog allows 500 × 10 ms = 5 s before giving the reader end-of-file.
        std::thread watchdog([&] {
            for (int i = 0; i < 500 && !destroyed; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!destroyed) {
                rescued = true;
                big.closeWriter();
            }
        });
        if (syncRun)
            delete job;
        else
            delete download;
        destroyed = true;
        watchdog.join();
        QVERIFY2(!rescued, "the destructor waited for the read");
        if (syncRun)
            delete download;
        else
            delete job;

        // The reader gives up at its next chunk instead of reading to the end.
        QVERIFY(big.feedUntilReaderGone(16 * 1024 * 1024));
    }

    void downloadFailures_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("error");
        // Each row breaks only the second of three files, d/f1.bin.
        QTest::newRow("404 in the middle") << int(FileServer::Mode::NotFound) << "Bad response: 404";
        QTest::newRow("truncated body") << int(FileServer::Mode::Truncate) << "Connection closed after 10000 of 20000 bytes";
        QTest::newRow("wrong CRC") << int(FileServer::Mode::Corrupt) << "arrived damaged";
    }
    // Three 20000-byte files, with the middle one faulty. The first is committed, the run stops at
    // the second, and the third is never requested. No part file remains, and the earlier d/f1.bin
    // keeps its three bytes because a failed transfer never replaces the final file.
    void downloadFailures()
    {
        QFETCH(int, mode);
        QFETCH(QString, error);
        for (int i = 0; i < 3; ++i)
            remoteFile(QString("d/f%1.bin").arg(i), pattern(20000, i));
        // An older file under the second name stays until a verified one replaces it.
        writeFile(QDir(versionFolder()).filePath("d/f1.bin"), "old");
        // Mode is stored as an int in the rows and cast back here.
        m_server->setMode("/files/v1/d/f1.bin", FileServer::Mode(mode));
        const DownloadFilesResult r = runDownload({entryFor("d/f0.bin"), entryFor("d/f1.bin"), entryFor("d/f2.bin")});
        QVERIFY(!r.complete);
        QVERIFY(!r.stopped);
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
        QCOMPARE(r.files.size(), 3);
        QVERIFY(r.files[0].isDownloaded());
        QVERIFY(!r.files[1].isDownloaded());
        QVERIFY(!r.files[2].isDownloaded());
        // Only the committed file and the old file remain; the part file of the failed transfer is
        // gone.
        QCOMPARE(filesBelow(versionFolder()), (QStringList{"d/f0.bin", "d/f1.bin"}));
        QCOMPARE(readFile(QDir(versionFolder()).filePath("d/f1.bin")), QByteArray("old"));
        QCOMPARE(m_server->requestCount("/files/v1/d/f2.bin"), 0);
    }

    // The panel only asks for a retry; the day log tells the support line
    // which file failed and why.
    void failedDownloadIsInTheDayLog_data()
    {
        // Each row causes one kind of failure for the same file. Exactly one "Download error: "
        // line must appear in the day log, naming d/f1.bin and containing the cause.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause");
        QTest::newRow("status") << "404" << "Bad response: 404";
        QTest::newRow("time-out") << "stall" << "timed out: nothing arrived for 0.3 s";
        QTest::newRow("size") << "longer" << "more than the 20000 bytes listed";
        QTest::newRow("crc") << "corrupt" << "arrived damaged";
        QTest::newRow("disk") << "folder in the way" << "Cannot ";
    }
    void failedDownloadIsInTheDayLog()
    {
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        testsupport::DayLogFolder dayLog;
        // A 300 ms silence limit, so the stall row ends quickly and its message reads "0.3 s".
        ShortTimeout shortLimit(300);

        remoteFile("d/f1.bin", pattern(20000, 1));
        // The entry is taken before any change, so it keeps the 20000-byte size and CRC. In the
        // "longer" row, the server then holds 30000 bytes, more than the entry lists.
        const FileManifestStruct entry = entryFor("d/f1.bin");
        const QString served = QStringLiteral("/files/v1/d/f1.bin");
        if (fault == QLatin1String("404"))
            m_server->setMode(served, FileServer::Mode::NotFound);
        else if (fault == QLatin1String("stall"))
            m_server->setMode(served, FileServer::Mode::Stall);
        else if (fault == QLatin1String("longer"))
            remoteFile("d/f1.bin", pattern(30000, 1));
        else if (fault == QLatin1String("corrupt"))
            m_server->setMode(served, FileServer::Mode::Corrupt);
        else
            writeFile(QDir(versionFolder()).filePath("d/f1.bin/inside"), "x");
        const auto [ok, error] = download({entry});
        QVERIFY2(!ok, qPrintable(error));
        const QStringList failures = dayLog.lines().filter(QStringLiteral("Download error: "));
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(QLatin1String("d/f1.bin")), qPrintable(failures.first()));
        QVERIFY2(failures.first().contains(cause), qPrintable(failures.first()));
    }

    // Both files on disk are intact, so the run ends complete without sending any request.
    // Clean-up at the start removes the part file that no writer holds. The finished signal must
    // come exactly once.
    void intactFilesAreNotFetched()
    {
        remoteFile("a.bin", pattern(1000, 1));
        remoteFile("b.bin", pattern(1000, 2));
        writeFile(QDir(versionFolder()).filePath("a.bin"), pattern(1000, 1));
        writeFile(QDir(versionFolder()).filePath("b.bin"), pattern(1000, 2));
        // The name has the exact part-file form: a dot, sixteen lower-case hex digits, a number, a
        // dash, a number and the suffix.
        writeFile(QDir(versionFolder()).filePath(".0123456789abcdef.1-1.holvane_part"), "stale");
        DownloadFilesJob job({"Game", {entryFor("a.bin"), entryFor("b.bin")}, currentFolderRule()});
        job.setAutoDelete(false);
        QSignalSpy done(&job, &DownloadFilesJob::finished);
        job.start();
        QVERIFY(done.wait(10000));
        QCoreApplication::processEvents();  // a second end would be queued by now
        QCOMPARE(done.size(), 1);
        const auto r = done.first().first().value<DownloadFilesResult>();
        QVERIFY(r.complete);
        QVERIFY(r.error.isEmpty());
        // Files verified on disk count as done, just like fetched ones.
        QCOMPARE(job.progress().doneFiles, 2);
        QVERIFY(m_server->requestedPaths().isEmpty());
        QCOMPARE(filesBelow(versionFolder()), (QStringList{"a.bin", "b.bin"}));  // the stale temp file is gone
    }

    // The panel's download: a pause stops the run before the file in hand and
    // keeps the files done; a resume verifies them again and fetches the rest.
    void pauseAndResume()
    {
        // Five 200000-byte files. The third stalls, so the run is caught after two commits with
        // the third half-fetched.
        for (int i = 0; i < 5; ++i)
            remoteFile(QString("f%1.bin").arg(i), pattern(200000, i));
        m_server->setMode("/files/v1/f2.bin", FileServer::Mode::Stall);
        QSignalSpy stalled(m_server, &FileServer::stalled);
        VersionDownload download;
        std::optional<bool> completed;
        // Only an end that was not a stop sets `completed`, so the stop caused by pause() leaves
        // it empty.
        QObject::connect(&download, &VersionDownload::finished, [&](const DownloadFilesResult &r) {
            if (!r.stopped)
                completed = r.complete;
        });
        QList<FileManifestStruct> list;
        for (int i = 0; i < 5; ++i)
            list << entryFor(QString("f%1.bin").arg(i));
        download.follow({"Game", list, {}});
        // A list just followed and never run should resume by itself; after a pause it should not.
        QVERIFY(download.shouldAutoResume());
        download.resume(currentFolderRule(), this);
        QVERIFY(stalled.wait(10000));
        QTRY_VERIFY(filesBelow(versionFolder()).size() == 3);  // two done and the third's temporary file
        QTRY_COMPARE(download.progress().currentFile, QString("f2.bin"));
        QVERIFY(download.state() == VersionDownload::State::Downloading);

        QSignalSpy done(&download, &VersionDownload::finished);
        // The state turns Paused at once, and the third file's part file is already gone when
        // pause() returns. The finished signal, carrying "stopped", comes later.
        download.pause();
        QVERIFY(download.state() == VersionDownload::State::Paused);
        QCOMPARE(filesBelow(versionFolder()), (QStringList{"f0.bin", "f1.bin"}));
        QVERIFY(done.wait(5000));
        QVERIFY(done.first().first().value<DownloadFilesResult>().stopped);
        QVERIFY(!completed.has_value());
        QVERIFY(download.state() == VersionDownload::State::Paused);
        QCOMPARE(download.progress().doneFiles, 2);
        QVERIFY(!download.shouldAutoResume());

        // With the stall lifted, the resumed run can fetch f2.bin to the end.
        m_server->setMode("/files/v1/f2.bin", FileServer::Mode::Normal);
        done.clear();
        download.resume(currentFolderRule(), this);
        QVERIFY(done.wait(10000));
        QCOMPARE(completed, std::optional<bool>(true));
        QVERIFY(download.state() == VersionDownload::State::Idle);
        // The resumed run verified f0.bin from disk: its only request is the one from the first
        // run.
        QCOMPARE(m_server->requestCount("/files/v1/f0.bin"), 1);  // verified again, not fetched
        QCOMPARE(download.progress().doneFiles, 5);
        QVERIFY(download.isAllDone());
        for (int i = 0; i < 5; ++i)
            QCOMPARE(readFile(QDir(versionFolder()).filePath(QString("f%1.bin").arg(i))), pattern(200000, i));
    }

    // A resume while the paused run still ends (its check of a file on disk
    // waits to open a pipe and has not seen the stop yet) waits for that end
    // and goes on from it: one run at a time, and none left behind.
    void resumeWhileThePausedRunEnds()
    {
        // f0.bin is listed with empty content, so once it is a plain empty file on disk it is
        // already intact.
        remoteFile("f0.bin", QByteArray());
        remoteFile("f1.bin", pattern(1000, 1));
        const QString f0 = QDir(versionFolder()).filePath("f0.bin");
        Fifo slow(f0);
        QVERIFY(slow.made());
        // The pipe stays reachable under a second name once f0.bin is a plain file again.
        const QByteArray held = QFile::encodeName(QDir(m_root->path()).filePath("held.fifo"));
        // A hard link to the FIFO's inode. After f0.bin is removed and recreated as a plain file,
        // opening held.fifo still reaches the same pipe the paused check waits on.
        QCOMPARE(::link(QFile::encodeName(f0).constData(), held.constData()), 0);
        VersionDownload download;
        QSignalSpy done(&download, &VersionDownload::finished);
        download.follow({"Game", {entryFor("f0.bin"), entryFor("f1.bin")}, {}});
        download.resume(currentFolderRule(), this);
        // The paused run's check is now blocked opening the FIFO at f0.bin, before it could notice
        // any stop.
        QTRY_VERIFY_WITH_TIMEOUT(aThreadWaitsToOpenAPipe(), 10000);
        download.pause();
        std::optional<bool> resumed;
        // The callback reports whether the resumed run started. Its answer is awaited before the
        // state and the job count are checked.
        download.resume(currentFolderRule(), this, [&](bool started) { resumed = started; });
        QTRY_VERIFY(resumed.has_value());
        QVERIFY(*resumed);
        QVERIFY(download.state() == VersionDownload::State::Downloading);
        // Only one transfer job is a child of the download at this point.
        QCOMPARE(download.findChildren<DownloadFilesJob *>().size(), 1);
        // f0.bin becomes an empty plain file, so the resumed run finds it intact without fetching
        // it.
        QVERIFY(QFile::remove(f0));
        writeFile(f0, QByteArray());
        const int writer = ::open(held.constData(), O_WRONLY | O_NONBLOCK);  // lets the paused check go on
        QVERIFY(writer >= 0);
        ::close(writer);
        // Only the resumed run's end is signalled; the paused run's end sends nothing.
        QVERIFY(done.wait(10000));
        QCOMPARE(done.size(), 1);
        QVERIFY(done.first().first().value<DownloadFilesResult>().complete);
        QVERIFY(download.state() == VersionDownload::State::Idle);
        QCOMPARE(m_server->requestCount("/files/v1/f0.bin"), 0);
        // The job object may be removed after the finished signal, so the check waits instead of
        // looking once.
        QTRY_VERIFY(download.findChildren<DownloadFilesJob *>().isEmpty());
    }

    // The transfer thread goes on to the next file before this thread has heard
    // of the one before. A stop then ends the file in hand with its temporary
    // file, and the file already committed stays marked.
    void stopWhileTheNextFileRunsAhead()
    {
        // a.bin is small and completes; b.bin is large and stalls, which keeps the transfer thread
        // on it.
        remoteFile("a.bin", pattern(1000, 1));
        remoteFile("b.bin", pattern(300000, 2));
        // A server on a thread of its own, so this thread can stay blocked while it serves.
        auto *server = new FileServer;
        // Set up before moving to the thread, while the object still belongs to this one.
        server->serveFolder(QStringLiteral("/files"), m_remote->path());
        server->setMode("/files/v1/b.bin", FileServer::Mode::Stall);
        QSemaphore stalled;
        // A direct connection releases the semaphore on the server's own thread, so this thread
        // can learn of the stall while it is blocked and processing no events.
        connect(server, &FileServer::stalled, server, [&stalled] { stalled.release(); }, Qt::DirectConnection);
        QThread serverThread;
        server->moveToThread(&serverThread);
        serverThread.start();
        bool listening = false;
        // start() runs on the server thread, so the listening socket belongs to that thread. The
        // blocking call returns only after the result is written to `listening`.
        QMetaObject::invokeMethod(server, [&] { listening = server->start(); }, Qt::BlockingQueuedConnection);
        // At any exit, including a failed QVERIFY, the server is deleted on its own thread before
        // that thread is stopped and joined.
        const auto stopServer = qScopeGuard([&] {
            QMetaObject::invokeMethod(server, [server] { server->deleteLater(); }, Qt::BlockingQueuedConnection);
            serverThread.quit();
            serverThread.wait();
        });
        QVERIFY(listening);
        QList<FileManifestStruct> list{entryFor("a.bin"), entryFor("b.bin")};
        // entryFor fills in the main server's address; the files must come from the threaded one.
        for (auto &entry : list)
            entry.setBaseUrl(server->baseUrl() + QStringLiteral("/files/v1/"));

        DownloadFilesJob job({"Game", list, currentFolderRule()});
        job.setAutoDelete(false);
        int markedBefore = -1, markedAfter = -1;
        bool sawStall = false, posted = false;
        QStringList belowBefore, belowAfter;
        // The job names a.bin as the file in hand while it hands it over;
        // posted then, this runs before any outcome reaches this thread, and
        // the thread takes no event until the transfer thread is on b.bin.
        connect(&job, &DownloadFilesJob::progressChanged, this, [&](const DownloadProgress &p) {
            // Only the first report naming a.bin queues the lambda. Later reports return at once,
            // so it runs a single time.
            if (posted || p.currentFile != QLatin1String("a.bin"))
                return;
            posted = true;
            QMetaObject::invokeMethod(this, [&] {
                // Blocks this thread until b.bin stalls. Meanwhile a.bin's outcome waits in this
                // thread's event queue, which is why doneFiles is still 0 while a.bin is already
                // on disk.
                sawStall = stalled.tryAcquire(1, 10000);
                markedBefore = job.progress().doneFiles;
                belowBefore = filesBelow(versionFolder());
                // kill() handles the outcome still pending, so a.bin is counted done and b.bin's
                // part file is removed before kill() returns.
                job.kill();
                markedAfter = job.progress().doneFiles;
                belowAfter = filesBelow(versionFolder());
            }, Qt::QueuedConnection);
        });
        QSignalSpy done(&job, &DownloadFilesJob::finished);
        job.start();
        QVERIFY(done.wait(15000));
        QVERIFY(sawStall);
        QCOMPARE(markedBefore, 0);  // this thread had not heard of a.bin
        QCOMPARE(belowBefore.size(), 2);  // a.bin and b.bin's temporary file
        QCOMPARE(belowAfter, QStringList{"a.bin"});
        QCOMPARE(markedAfter, 1);
        const auto r = done.first().first().value<DownloadFilesResult>();
        QVERIFY(r.stopped);
        QVERIFY(r.error.isEmpty());
        QVERIFY(!r.complete);
        QVERIFY(r.files[0].isDownloaded());
        QVERIFY(!r.files[1].isDownloaded());
        QCOMPARE(readFile(QDir(versionFolder()).filePath("a.bin")), pattern(1000, 1));
    }

    // The files of a batch go back to back on the transfer thread; when one
    // fails, the thread goes no further.
    void failureEndsTheBatch_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("error");
        QTest::newRow("404") << int(FileServer::Mode::NotFound) << "Bad response: 404";
        QTest::newRow("wrong CRC") << int(FileServer::Mode::Corrupt) << "arrived damaged";
    }
    // Drives FileTransfer directly. a.bin fails in the given way, b.bin has an ftp address that
    // would fail at once, and c.bin is fine. A thread that went on after a.bin would produce a
    // second outcome or a request for c.bin.
    void failureEndsTheBatch()
    {
        QFETCH(int, mode);
        QFETCH(QString, error);
        const QDir folder(versionFolder());
        QVERIFY(QDir().mkpath(folder.path()));
        auto request = [&](qsizetype index, const QString &url, const QString &rel) {
            // A name not on the server gets the one-byte content "x", so b.bin's request has a
            // size and a hash.
            const QByteArray bytes = m_content.value(rel, "x");
            // The temporary path is the final name with a leading dot and the temporary suffix, in
            // the same folder.
            return FileTransfer::Request{QUrl(url), folder.filePath("." + rel + kDownloadTempSuffix),
                                         folder.filePath(rel), rel, bytes.size(),
                                         crc32Text(getCRC32(bytes)), index};
        };
        remoteFile("a.bin", pattern(20000, 1));
        remoteFile("c.bin", pattern(20000, 3));
        m_server->setMode("/files/v1/a.bin", FileServer::Mode(mode));
        FileTransfer transfer;
        QList<std::pair<qsizetype, QString>> outcomes;
        // Outcomes reach this thread as (index, error text). An empty error text means success.
        transfer.start({}, [&](qsizetype index, const FileTransfer::Outcome &o) { outcomes.append({index, o.error}); });
        // Should the thread go on after a.bin, it refuses b.bin on the spot.
        transfer.add({request(0, m_server->baseUrl() + "/files/v1/a.bin", "a.bin"),
                      request(1, "ftp://127.0.0.1/b.bin", "b.bin"),
                      request(2, m_server->baseUrl() + "/files/v1/c.bin", "c.bin")});
        // Waits for the first outcome. discard() then hands over anything else the thread finished
        // before it.
        QTRY_VERIFY_WITH_TIMEOUT(!outcomes.isEmpty(), 10000);
        transfer.discard();  // hands over all the thread did before it
        QCOMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes.first().first, 0);
        QVERIFY2(outcomes.first().second.contains(error), qPrintable(outcomes.first().second));
        QCOMPARE(m_server->requestedPaths(), QStringList{"/files/v1/a.bin"});
        // The failed transfer of a.bin leaves neither a final file nor its temporary file.
        QVERIFY(filesBelow(folder.path()).isEmpty());
    }

    // Missing files go to the transfer thread ahead of their turn; one already
    // on disk waits until those before it are done and is verified, and a run
    // longer than the files handed ahead gets the rest as it goes.
    void filesOnDiskBetweenMissingOnes()
    {
        // Three hundred files spread over seven folders. Numbers 150 and 151 are intact on disk
        // and 152 is damaged, so each has missing files on both sides.
        QList<FileManifestStruct> list;
        QStringList expected;
        for (int i = 0; i < 300; ++i) {
            const QString rel = QString("d%1/f%2.bin").arg(i % 7).arg(i);
            remoteFile(rel, pattern(100 + i, i));
            // Intact files: 150 % 7 = 3, so f150 lives in d3.
            if (i == 150 || i == 151)
                writeFile(QDir(versionFolder()).filePath(rel), pattern(100 + i, i));  // intact
            // Wrong content, and a different size from the 252 bytes listed, so the file is
            // fetched again.
            if (i == 152)
                writeFile(QDir(versionFolder()).filePath(rel), "damaged");
            list << entryFor(rel);
            expected << rel;
        }
        DownloadFilesJob job({"Game", list, currentFolderRule()});
        job.setAutoDelete(false);
        QSignalSpy done(&job, &DownloadFilesJob::finished);
        job.start();
        QVERIFY(done.wait(30000));
        const auto r = done.first().first().value<DownloadFilesResult>();
        QVERIFY2(r.complete, qPrintable(r.error));
        QCOMPARE(job.progress().doneFiles, 300);
        // 300 files less the two intact ones gives 298 requests.
        QCOMPARE(m_server->requestedPaths().size(), 298);
        QCOMPARE(m_server->requestCount("/files/v1/d3/f150.bin"), 0);
        // The damaged file is fetched exactly once (152 % 7 = 5, so it lives in d5).
        QCOMPARE(m_server->requestCount("/files/v1/d5/f152.bin"), 1);
        expected.sort();
        QStringList below = filesBelow(versionFolder());
        below.sort();
        QCOMPARE(below, expected);
        for (int i = 148; i < 154; ++i)
            QCOMPARE(readFile(QDir(versionFolder()).filePath(QString("d%1/f%2.bin").arg(i % 7).arg(i))),
                     pattern(100 + i, i));
    }

    // Another version's list taken while a run goes: the run stops with its
    // temporary file, and its end reaches nobody.
    void followAnotherListWhileTransferring()
    {
        // big.bin stalls mid-body, which keeps the run busy when the other list arrives.
        remoteFile("big.bin", pattern(300000, 1));
        remoteFile("other.bin", pattern(1000, 2));
        m_server->setMode("/files/v1/big.bin", FileServer::Mode::Stall);
        QSignalSpy stalled(m_server, &FileServer::stalled);
        VersionDownload download;
        QSignalSpy done(&download, &VersionDownload::finished);
        download.follow({"Game", {entryFor("big.bin")}, {}});
        download.resume(currentFolderRule(), this);
        QVERIFY(stalled.wait(10000));
        // The same system name counts as the same download, so the run goes on.
        download.follow({"Game", {entryFor("other.bin")}, {}});  // the same download: nothing changes
        QVERIFY(download.state() == VersionDownload::State::Downloading);
        // A different system name stops the run on the spot. The state is Idle, the progress now
        // describes the new one-file list, and big.bin's part file is already gone.
        download.follow({"Other", {entryFor("other.bin")}, {}});
        QVERIFY(download.state() == VersionDownload::State::Idle);
        QCOMPARE(download.progress().totalFiles, 1);
        QVERIFY(filesBelow(versionFolder()).isEmpty());
        download.resume(currentFolderRule(), this);
        // Only the run started by this resume sends finished; the stopped run's end reaches no
        // listener.
        QVERIFY(done.wait(10000));
        QCOMPARE(done.size(), 1);
        QVERIFY(done.first().first().value<DownloadFilesResult>().complete);
        QCOMPARE(filesBelow(versionFolder("Other")), QStringList{"other.bin"});
    }

    // currentFileShare follows the bytes already on disk. With half of the 400000-byte body
    // written, it must rise above 0.45 and cannot pass 0.5 while the server holds the rest.
    void progressFollowsBytesOnDiskAfterAStall()
    {
        remoteFile("half.bin", pattern(400000, 3));
        m_server->setMode("/files/v1/half.bin", FileServer::Mode::Stall);
        QSignalSpy stalled(m_server, &FileServer::stalled);
        DownloadFilesJob job({"Game", {entryFor("half.bin")}, currentFolderRule()});
        job.setAutoDelete(false);
        job.start();
        QVERIFY(stalled.wait(10000));
        // Half the body is on disk while the server stalls.
        QTRY_VERIFY_WITH_TIMEOUT(job.progress().currentFileShare > 0.45, 2000);
        QVERIFY(job.progress().currentFileShare <= 0.5);
        QCOMPARE(job.progress().currentFile, QStringLiteral("half.bin"));
        // Ends the job still held by the stall before it goes out of scope.
        job.kill();
    }

    // A child killed with SIGKILL leaves only its part file. The final name appears only for a
    // complete, verified file.
    void killedDownloadLeavesNoPartialFile()
    {
        const QByteArray body = pattern(400000, 5);
        // A pid above 0 means the half-written part file was seen before the kill.
        QVERIFY(killDownloadHalfway(body) > 0);
        QVERIFY(!QFile::exists(QDir(versionFolder()).filePath("game.pak")));
        QVERIFY(filesBelow(versionFolder())[0].endsWith(kDownloadTempSuffix));

        // The next run clears the leftover and fetches the file whole.
        m_server->setMode("/files/v1/game.pak", FileServer::Mode::Normal);
        // With the stall lifted, a new run removes the leftover part file and fetches game.pak
        // whole.
        const auto [ok, error] = download({entryFor("game.pak")});
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(filesBelow(versionFolder()), QStringList{"game.pak"});
        QCOMPARE(readFile(QDir(versionFolder()).filePath("game.pak")), body);
    }

    // At start the part files of a killed launcher go, with the bytes freed in
    // the day log; a part file of a transfer running here stays, and so does
    // every file whose name is not exactly a part file's.
    void startSweepRemovesOnlyOrphanPartFiles()
    {
        // Captures the day log, where the sweep reports what it removed.
        testsupport::DayLogFolder dayLog;
        const QByteArray body = pattern(400000, 7);
        const qint64 childPid = killDownloadHalfway(body); // its part file stays behind
        QVERIFY(childPid > 0);
        remoteFile("live.pak", pattern(300000, 8));
        m_server->setMode("/files/v1/live.pak", FileServer::Mode::Stall);
        const QString killedPart = QDir(versionFolder()).filePath(filesBelow(versionFolder())[0]);
        // The part file's name carries the pid of the process that wrote it, here the killed
        // child.
        QCOMPARE(parsePartFileName(QFileInfo(killedPart).fileName())->pid, childPid);

        // A transfer of this process, held by the stalled server.
        DownloadFilesJob live({"Live", {entryFor("live.pak")}, currentFolderRule()});
        // The live job's part file stays open while the server stalls, so it is held by this
        // process.
        live.setAutoDelete(false);
        live.start();
        // The live part file is the only file in the Live folder; the wait ends once it exists.
        QTRY_VERIFY_WITH_TIMEOUT(filesBelow(versionFolder("Live")).size() == 1, 10000);
        const QString livePart = QDir(versionFolder("Live")).filePath(filesBelow(versionFolder("Live"))[0]);

        // Names close to a part file's, and a link named as one: none is ours to remove.
        const QString other = QDir(m_root->path()).filePath("Other/");
        // Each name differs from the exact part-file form in one way: another name, extra text
        // after the suffix, upper-case hex, fifteen hex digits, no run number, or a pid that is
        // not a number.
        const QStringList kept{"game.bin", "x.bin.1-1.holvane_part", ".0123456789abcdef.1-1.holvane_part.bak",
                               ".0123456789ABCDEF.1-1.holvane_part", ".0123456789abcde.1-1.holvane_part",
                               ".0123456789abcdef.1.holvane_part", "данные/.0123456789abcdef.x-1.holvane_part"};
        for (const QString &name : kept)
            writeFile(other + name, "keep");
        const QString outside = QDir(m_appData->path()).filePath("target.bin");
        writeFile(outside, "not ours");
        // A link named as a part file that points to a file outside the root.
        QVERIFY(QFile::link(outside, other + ".0123456789abcdef.1-2.holvane_part"));
        // A folder carrying a part file's name.
        QVERIFY(QDir().mkpath(other + ".0123456789abcdef.1-3.holvane_part"));
        // A dead process's part file deeper down, under a non-ASCII name.
        const QString deeper = QDir(versionFolder()).filePath("Карта/.fedcba9876543210.1-7.holvane_part");
        // Five bytes, so the freed total comes to 400000 / 2 + 5 = 200005.
        writeFile(deeper, "12345");

        std::optional<PartFileSweep> outcome;
        // The sweep covers the whole downloads root, not only version folders, and reports through
        // a callback.
        sweepOrphanPartFiles(m_root->path(), [&](PartFileSweep sweep) { outcome = sweep; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
        // The killed child's part file and the deeper one, and nothing else.
        QCOMPARE(outcome->removed, 2);
        QCOMPARE(outcome->bytesFreed, body.size() / 2 + 5);
        QCOMPARE(outcome->failed, 0);
        QVERIFY(!QFile::exists(killedPart));
        QVERIFY(!QFile::exists(deeper));
        QVERIFY(QFile::exists(livePart));
        for (const QString &name : kept)
            QVERIFY2(QFile::exists(other + name), qPrintable(name));
        QVERIFY(QFileInfo(other + ".0123456789abcdef.1-2.holvane_part").isSymLink());
        QCOMPARE(readFile(outside), QByteArray("not ours"));
        QVERIFY(QFileInfo(other + ".0123456789abcdef.1-3.holvane_part").isDir());
        const QString logText = dayLog.lines().join(u'\n');
        QVERIFY2(logText.contains(QStringLiteral("2 removed, %1 bytes freed").arg(body.size() / 2 + 5)),
                 qPrintable(logText));
        live.kill();
    }

    // The clean-up at a download's start removes a part file that no live
    // writer holds, of the exact name form only: never a near name, a link
    // named as one (nor what it points to) or a folder.
    void startCleanUpRemovesOnlyUnheldPartFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("part file") << ".0123456789abcdef.1-1.holvane_part" << "file" << true;
        QTest::newRow("deeper, non-ASCII") << "Карта/.fedcba9876543210.42-7.holvane_part" << "file" << true;
        QTest::newRow("no leading dot") << "0123456789abcdef.1-1.holvane_part" << "file" << false;
        QTest::newRow("other name") << "x.bin.1-1.holvane_part" << "file" << false;
        QTest::newRow("15 hex digits") << ".0123456789abcde.1-1.holvane_part" << "file" << false;
        QTest::newRow("upper case") << ".0123456789ABCDEF.1-1.holvane_part" << "file" << false;
        QTest::newRow("no run") << ".0123456789abcdef.1.holvane_part" << "file" << false;
        QTest::newRow("suffix only") << "a.bin.holvane_part" << "file" << false;
        QTest::newRow("more after") << ".0123456789abcdef.1-1.holvane_part.bak" << "file" << false;
        QTest::newRow("link") << ".0123456789abcdef.1-2.holvane_part" << "link" << false;
        QTest::newRow("folder") << ".0123456789abcdef.1-3.holvane_part" << "folder" << false;
    }

    // The job's only file is already intact, so nothing is transferred. The clean-up at start
    // still runs over the version folder with the row's entry in place. exists() follows a link,
    // so a link counts as present only through isSymLink().
    void startCleanUpRemovesOnlyUnheldPartFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        const QString path = QDir(versionFolder()).filePath(name);
        const QString outside = QDir(m_appData->path()).filePath("target.bin");
        writeFile(outside, "not ours");
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (kind == "file")
            writeFile(path, "left");
        else if (kind == "link")
            QVERIFY(QFile::link(outside, path));
        else
            QVERIFY(QDir().mkpath(path));
        remoteFile("a.bin", pattern(1000, 1));
        writeFile(QDir(versionFolder()).filePath("a.bin"), pattern(1000, 1));
        DownloadFilesJob job({"Game", {entryFor("a.bin")}, currentFolderRule()});
        job.setAutoDelete(false);
        QSignalSpy done(&job, &DownloadFilesJob::finished);
        job.start();
        QVERIFY(done.wait(10000));
        QVERIFY(done.first().first().value<DownloadFilesResult>().complete);
        // A link whose target is missing would fail exists(); isSymLink() still reports it as
        // present.
        QCOMPARE(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), !removed);
        if (kind == "link")
            QVERIFY(QFileInfo(path).isSymLink());
        // The file a link points to is never touched, in every row.
        QCOMPARE(readFile(outside), QByteArray("not ours"));
    }

    // Another launcher's download (its own process, another data folder, the
    // same downloads folder) keeps its open part file through this launcher's
    // start sweep and a download's start clean-up in the same version folder;
    // once its writer is gone the sweep frees it.
    void partFileOfALiveProcessStays()
    {
        // The child holds its part file open halfway. The scope guard kills it at any exit, so a
        // failed check leaves no process running.
        const QByteArray body = pattern(400000, 9);
        QProcess child;
        QVERIFY(startDownloadHalfway(child, body));
        const auto ended = qScopeGuard([&] {
            child.kill();
            child.waitForFinished();
        });
        const QString part = QDir(versionFolder()).filePath(filesBelow(versionFolder())[0]);
        // The pid in the part file's name is the child's, so the sweep can tie the file to a
        // running writer.
        QCOMPARE(parsePartFileName(QFileInfo(part).fileName())->pid, child.processId());

        std::optional<PartFileSweep> outcome;
        sweepOrphanPartFiles(m_root->path(), [&](PartFileSweep sweep) { outcome = sweep; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
        QCOMPARE(outcome->removed, 0);
        // The part file is counted as held, not removed, and keeps its 200000 bytes.
        QCOMPARE(outcome->held, 1);
        QCOMPARE(QFileInfo(part).size(), body.size() / 2);

        remoteFile("a.bin", pattern(1000, 1));
        writeFile(QDir(versionFolder()).filePath("a.bin"), pattern(1000, 1));
        DownloadFilesJob job({"Game", {entryFor("a.bin")}, currentFolderRule()});
        job.setAutoDelete(false);
        QSignalSpy done(&job, &DownloadFilesJob::finished);
        job.start();
        QVERIFY(done.wait(10000));
        QVERIFY(done.first().first().value<DownloadFilesResult>().complete);
        // A download's start clean-up in the same version folder also left the held part file as
        // it was.
        QCOMPARE(QFileInfo(part).size(), body.size() / 2);

        child.kill();
        QVERIFY(child.waitForFinished());
        outcome.reset();
        sweepOrphanPartFiles(m_root->path(), [&](PartFileSweep sweep) { outcome = sweep; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
        // With its writer gone, the sweep removes the file and counts its 200000 bytes as freed.
        QCOMPARE(outcome->removed, 1);
        QCOMPARE(outcome->bytesFreed, body.size() / 2);
        QVERIFY(!QFileInfo::exists(part));
    }

    // A full disk cuts a write short (here a file-size limit on the child,
    // SIGXFSZ ignored, so the write fails with EFBIG): the error names why.
    void shortWriteNamesTheCause()
    {
        // One million bytes, well past the 100003-byte size limit set on the child.
        const QByteArray body = pattern(1000000, 6);
        remoteFile("game.pak", body);
        QProcess child;
        // The modifier runs in the child between fork and exec, so the limit and the ignored
        // signal apply only to the child and not to the test.
        child.setChildProcessModifier([] {
            // Not on a chunk boundary, so one write is cut short rather than refused whole.
            const rlimit limit{100003, 100003};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        });
        QSignalSpy finished(&child, &QProcess::finished);
        // "report" as the last argument makes the child print its error and exit once the run
        // ends.
        child.start(QV_DOWNLOAD_CHILD, {m_root->path(), "Game", m_server->baseUrl() + "/files/v1/", "game.pak",
                                        QString::number(body.size()), crc32Text(getCRC32(body)), "report"});
        QVERIFY(finished.wait(20000));
        const QString error = QString::fromLocal8Bit(child.readAllStandardError());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // Exit code 1 means the run ended without completing. A crash would show as a crash exit
        // status instead of a normal exit.
        QCOMPARE(child.exitCode(), 1);
        // The error must name both the file and the system's text for EFBIG, not a generic
        // message.
        QVERIFY2(error.contains("Cannot write game.pak") && error.contains("File too large"), qPrintable(error));
        QVERIFY(!error.contains("Unknown error"));
        // After the failed write, neither the part file nor a final file is left.
        QCOMPARE(filesBelow(versionFolder()), QStringList());
    }

    // Names a venue really has: Cyrillic and CJK file names, a Cyrillic
    // downloads root, a name near the file system's 255-byte limit.
    void nonAsciiNamesThroughSyncAndDownload_data()
    {
        // The root name, system name and file paths vary together, so non-ASCII text is tried at
        // each level of the path.
        QTest::addColumn<QString>("rootName");
        QTest::addColumn<QString>("systemName");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("Cyrillic root") << "Загрузки" << "Game" << QStringList{"data/a.bin", "b.bin"};
        QTest::newRow("Cyrillic and CJK names") << "root" << "Игра"
                                                << QStringList{"é.bin", "данные/файл.pak", "数据/文件.bin"};
        // Non-ASCII text at every level at once: the root, the system name, folders and file
        // names.
        QTest::newRow("all of them") << "Загрузки" << "游戏" << QStringList{"Карта 1/уровень.pak", "音声/声.ogg"};
        // 123 two-byte letters and ".bin": 250 bytes, no room for a suffix.
        QTest::newRow("250-byte name") << "root" << "Game" << QStringList{QString(123, QChar(0x0436)) + ".bin"};
    }
    // A full round trip: the sync offers every file, the download fetches them, a new sync finds
    // them intact and writes the marker, and a third sync is a hit.
    void nonAsciiNamesThroughSyncAndDownload()
    {
        QFETCH(QString, rootName);
        QFETCH(QString, systemName);
        QFETCH(QStringList, paths);
        const QString root = QDir(m_root->path()).filePath(rootName);
        QVAppState::instance()->setDownloadsPath(root);
        QJsonArray items;
        for (int i = 0; i < paths.size(); ++i)
            items.append(remoteFile(paths[i], pattern(3000 + i, i)));
        const QString url = publishManifest("general.json", items);

        SyncFilesResult r = runSync({url}, nullptr, systemName);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.state.filesToDownload().size(), paths.size());
        const auto [ok, error] = download(r.state.filesToDownload(), systemName);
        QVERIFY2(ok, qPrintable(error));

        const QString folder = QDir(root).filePath(systemName);
        QStringList expected = paths;
        expected.sort();
        // Only the final files remain, so every temporary name was cleaned up, even for the
        // 250-byte name.
        QCOMPARE(filesBelow(folder), expected);  // no temporary file left
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(readFile(QDir(folder).filePath(paths[i])), pattern(3000 + i, i));
        r = runSync({url}, nullptr, systemName);
        QVERIFY(r.state.isSynchronized());
        QVERIFY(QFile::exists(QDir(folder).filePath(kSyncMarkerFileName)));
        QVERIFY(runSync({url}, nullptr, systemName).markerHit);
    }

    void sizesOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<QString>("error");  // "" = valid
        // 1e300 is far above any size taken, so item 0 is refused.
        QTest::newRow("1e300") << QByteArray(R"([{"relative_path":"a","hash":"0","size":1e300}])") << "item 0";
        QTest::newRow("2^63") << QByteArray(R"([{"relative_path":"a","hash":"0","size":9223372036854775808}])") << "item 0";
        // Each 9e18 alone still fits in a qint64, but it is above 2^53, so the first item is
        // refused on its own before any sum is formed.
        QTest::newRow("two of 9e18") << QByteArray(R"([{"relative_path":"a","hash":"0","size":9e18},{"relative_path":"b","hash":"0","size":9e18}])") << "item 0";
        QTest::newRow("just above 2^53") << QByteArray(R"([{"relative_path":"a","hash":"0","size":9007199254740994}])") << "item 0";
        // 9007199254740992 is 2^53, the largest single size accepted.
        QTest::newRow("2^53 is a size") << QByteArray(R"([{"relative_path":"a","hash":"0","size":9007199254740992}])") << "";
        QByteArray many = "[";
        for (int i = 0; i < 1100; ++i)
            many += (i ? "," : "") + QByteArray("{\"relative_path\":\"f") + QByteArray::number(i)
                    + "\",\"hash\":\"0\",\"size\":9007199254740992}";
        // 2^63 / 2^53 = 1024, so 1100 sizes of 2^53 add up past 2^63. Each item is valid, and only
        // the total is refused.
        QTest::newRow("1100 of 2^53 add up past 2^63") << many + "]" << "add up";
    }
    // Every row leaves the run unsynchronised: either an error, or the one listed file missing on
    // disk.
    void sizesOutOfRange()
    {
        QFETCH(QByteArray, items);
        QFETCH(QString, error);
        m_server->setBody("/files/v1/m.json", "{\"files\":" + items + "}");
        const SyncFilesResult r = runSync({m_server->baseUrl() + "/files/v1/m.json"});
        QVERIFY(!r.state.isSynchronized());
        if (error.isEmpty()) {
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            // The total is reported as exactly 2^53.
            QCOMPARE(r.state.totalCapacity(), qint64(1) << 53);
            QCOMPARE(r.state.filesToDownload().size(), 1);
        } else {
            QVERIFY2(r.error.contains(error), qPrintable(r.error));
            QVERIFY(r.state.filesToDownload().isEmpty());
        }
    }

    // The free space of the disk that will hold the version folder against
    // what is still to come; the check makes no folder.
    void storageCheck_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<int>("doneCount");  // the first entries are already done
        QTest::addColumn<bool>("enough");
        // 2^52 bytes is 4 PiB, beyond any disk the test runs on.
        const qint64 petabytes4 = qint64(1) << 52;
        QTest::newRow("a small file") << QList<qint64>{1000} << 0 << true;
        QTest::newRow("more than any disk") << QList<qint64>{1000, petabytes4} << 0 << false;
        // The done first file is not counted, so only 1000 bytes need room.
        QTest::newRow("what is done needs no room") << QList<qint64>{petabytes4, 1000} << 1 << true;
        // 2100 × 2^53 passes 2^63, so a plain qint64 sum would wrap; the check must still answer
        // "not enough".
        QTest::newRow("sizes that overflow a sum") << QList<qint64>(2100, qint64(1) << 53) << 0 << false;
    }
    void storageCheck()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(int, doneCount);
        QFETCH(bool, enough);
        // Neither the root nor the version folder exists yet.
        QVAppState::instance()->setDownloadsPath(QDir(m_root->path()).filePath("Загрузки/новые"));
        // Only the relative path, the size and the done flag are set; the check needs nothing
        // else.
        QList<FileManifestStruct> files;
        for (int i = 0; i < sizes.size(); ++i) {
            FileManifestStruct e;
            e.setRelativePath(QString("f%1.bin").arg(i));
            e.setSize(sizes[i]);
            e.setIsDownloaded(i < doneCount);
            files << e;
        }
        std::optional<bool> answer;
        QObject context;
        // Takes the system name, the list and a folder rule built from the downloads path that
        // does not exist yet.
        checkStorageAvailability({"Game", files, currentFolderRule()}, &context, [&](bool ok) { answer = ok; });
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, enough);
        // Finding the free space created neither the root nor anything under it.
        QVERIFY(!QFileInfo::exists(QDir(m_root->path()).filePath("Загрузки")));
    }

    // Files come from the manifest's own origin: a redirect elsewhere is refused
    // before anything is asked of the other server.
    void redirects_data()
    {
        QTest::addColumn<bool>("manifest");
        QTest::addColumn<bool>("sameOrigin");
        QTest::newRow("file, same origin") << false << true;
        QTest::newRow("file, other origin") << false << false;
        QTest::newRow("manifest, other origin") << true << false;
    }
    // The same a.bin sits on both servers, so a followed redirect to the other one would succeed.
    // In every row the other server must receive no request at all.
    void redirects()
    {
        QFETCH(bool, manifest);
        QFETCH(bool, sameOrigin);
        FileServer other;
        QVERIFY(other.start());
        QTemporaryDir otherFiles;
        other.serveFolder("/files", otherFiles.path());
        const QJsonObject item = remoteFile("a.bin", pattern(1000, 1));
        writeFile(QDir(otherFiles.path()).filePath("v1/a.bin"), pattern(1000, 1));
        // The redirect target is the main server in the same-origin row and the other server
        // otherwise.
        const QString elsewhere = (sameOrigin ? m_server->baseUrl() : other.baseUrl()) + "/files/v1/a.bin";
        if (manifest) {
            other.setBody("/m.json", QJsonDocument(QJsonObject{{"files", QJsonArray{item}}}).toJson());
            // The manifest itself is redirected to the other server, and the run must end with an
            // error.
            m_server->setRedirect("/m.json", other.baseUrl() + "/m.json");
            const SyncFilesResult r = runSync({m_server->baseUrl() + "/m.json"});
            QVERIFY(!r.error.isEmpty());
        } else {
            // moved.bin exists on neither server; only the redirect leads to a.bin.
            m_server->setRedirect("/files/v1/moved.bin", elsewhere);
            FileManifestStruct entry = entryFor("a.bin");
            entry.setRelativePath("moved.bin");
            const auto [ok, error] = download({entry});
            // Only a same-origin redirect is followed and its file written under the requested
            // name.
            QCOMPARE(ok, sameOrigin);
            QCOMPARE(QFile::exists(QDir(versionFolder()).filePath("moved.bin")), sameOrigin);
        }
        QVERIFY(other.requestedPaths().isEmpty());
    }

    void timeOutIsNamed_data()
    {
        QTest::addColumn<bool>("manifest");
        QTest::newRow("manifest") << true;
        QTest::newRow("file") << false;
    }
    void timeOutIsNamed()
    {
        QFETCH(bool, manifest);
        // A 300 ms limit, which the error reports as "0.3 s".
        ShortTimeout shortLimit(300);
        QString error;
        if (manifest) {
            publishManifest("general.json", {remoteFile("a.bin", "abc")});
            m_server->setMode("/files/v1/general.json", FileServer::Mode::Stall);
            error = runSync({m_server->baseUrl() + "/files/v1/general.json"}).error;
        } else {
            remoteFile("a.bin", pattern(100000, 1));
            m_server->setMode("/files/v1/a.bin", FileServer::Mode::Stall);
            error = download({entryFor("a.bin")}).second;
        }
        // A stall must read as a time-out, not as an HTTP status failure.
        QVERIFY2(error.contains("timed out: nothing arrived for 0.3 s"), qPrintable(error));
        QVERIFY2(!error.contains("Bad response"), qPrintable(error));
    }

    // The job alone: its kill() mid-file ends it, stopped, with no marker and
    // the app state as it was (the job reads and writes none of it).
    void jobKilledMidFileLeavesNothing()
    {
        // big.pak is listed at 8192 bytes; the FIFO in its place holds the check at a read.
        const QString url = publishManifest("general.json",
                                            {QJsonObject{{"relative_path", "big.pak"}, {"hash", "0"}, {"size", 8192}},
                                             remoteFile("a.bin", "abc")});
        // The FIFO takes big.pak's place in the version folder.
        Fifo big(QDir(versionFolder()).filePath("big.pak"));
        QVERIFY(big.made());
        QVAppState *app = QVAppState::instance();
        const qsizetype held = app->downloadedVersions.size();
        // The zone code given here comes back in the result state, as checked at the end.
        SyncFilesJob job({"Game", {url}, QStringLiteral("Z1"), currentFolderRule()});
        job.setAutoDelete(false);
        QSignalSpy finished(&job, &SyncFilesJob::finished);
        job.start();
        QVERIFY(big.waitForReader(10000));
        big.write(QByteArray(4096, 'x')); // the reader is in the middle of the file now
        QVERIFY(finished.isEmpty());
        job.kill();
        big.closeWriter();
        // The spy may already hold the signal when kill() returns. wait() waits only for a new
        // emission, so the count check covers that case.
        QVERIFY(finished.wait(5000) || finished.size() == 1);
        const auto result = finished.first().first().value<SyncFilesResult>();
        QVERIFY(result.stopped);
        QVERIFY(!result.state.isSynchronized());
        QVERIFY(result.state.filesToDownload().isEmpty());
        QCOMPARE(result.state.gameZoneCode(), QStringLiteral("Z1"));
        QVERIFY(!QFile::exists(QDir(versionFolder()).filePath(kSyncMarkerFileName)));
        // The downloadedVersions count is the same as before the job.
        QCOMPARE(app->downloadedVersions.size(), held);
    }

    // A manifest of tens of megabytes arrives while the UI thread is busy: the
    // fetch runs on a thread of its own, so the server gets every byte out
    // although this thread runs no event loop until it has.
    void manifestArrivesWhileTheUiThreadIsBusy()
    {
        const QJsonObject item = remoteFile("a.bin", "abc");
        // Far past what the socket buffers and a reply's read-ahead hold.
        const QByteArray manifest = "{\"files\":[" + QJsonDocument(item).toJson(QJsonDocument::Compact)
                                    + "],\"pad\":\"" + QByteArray(40 * 1024 * 1024, 'x') + "\"}";
        // Set on the server thread and read here after the semaphore, so the port is known before
        // the address is built.
        std::atomic<quint16> port{0};
        QSemaphore listening;
        QSemaphore sentAll;
        // The socket calls block, so the server runs on its own thread, independent of this
        // thread's event loop.
        std::unique_ptr<QThread> server(QThread::create([&] {
            QTcpServer tcp;
            // Port 0 is implied, so the system picks a free port, which serverPort() then reports.
            tcp.listen(QHostAddress::LocalHost);
            port = tcp.serverPort();
            listening.release();
            // Gives up if no connection comes within 30 s. The test then fails on the semaphore
            // below.
            if (!tcp.waitForNewConnection(30000))
                return;
            QTcpSocket *socket = tcp.nextPendingConnection();
            QByteArray request;
            // Reads until the blank line that ends the request headers. The body of a GET is not
            // awaited.
            while (!request.contains("\r\n\r\n") && socket->waitForReadyRead(30000))
                request += socket->readAll();
            // The whole 40 MiB response is queued at once. The loop below pushes it out as the
            // client reads.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(manifest.size())
                          + "\r\nConnection: close\r\n\r\n" + manifest);
            while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(30000)) {
            }
            // Released only when every byte has left. A client that stopped reading would let the
            // waits time out with bytes still queued.
            if (socket->bytesToWrite() == 0)
                sentAll.release();
            // Keeps the socket open until the client closes it, so the connection is not cut at
            // the client's end of reading.
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->waitForDisconnected(30000);
        }));
        server->start();
        QVERIFY(listening.tryAcquire(1, 10000));
        const QString url = QStringLiteral("http://127.0.0.1:%1/m.json").arg(port.load());

        QObject context;
        std::optional<SyncFilesResult> result;
        syncFiles("Game", {url}, &context, {}, [&](const SyncFilesResult &r) { result = r; });
        // No event loop here until the whole body has left the server.
        QVERIFY2(sentAll.tryAcquire(1, 20000), "the manifest was not received while the UI thread was busy");
        // The whole body left the server before this thread ran any event loop. Now the loop runs
        // so the result can be delivered.
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 15000);
        QVERIFY2(result->error.isEmpty(), qPrintable(result->error));
        QCOMPARE(result->state.filesCount(), 1);
        // Joins the server thread before the unique_ptr destroys it; destroying a QThread that is
        // still running ends the process.
        server->wait();
    }

    // The manifest fetch stalls, and a stop must end the run well before any network time-out.
    void stopDuringManifestFetch()
    {
        const QString url = publishManifest("general.json", {remoteFile("a.bin", "abc")});
        m_server->setMode("/files/v1/general.json", FileServer::Mode::Stall);
        QSignalSpy stalled(m_server, &FileServer::stalled);
        QObject context;
        std::optional<SyncFilesResult> result;
        syncFiles("Game", {url}, &context, {}, [&](const SyncFilesResult &r) { result = r; });
        // The request for the manifest has reached the server and is now held.
        QVERIFY(stalled.wait(5000));
        stopSyncRuns();
        // Well before the 10 s network limit.
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 3000);
        // A stop is reported as stopped with no error text.
        QVERIFY(result->stopped);
        QVERIFY(result->error.isEmpty());
        // A run stopped during the manifest fetch has made no version folder.
        QVERIFY(!QDir(versionFolder()).exists());
    }
};

// A QCoreApplication without a GUI, enough for the event loops that qWaitFor and the signal spies
// run.
QTEST_GUILESS_MAIN(TestGameFiles)
#include "test_game_files.moc"
