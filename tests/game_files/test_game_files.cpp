// Game files against a real file server on 127.0.0.1: folders, the CRC-32
// check, synchronisation with the sync marker, and the download service.
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/actions/game_folders.h"
#include "launcher/custom_code/actions/relative_path_check.h"
#include "launcher/custom_code/actions/sync_files.h"
#include "launcher/custom_code/actions/sync_marker.h"
#include "launcher/custom_code/download_service/downloading_files_service.h"
#include "launcher/custom_code/platform/folder_opener.h"
#include "tests/support/file_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::FileServer;

namespace {

QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = 2654435761u * quint32(seed + 1);
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesBelow(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

class RecordingOpener : public FolderOpener
{
public:
    QStringList opened;
    bool openFolder(const QString &path, QString *) override
    {
        opened << path;
        return true;
    }
};

} // namespace

class TestGameFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir *m_root = nullptr;     // the downloads root
    QTemporaryDir *m_remote = nullptr;   // what the server serves
    QTemporaryDir *m_appData = nullptr;  // LOCALAPPDATA
    FileServer *m_server = nullptr;
    QHash<QString, QByteArray> m_content;

    QString versionFolder(const QString &systemName = QStringLiteral("Game")) const
    {
        return QDir(m_root->path()).filePath(systemName);
    }

    // Puts a file on the server and returns its manifest item.
    QJsonObject remoteFile(const QString &rel, const QByteArray &bytes)
    {
        const QString onDisk = QString(rel).replace(QLatin1Char('\\'), QLatin1Char('/'));
        writeFile(QDir(m_remote->path()).filePath(QStringLiteral("v1/") + onDisk), bytes);
        m_content.insert(onDisk, bytes);
        return QJsonObject{{"relative_path", rel},
                           {"hash", crc32Text(getCRC32(bytes))},
                           {"size", double(bytes.size())}};
    }

    QString publishManifest(const QString &name, const QJsonArray &items)
    {
        m_server->setBody(QStringLiteral("/files/v1/") + name,
                          QJsonDocument(QJsonObject{{"files", items}}).toJson(QJsonDocument::Compact));
        return m_server->baseUrl() + QStringLiteral("/files/v1/") + name;
    }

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

    FileManifestStruct entryFor(const QString &rel)
    {
        FileManifestStruct e;
        e.setRelativePath(rel);
        e.setHash(crc32Text(getCRC32(m_content.value(rel))));
        e.setSize(m_content.value(rel).size());
        e.setBaseUrl(m_server->baseUrl() + QStringLiteral("/files/v1/"));
        return e;
    }

private Q_SLOTS:
    void init()
    {
        m_root = new QTemporaryDir;
        m_remote = new QTemporaryDir;
        m_appData = new QTemporaryDir;
        m_content.clear();
        qputenv("LOCALAPPDATA", m_appData->path().toUtf8());
        QVAppState::instance()->reset();
        QVAppState::instance()->setDownloadsPath(m_root->path());
        m_server = new FileServer;
        QVERIFY(m_server->start());
        m_server->serveFolder(QStringLiteral("/files"), m_remote->path());
    }

    void cleanup()
    {
        delete m_server;
        delete m_root;
        delete m_remote;
        delete m_appData;
    }

    void crc32_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("check value") << QByteArray("123456789") << "cbf43926";
        QTest::newRow("abc") << QByteArray("abc") << "352441c2";
        QTest::newRow("empty") << QByteArray() << "0";
    }
    void crc32()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(crc32Text(getCRC32(bytes)), text);
        // Chunked the same as whole, and the file form the same as the bytes'.
        const qsizetype half = bytes.size() / 2;
        QCOMPARE(crc32Update(crc32Update(0, bytes.left(half)), bytes.mid(half)), getCRC32(bytes));
        const QString path = QDir(m_root->path()).filePath("f.bin");
        writeFile(path, bytes);
        QCOMPARE(crc32Text(computeFileCrc32(path).crc), text);
    }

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

    void pathEscapes_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("checked");  // "" = refused
        QTest::newRow("plain") << "data/pak0.bin" << "data/pak0.bin";
        QTest::newRow("backslashes") << "Windows_Server\\Run.bat" << "Windows_Server/Run.bat";
        QTest::newRow("dot levels") << "a/./b//c" << "a/b/c";
        QTest::newRow("cancelled climb") << "a/../b" << "b";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("leading slash") << "/etc/passwd" << "";
        QTest::newRow("leading backslash") << "\\Windows\\x" << "";
        QTest::newRow("UNC") << "\\\\server\\share\\x" << "";
        QTest::newRow("drive letter") << "C:\\Windows\\x.dll" << "";
        QTest::newRow("drive relative") << "C:x.dll" << "";
        QTest::newRow("stream colon") << "a/b.txt:evil" << "";
        QTest::newRow("climbs out") << "../x" << "";
        QTest::newRow("climbs out later") << "a/../../x" << "";
        QTest::newRow("climbs with backslash") << "a\\..\\..\\x" << "";
        QTest::newRow("NUL") << QString("a") + QChar(0) + "b" << "";
        QTest::newRow("reserved name") << "data/CON" << "";
        QTest::newRow("reserved with extension") << "data/nul.txt" << "";
        QTest::newRow("reserved lower com") << "com1.log" << "";
        QTest::newRow("not reserved") << "data/console.txt" << "data/console.txt";
        QTest::newRow("trailing dots") << ".../x" << "";
        QTest::newRow("only dots") << "./." << "";
        QTest::newRow("temp suffix") << "a.bin.holvane_part" << "";
    }
    void pathEscapes()
    {
        QFETCH(QString, raw);
        QFETCH(QString, checked);
        const auto result = checkRelativePath(raw);
        QCOMPARE(result.value_or(QString()), checked);
    }

    void downloadUrl()
    {
        QCOMPARE(extractBaseUrl("http://h:8080/games/1.2/general.json"), QString("http://h:8080/games/1.2/"));
        QCOMPARE(extractBaseUrl("http://h/general.json"), QString("http://h/"));
        // Each level is encoded, so "?", "#", "%" and "@" stay in the path on the same host.
        const QUrl url = fileDownloadUrl("http://h:8080/games/1.2/", "a b/x?y#z%@evil.com");
        QCOMPARE(url.host(), QString("h"));
        QCOMPARE(url.port(), 8080);
        QCOMPARE(url.path(), QString("/games/1.2/a b/x?y#z%@evil.com"));
        QVERIFY(!url.hasQuery());
        QVERIFY(!url.hasFragment());
    }

    void folderRules()
    {
        auto *app = QVAppState::instance();
        app->setDownloadsPath(QString());
        QCOMPARE(getDownloadsPath(), QDir::home().filePath("HolvaneGames"));
        app->setDownloadsPath(m_root->path());
        const QString root = m_root->path();
        QCOMPARE(getGamesFilePath("S", "install.bat"), root + "/S/install.bat");
        DeviceStruct a, b;
        a.setGameZoneCode("Z1");
        app->devices = {a};
        app->setDevice(a);
        QCOMPARE(getGamesFilePath("S", "Windows_Server\\Run.bat"), root + "/S/Windows_Server/Run.bat");
        app->devices = {a, b};
        QVERIFY(isUsingGameZonePath());
        QCOMPARE(getGamesFilePath("S", "install.bat"), root + "/S/Z1/install.bat");
        app->setDevice(b);  // empty zone code: the unsplit folder
        QCOMPARE(getGamesFilePath("S", "install.bat"), root + "/S/install.bat");
        // Names from the backend must be one plain level.
        QCOMPARE(getGamesFilePath("..", "install.bat"), QString());
        QCOMPARE(getGamesFilePath("a/b", "install.bat"), QString());
        QString error;
        VersionFolderRule rule{root, true, "../../x"};
        QVERIFY(!rule.versionFolder("S", &error));
        QVERIFY(error.contains("zone code"));
    }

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

        QStringList untracked = getUntrackedDirectories();
        untracked.sort();
        QCOMPARE(untracked, (QStringList{"Link", "Old", "tracked"}));

        RecordingOpener opener;
        FolderOpener::setInstanceForTesting(&opener);
        openUntrackedDirectory("Old");
        openUntrackedDirectory("../..");
        FolderOpener::setInstanceForTesting(nullptr);
        QCOMPARE(opener.opened, QStringList{root.filePath("Old")});

        auto remove = [](const QString &name) {
            std::optional<bool> ok;
            QObject ctx;
            deleteDirectory(name, &ctx, [&](bool r, const QString &) { ok = r; });
            QTest::qWaitFor([&] { return ok.has_value(); }, 5000);
            return ok.value_or(false);
        };
        QVERIFY(remove("Old"));
        QVERIFY(!root.exists("Old"));
        // A link goes as a link; what it points to stays.
        QVERIFY(remove("Link"));
        QVERIFY(!QFileInfo(root.filePath("Link")).isSymLink());
        QVERIFY(QFile::exists(QDir(outside.path()).filePath("keep.bin")));
        QVERIFY(!remove(".."));
        QVERIFY(!remove("Tracked/../../x"));
        QVERIFY(root.exists("Tracked"));
        QVERIFY(remove("Gone"));  // nothing there: nothing deleted
        app->setDownloadsPath("/");
        QVERIFY(!remove("tmp"));
        QVERIFY(QFileInfo("/tmp").isDir());
    }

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
        QCOMPARE(r.state.totalCapacity(), 8100);
        QCOMPARE(r.state.manifestsCRC32().size(), 1);
        QCOMPARE(r.state.filesToDownload().size(), 2);
        QCOMPARE(r.state.filesToDownload()[0].relativePath(), QString("sub/b.bin"));
        QCOMPARE(r.state.filesToDownload()[1].relativePath(), QString("c.bin"));
        QCOMPARE(progress.last(), 1.0);
        QVERIFY(!QFile::exists(QDir(folder).filePath(kSyncMarkerFileName)));
        QVERIFY(QVAppState::instance()->downloadedVersions.isEmpty());
        QVERIFY(!QVAppState::instance()->isSyncInProgress);

        // Fetch what is missing, then the check passes and leaves a marker.
        auto *service = new DownloadingFilesService(this);
        service->reinitialize(r.state.filesToDownload(), "Game", r.state.lastCheckTime());
        QSignalSpy done(service, &DownloadingFilesService::finished);
        service->downloadFiles();
        QVERIFY(done.wait(10000));
        QVERIFY2(done.first().at(0).toBool(), qPrintable(service->lastError()));
        QCOMPARE(readFile(QDir(folder).filePath("sub/b.bin")), pattern(5000, 2));
        delete service;

        r = runSync({url});
        QVERIFY(r.state.isSynchronized());
        QVERIFY(!r.markerHit);
        const QByteArray marker = readFile(QDir(folder).filePath(kSyncMarkerFileName));
        QVERIFY(marker.startsWith("{\"format_version\":1,\"system_name\":\"Game\",\"game_zone_code\":\"\","
                                  "\"manifests_crc32\":["));
        QVERIFY(marker.contains("\"files_count\":3,\"total_capacity\":8100,\"last_check_time\":\""));
        QVERIFY(marker.endsWith("Z\"}"));
        QCOMPARE(QVAppState::instance()->downloadedVersions.size(), 1);

        // A hit reads no file: a changed file of the same size still passes.
        writeFile(QDir(folder).filePath("a.bin"), pattern(3000, 7));
        progress.clear();
        r = runSync({url}, &progress);
        QVERIFY(r.markerHit);
        QVERIFY(r.state.isSynchronized());
        QCOMPARE(progress, QList<double>{1.0});
        QCOMPARE(readFile(QDir(folder).filePath(kSyncMarkerFileName)), marker);
        QCOMPARE(QVAppState::instance()->downloadedVersions.size(), 1);

        // The short-cut looks at the listed files: one gone means a full scan,
        // even though the marker and the config file would make up the count.
        QVAppState::instance()->gameServer.setServerIp("10.0.0.5");
        QFile::remove(QDir(folder).filePath("c.bin"));
        r = runSync({url});
        QVERIFY(!r.markerHit);
        QVERIFY(!r.state.isSynchronized());
        QCOMPARE(r.state.filesToDownload().size(), 2);  // a.bin (changed) and c.bin
        QVERIFY(!QFile::exists(QDir(folder).filePath(kSyncMarkerFileName)));
        QVERIFY(QVAppState::instance()->downloadedVersions.isEmpty());
    }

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
        const QByteArray manifest = QJsonDocument(QJsonObject{{"files", QJsonArray{QJsonObject{
            {"relative_path", "a.bin"}, {"hash", crc32Text(getCRC32(body))}, {"size", 1}}}}}).toJson(QJsonDocument::Compact);
        marker.replace("CRC", QByteArray::number(getCRC32(manifest)));
        writeFile(QDir(versionFolder()).filePath(kSyncMarkerFileName), marker);
        const SyncFilesResult r = runSync({url});
        QVERIFY(!r.markerHit);
        QVERIFY(!r.state.isSynchronized());
        QCOMPARE(r.state.filesToDownload().size(), 1);
    }

    void markerTextCrcItems()
    {
        QJsonObject o{{"format_version", 1}, {"manifests_crc32", QJsonArray{7, "12", "x", 1.5}}};
        const auto m = SyncMarker::tryParse(o);
        QVERIFY(m);
        QCOMPARE(m->manifestsCrc32, (QList<qint64>{7, 12, -1, -1}));
        QCOMPARE(m->lastCheckTime, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    }

    void manifestFailuresFailTheRun_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("zoneBody");
        QTest::addColumn<QString>("error");
        QTest::newRow("404") << 404 << QByteArray() << "Bad response: 404";
        QTest::newRow("no files list") << 200 << QByteArray(R"({"items":[]})") << "\"files\" is not a List";
        QTest::newRow("item without hash") << 200 << QByteArray(R"({"files":[{"relative_path":"z","size":1}]})") << "item 0";
        QTest::newRow("escaping path") << 200 << QByteArray(R"({"files":[{"relative_path":"../../x","hash":"0","size":0}]})") << "climbs out";
    }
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
        QVERIFY(!QVAppState::instance()->isSyncInProgress);
        QVERIFY(!QFile::exists("/x"));
    }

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
        const SyncFilesResult r = runSync({url}, nullptr, "../Escape");
        QVERIFY(r.error.contains("system name"));
        QVERIFY(!QDir(m_root->path() + "/../Escape").exists());
    }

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
        QJsonArray items;
        for (int i = 0; i < 40; ++i)
            items.append(remoteFile(QString("f%1.bin").arg(i), pattern(64 * 1024, i)));
        const QString url = publishManifest("general.json", items);
        for (int i = 0; i < 40; ++i)
            writeFile(QDir(versionFolder()).filePath(QString("f%1.bin").arg(i)), pattern(64 * 1024, i));
        QObject context;
        std::optional<SyncFilesResult> first;
        syncFiles("Game", {url}, &context, {}, [&](const SyncFilesResult &r) { first = r; });
        // The operator stops it, and a newer run sets the shared flag again.
        QVAppState::instance()->isSyncInProgress = false;
        const SyncFilesResult second = runSync({url});
        QTRY_VERIFY(first.has_value());
        QVERIFY(first->stopped);
        QVERIFY(!first->state.isSynchronized());
        QVERIFY(first->state.filesToDownload().isEmpty());
        QVERIFY(second.state.isSynchronized());
        QVERIFY(QFile::exists(QDir(versionFolder()).filePath(kSyncMarkerFileName)));
        QCOMPARE(QVAppState::instance()->downloadedVersions.size(), 1);

        // A stop that nobody follows up: not synchronised, no marker, nothing held.
        std::optional<SyncFilesResult> third;
        syncFiles("Game", {url}, &context, {}, [&](const SyncFilesResult &r) { third = r; });
        QVAppState::instance()->isSyncInProgress = false;
        QTRY_VERIFY(third.has_value());
        QVERIFY(third->stopped);
        QVERIFY(!QFile::exists(QDir(versionFolder()).filePath(kSyncMarkerFileName)));
        QVERIFY(QVAppState::instance()->downloadedVersions.isEmpty());
    }

    void downloadFailures_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("error");
        QTest::newRow("404 in the middle") << int(FileServer::Mode::NotFound) << "";
        QTest::newRow("truncated body") << int(FileServer::Mode::Truncate) << "";
        QTest::newRow("wrong CRC") << int(FileServer::Mode::Corrupt) << "arrived damaged";
    }
    void downloadFailures()
    {
        QFETCH(int, mode);
        QFETCH(QString, error);
        for (int i = 0; i < 3; ++i)
            remoteFile(QString("d/f%1.bin").arg(i), pattern(20000, i));
        // An older file under the second name stays until a verified one replaces it.
        writeFile(QDir(versionFolder()).filePath("d/f1.bin"), "old");
        m_server->setMode("/files/v1/d/f1.bin", FileServer::Mode(mode));
        DownloadingFilesService service;
        std::optional<bool> completed;
        service.setOnComplete([&](bool ok) { completed = ok; });
        service.reinitialize({entryFor("d/f0.bin"), entryFor("d/f1.bin"), entryFor("d/f2.bin")}, "Game", {});
        QSignalSpy done(&service, &DownloadingFilesService::finished);
        service.downloadFiles();
        QVERIFY(done.wait(15000));
        QCOMPARE(completed, std::optional<bool>(false));
        QVERIFY(service.state() == DownloadingFilesServiceState::paused);
        QVERIFY2(service.lastError().contains(error), qPrintable(service.lastError()));
        QCOMPARE(service.checkedFilesCount(), 1);
        QVERIFY(service.filesToDownload()[0].isDownloaded());
        QCOMPARE(filesBelow(versionFolder()), (QStringList{"d/f0.bin", "d/f1.bin"}));
        QCOMPARE(readFile(QDir(versionFolder()).filePath("d/f1.bin")), QByteArray("old"));
        QCOMPARE(m_server->requestCount("/files/v1/d/f2.bin"), 0);
    }

    void intactFilesAreNotFetched()
    {
        remoteFile("a.bin", pattern(1000, 1));
        remoteFile("b.bin", pattern(1000, 2));
        writeFile(QDir(versionFolder()).filePath("a.bin"), pattern(1000, 1));
        writeFile(QDir(versionFolder()).filePath("b.bin"), pattern(1000, 2));
        writeFile(QDir(versionFolder()).filePath("x.bin.1-1.holvane_part"), "stale");
        DownloadingFilesService service;
        int calls = 0;
        service.setOnComplete([&](bool ok) { calls += ok ? 1 : 100; });
        service.reinitialize({entryFor("a.bin"), entryFor("b.bin")}, "Game", {});
        QSignalSpy done(&service, &DownloadingFilesService::finished);
        service.downloadFiles();
        QVERIFY(done.wait(10000));
        QCOMPARE(calls, 1);
        QVERIFY(m_server->requestedPaths().isEmpty());
        QVERIFY(service.state() == DownloadingFilesServiceState::initial);
        QCOMPARE(filesBelow(versionFolder()), (QStringList{"a.bin", "b.bin"}));  // the stale temp file is gone
    }

    void pauseAndResume()
    {
        for (int i = 0; i < 5; ++i)
            remoteFile(QString("f%1.bin").arg(i), pattern(200000, i));
        m_server->setMode("/files/v1/f2.bin", FileServer::Mode::Stall);
        QSignalSpy stalled(m_server, &FileServer::stalled);
        DownloadingFilesService service;
        std::optional<bool> completed;
        service.setOnComplete([&](bool ok) { completed = ok; });
        QList<FileManifestStruct> list;
        for (int i = 0; i < 5; ++i)
            list << entryFor(QString("f%1.bin").arg(i));
        service.reinitialize(list, "Game", {});
        service.downloadFiles();
        QVERIFY(stalled.wait(10000));
        QTRY_VERIFY(filesBelow(versionFolder()).size() == 3);  // two done and the third's temporary file
        QCOMPARE(service.relativeFilePath(), QString("f2.bin"));

        QSignalSpy done(&service, &DownloadingFilesService::finished);
        service.cancel();
        QVERIFY(service.state() == DownloadingFilesServiceState::paused);
        QCOMPARE(filesBelow(versionFolder()), (QStringList{"f0.bin", "f1.bin"}));
        QVERIFY(done.wait(5000));
        QVERIFY(!completed.has_value());
        QVERIFY(service.state() == DownloadingFilesServiceState::paused);
        QCOMPARE(service.checkedFilesCount(), 2);
        QVERIFY(!service.shouldAutoResume());

        m_server->setMode("/files/v1/f2.bin", FileServer::Mode::Normal);
        done.clear();
        service.downloadFiles();
        QVERIFY(done.wait(10000));
        QCOMPARE(completed, std::optional<bool>(true));
        QCOMPARE(m_server->requestCount("/files/v1/f0.bin"), 1);  // verified again, not fetched
        QCOMPARE(service.checkedFilesCount(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(readFile(QDir(versionFolder()).filePath(QString("f%1.bin").arg(i))), pattern(200000, i));
    }

    void reinitializeWhileTransferring()
    {
        remoteFile("big.bin", pattern(300000, 1));
        remoteFile("other.bin", pattern(1000, 2));
        m_server->setMode("/files/v1/big.bin", FileServer::Mode::Stall);
        QSignalSpy stalled(m_server, &FileServer::stalled);
        DownloadingFilesService service;
        service.reinitialize({entryFor("big.bin")}, "Game", {});
        service.downloadFiles();
        QVERIFY(stalled.wait(10000));
        QVERIFY(service.needsReinitialization("Other", {}));
        QVERIFY(!service.needsReinitialization("Game", {}));
        service.reinitialize({entryFor("other.bin")}, "Other", {});
        QVERIFY(service.state() == DownloadingFilesServiceState::initial);
        QVERIFY(filesBelow(versionFolder()).isEmpty());
        QSignalSpy done(&service, &DownloadingFilesService::finished);
        service.downloadFiles();
        QVERIFY(done.wait(10000));
        QVERIFY(done.first().at(0).toBool());
        QCOMPARE(filesBelow(versionFolder("Other")), QStringList{"other.bin"});
    }

    void killedDownloadLeavesNoPartialFile()
    {
        const QByteArray body = pattern(400000, 5);
        remoteFile("game.pak", body);
        m_server->setMode("/files/v1/game.pak", FileServer::Mode::Stall);
        QSignalSpy stalled(m_server, &FileServer::stalled);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QV_DOWNLOAD_CHILD, {m_root->path(), "Game", m_server->baseUrl() + "/files/v1/", "game.pak",
                                        QString::number(body.size()), crc32Text(getCRC32(body))});
        QVERIFY(child.waitForStarted());
        QVERIFY(stalled.wait(15000));
        QTRY_VERIFY_WITH_TIMEOUT(filesBelow(versionFolder()).size() == 1
                                     && QFileInfo(QDir(versionFolder()).filePath(filesBelow(versionFolder())[0])).size()
                                            == body.size() / 2,
                                 10000);
        child.kill();  // SIGKILL
        QVERIFY(child.waitForFinished());
        QVERIFY(!QFile::exists(QDir(versionFolder()).filePath("game.pak")));
        QVERIFY(filesBelow(versionFolder())[0].endsWith(kDownloadTempSuffix));

        // The next run clears the leftover and fetches the file whole.
        m_server->setMode("/files/v1/game.pak", FileServer::Mode::Normal);
        DownloadingFilesService service;
        service.reinitialize({entryFor("game.pak")}, "Game", {});
        QSignalSpy done(&service, &DownloadingFilesService::finished);
        service.downloadFiles();
        QVERIFY(done.wait(10000));
        QCOMPARE(filesBelow(versionFolder()), QStringList{"game.pak"});
        QCOMPARE(readFile(QDir(versionFolder()).filePath("game.pak")), body);
    }
};

QTEST_GUILESS_MAIN(TestGameFiles)
#include "test_game_files.moc"
