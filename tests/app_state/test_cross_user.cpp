#include "launcher/app/start_up.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/desktop/auto_updater.h"
#include "launcher/custom_code/device_agent_server/device_agent_settings.h"
#include "launcher/custom_code/platform/secret_protection.h"
#include "launcher/venue_settings.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/widgets/snack_bar.h"
#include "launcher/custom_code/desktop/single_instance.h"
#include "launcher/quorvin/preferences_store.h"
#include "qv_commons/file_ownership.h"
#include "tests/app_state/own_locations.h"
#include "tests/support/another_user.h"
#include "tests/support/console_capture.h"
#include "tests/support/day_log_folder.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

using namespace apptest;
using testsupport::AnotherUser;
using testsupport::holdUntilKilled;

namespace {

struct AbstractAddress
{
    sockaddr_un address{};
    socklen_t length = 0;
    const sockaddr *get() const { return reinterpret_cast<const sockaddr *>(&address); }
};

AbstractAddress abstractAddress(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    AbstractAddress a;
    a.address.sun_family = AF_UNIX;
    std::memcpy(a.address.sun_path + 1, bytes.constData(), size_t(bytes.size()));
    a.length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(bytes.size()));
    return a;
}

// What the other user does with the guard's name.
enum class NameUse { Listens, Binds, FillsBacklog };

// In the other user's child: takes the name and holds it.
int holdName(const AbstractAddress &name, NameUse use, int ready)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::bind(fd, name.get(), name.length) != 0)
        return 4;
    if (use == NameUse::Binds)
        holdUntilKilled(ready);
    // A backlog of 0 takes one connection before it is full.
    if (::listen(fd, use == NameUse::FillsBacklog ? 0 : 64) != 0)
        return 4;
    if (use == NameUse::FillsBacklog) {
        for (int i = 0;; ++i) {
            const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (peer < 0 || i == 64)
                return 6;
            if (::connect(peer, name.get(), name.length) != 0)
                break;
        }
        if (errno != EAGAIN)
            return 7;
    }
    holdUntilKilled(ready);
}

// The other user's child must reach the folders of the test in it.
bool letOthersThrough(const QString &folder)
{
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                             | QFile::ExeOther);
}

// True when `path` itself (not what a link points to) is a socket of this user.
bool isSocketOfThisUser(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode)
        && info.st_uid == ::geteuid();
}

} // namespace

Q_DECLARE_METATYPE(NameUse)

// What the launcher does with what another local user put in its folders or
// holds of its names. These need root, to play that user: without it the
// program says why and ends with the code CTest reports as skipped.
class TestCrossUser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { testsupport::startCapturingConsole(); }
    void cleanup() { testsupport::stopCapturingConsole(); }

    // Another user renamed a folder of the launcher away inside an open
    // vendor folder and put her own in its place: hers is neither tightened
    // nor read (moved aside whole, the day log says so), the launcher keeps
    // its files in a new folder of its own, and what she moved is untouched.
    void foldersOfAnotherUserAreNeitherTightenedNorRead()
    {
        const mode_t oldMask = ::umask(0);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        QTemporaryDir home;
        QVERIFY(letOthersThrough(home.path()));
        const OwnLocations locations(home.path(), QStringLiteral("Holvane"));
        QList<QByteArray> paths;
        for (const QString &folder : locations.folders()) {
            QVERIFY(writeFile(QDir(folder).filePath("ours.txt"), "mine"));
            QCOMPARE(modeOf(QFileInfo(folder).absolutePath()), 0777);
            paths << QFile::encodeName(folder);
        }
        const QByteArray store = R"({"qv_gameZoneCode": {"type": "string", "value": "HERS"}})";
        AnotherUser stranger;
        if (!stranger.cannotSwitch().isEmpty())
            QSKIP(qPrintable(stranger.cannotSwitch()));
        QVERIFY(stranger.run([&](int) {
            for (const QByteArray &path : std::as_const(paths)) {
                const QByteArray moved = path + ".moved";
                const QByteArray file = path + "/shared_preferences.json";
                if (::rename(path.constData(), moved.constData()) != 0 || ::mkdir(path.constData(), 0777) != 0)
                    return 8;
                const int fd = ::open(file.constData(), O_CREAT | O_EXCL | O_WRONLY, 0666);
                if (fd < 0 || ::write(fd, store.constData(), size_t(store.size())) != store.size() || ::close(fd) != 0)
                    return 9;
            }
            return 0;
        }));
        QCOMPARE(stranger.exitCode(), 0);

        const QStringList notices = tightenOwnFolders();
        for (const QString &folder : locations.folders()) {
            struct stat info = {};
            QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
            QCOMPARE(info.st_uid, ::geteuid());
            QCOMPARE(modeOf(folder), 0700);
            QVERIFY(!QFileInfo::exists(QDir(folder).filePath("shared_preferences.json")));
            const QStringList said = notices.filter(folder);
            QVERIFY2(said.size() == 1 && said.first().contains("another user"), qPrintable(notices.join('\n')));
            // Hers, moved aside whole and as open as she left it.
            const QString name = QFileInfo(folder).fileName();
            const QStringList aside = QDir(QFileInfo(folder).absolutePath())
                                          .entryList({name + ".*"}, QDir::Dirs | QDir::Hidden)
                                          .filter(QRegularExpression("^(?!.*\\.moved$)"));
            QCOMPARE(aside.size(), 1);
            const QString hers = QDir(QFileInfo(folder).absolutePath()).filePath(aside.first());
            QVERIFY(!restrictToOwner(hers));
            QCOMPARE(modeOf(hers), 0777);
            QCOMPARE(readFile(QDir(hers).filePath("shared_preferences.json")), store);
            QCOMPARE(readFile(folder + ".moved/ours.txt"), QByteArray("mine"));
            QCOMPARE(modeOf(QFileInfo(folder).absolutePath()), 0700);
        }
        QVERIFY(!PreferencesStore(PreferencesStore::defaultFilePath()).contains("qv_gameZoneCode"));
    }

    // A folder of hers that start-up could not move aside: her store is not
    // read as ours, and ours is not written into it.
    void storeInAnotherUsersFolderIsNeitherReadNorWritten()
    {
        const AnotherUser her;
        if (!her.cannotSwitch().isEmpty())
            QSKIP(qPrintable(her.cannotSwitch()));
        QTemporaryDir home;
        const QString folder = QDir(home.path()).filePath("Launcher");
        QVERIFY(QDir().mkdir(folder));
        const QString file = QDir(folder).filePath("shared_preferences.json");
        const QByteArray store = R"({"qv_gameZoneCode": {"type": "string", "value": "HERS"}})";
        QVERIFY(writeFile(file, store));
        for (const QString &path : {folder, file})
            QCOMPARE(::chown(QFile::encodeName(path).constData(), her.uid(), her.gid()), 0);
        PreferencesStore hers(file);
        QVERIFY(!hers.contains("qv_gameZoneCode"));
        QVERIFY(!hers.setString("qv_pinCode", "1234"));
        QCOMPARE(readFile(file), store);
        // The same file is ours again once the folder and file are.
        for (const QString &path : {folder, file})
            QCOMPARE(::chown(QFile::encodeName(path).constData(), ::geteuid(), ::getegid()), 0);
        QCOMPARE(PreferencesStore(file).getString("qv_gameZoneCode"), std::optional<QString>("HERS"));
    }

    // Another user's file among the config folder's, left open by an older
    // install: her venue addresses, her headset token and game, her update
    // key, her secret key. Each reader moves hers aside unread (it is hers
    // still, as she left it), uses empty values, and writes a fresh file of
    // this user's where it writes one; start-up names each for the window.
    void configFilesOfAnotherUserAreMovedAside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("hers");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("venue.json") << "venue.json" << QByteArray(R"({"telegramBotRu": "HERS"})") << true;
        QTest::newRow("device_agent.json")
            << "device_agent.json" << QByteArray(R"({"token": "HERS", "packageName": "her.game", "port": 4242})")
            << true;
        QTest::newRow("updater.json") << "updater.json" << QByteArray(R"({"publicKey": "HERS"})") << false;
        QTest::newRow("secret.key") << "secret.key" << QByteArray(32, 'H') << true;
    }
    void configFilesOfAnotherUserAreMovedAside()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, hers);
        QFETCH(bool, rewritten);
        const AnotherUser her;
        if (!her.cannotSwitch().isEmpty())
            QSKIP(qPrintable(her.cannotSwitch()));
        QTemporaryDir home;
        const OwnLocations locations(home.path(), QStringLiteral("Holvane"));
        const QString folder = locations.folders().at(1);
        const QString file = QDir(folder).filePath(name);
        QVERIFY(writeFile(file, hers));
        QCOMPARE(::chown(QFile::encodeName(file).constData(), her.uid(), her.gid()), 0);
        takeMovedAside();

        if (name == QLatin1String("venue.json")) {
            VenueSettings::reload();
            QCOMPARE(VenueSettings::value(VenueSettings::kTelegramBotRu), QString());
        } else if (name == QLatin1String("device_agent.json")) {
            const DeviceAgentSettings settings = DeviceAgentSettings::load();
            QVERIFY(settings.token.isEmpty() && settings.packageName.isEmpty());
            QCOMPARE(settings.port, DeviceAgentSettings::kDefaultPort);
        } else if (name == QLatin1String("updater.json")) {
            QCOMPARE(UpdaterSettings::load().publicKey, QString());
        } else {
            QVERIFY(secret_protection::protect(QStringLiteral("1234")).has_value());
        }
        const QList<MovedAside> told = takeMovedAside();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().path, file);
        QCOMPARE(told.first().tag, QStringLiteral("another-user"));
        QCOMPARE(readFile(told.first().aside), hers);
        QCOMPARE(QFileInfo(told.first().aside).ownerId(), her.uid());
        QCOMPARE(QFileInfo::exists(file), rewritten);
        if (rewritten) {
            QCOMPARE(QFileInfo(file).ownerId(), ::geteuid());
            QCOMPARE(modeOf(file), 0600);
            QVERIFY(readFile(file) != hers);
        }
    }

    // Start-up moves the config folder's files of another user aside before
    // anything reads them: the day log and the window name each.
    void startNamesConfigFilesOfAnotherUser()
    {
        const AnotherUser her;
        if (!her.cannotSwitch().isEmpty())
            QSKIP(qPrintable(her.cannotSwitch()));
        QTemporaryDir home;
        const OwnLocations locations(home.path(), QStringLiteral("Holvane"));
        const QStringList files{VenueSettings::filePath(), DeviceAgentSettings::filePath(), UpdaterSettings::filePath(),
                                secret_protection::keyFile()};
        for (const QString &file : files) {
            QVERIFY(writeFile(file, R"({"token": "HERS"})"));
            QCOMPARE(::chown(QFile::encodeName(file).constData(), her.uid(), her.gid()), 0);
        }
        takeMovedAside();
        const QStringList notices = claimOwnConfigFiles();
        QCOMPARE(notices.size(), files.size());
        const QString shown = movedAsideNotice(takeMovedAside());
        for (const QString &file : files) {
            QVERIFY(!QFileInfo::exists(file));
            QVERIFY2(notices.filter(file).size() == 1 && notices.filter(file).first().contains("another user"),
                     qPrintable(notices.join('\n')));
            QVERIFY2(shown.contains(file) && shown.contains(QFileInfo(file).fileName() + ".another-user-"),
                     qPrintable(shown));
        }
    }

    // The guard against a second launcher writes nothing to disk: a full disk
    // (a file-size limit of 0 here) or no folder to put a socket in (no
    // runtime folder, one that is missing, and no temporary folder either)


    // What another user put at the store's path in a folder of ours (a file,
    // a link to a file of ours, a folder) is never read as our settings: it
    // is moved aside whole, as hers, and the store written in its place is
    // what the next start reads.
    void storeOfAnotherUserInOurFolderIsMovedAside_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("her file") << "file";
        QTest::newRow("her link to a file of ours") << "link";
        QTest::newRow("her folder") << "folder";
    }
    void storeOfAnotherUserInOurFolderIsMovedAside()
    {
        QFETCH(QString, planted);
        const AnotherUser her;
        if (!her.cannotSwitch().isEmpty())
            QSKIP(qPrintable(her.cannotSwitch()));
        QTemporaryDir home;
        const QString folder = QDir(home.path()).filePath("Launcher");
        QVERIFY(QDir().mkdir(folder));
        const QString file = QDir(folder).filePath("shared_preferences.json");
        const QByteArray hers = R"({"qv_gameZoneCode": {"type": "string", "value": "HERS"}})";
        const QString target = home.filePath("ours.json");
        QVERIFY(writeFile(target, hers));
        if (planted == QLatin1String("file"))
            QVERIFY(writeFile(file, hers));
        else if (planted == QLatin1String("link"))
            QVERIFY(QFile::link(target, file));
        else
            QVERIFY(writeFile(QDir(file).filePath("inside"), hers));
        QCOMPARE(::lchown(QFile::encodeName(file).constData(), her.uid(), her.gid()), 0);
        takeMovedAside();

        PreferencesStore store(file);
        QVERIFY(!store.contains("qv_gameZoneCode"));
        QVERIFY2(store.notice().contains("belongs to another user") && store.notice().contains("moved aside"),
                 qPrintable(store.notice()));
        const QStringList aside = QDir(folder).entryList({"shared_preferences.json.another-user-*"},
                                                         QDir::AllEntries | QDir::System | QDir::Hidden);
        QCOMPARE(aside.size(), 1);
        const QString moved = QDir(folder).filePath(aside.first());
        struct stat info = {};
        QCOMPARE(::lstat(QFile::encodeName(moved).constData(), &info), 0);
        QCOMPARE(info.st_uid, her.uid());
        const QList<MovedAside> told = takeMovedAside();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().aside, moved);

        QVERIFY(store.setString("qv_gameZoneCode", "OURS"));
        QCOMPARE(PreferencesStore(file).getString("qv_gameZoneCode"), std::optional<QString>("OURS"));
        QCOMPARE(QFileInfo(file).ownerId(), ::geteuid());
        QVERIFY(!QFileInfo(file).isSymLink());
        QCOMPARE(modeOf(file), 0600);
        // What the link pointed to is as it was.
        QCOMPARE(readFile(target), hers);
    }

    // Another user planted her store in the data folder an earlier version
    // left open, or her own cache folder in the open vendor folder: the
    // operator is told in the window once it is up, even through the clear of
    // a failed request's bar, and in the day log when the store just read
    // turns it on (a store moved aside leaves it at its default, off); what
    // the operator enters then is there at the next start.
    void startTellsOfWhatItMovedAside_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("her store in our data folder") << "store";
        QTest::newRow("her cache folder") << "cache";
    }
    void startTellsOfWhatItMovedAside()
    {
        QFETCH(QString, planted);
        const mode_t oldMask = ::umask(0);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        QTemporaryDir home;
        QVERIFY(letOthersThrough(home.path()));
        const OwnLocations locations(home.path(), QStringLiteral("Holvane"));
        const QString data = locations.folders().at(0);
        const QString cache = locations.folders().at(2);
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QDir().mkpath(QFileInfo(cache).absolutePath()));
        const QString storePath = PreferencesStore::defaultFilePath();
        if (planted == QLatin1String("cache"))
            QVERIFY(PreferencesStore(storePath).setInt("qv_logRetentionDays", 7));
        const QString hers = planted == QLatin1String("store") ? storePath : cache;
        const QByteArray path = QFile::encodeName(hers);
        const QByteArray store = R"({"qv_logRetentionDays": {"type": "int", "value": "7"}})";
        AnotherUser stranger;
        if (!stranger.cannotSwitch().isEmpty())
            QSKIP(qPrintable(stranger.cannotSwitch()));
        const bool file = planted == QLatin1String("store");
        QVERIFY(stranger.run([&](int) {
            if (!file)
                return ::mkdir(path.constData(), 0777) == 0 ? 0 : 8;
            const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY, 0666);
            return fd >= 0 && ::write(fd, store.constData(), size_t(store.size())) == store.size() && ::close(fd) == 0
                ? 0 : 9;
        }));
        QCOMPARE(stranger.exitCode(), 0);

        testsupport::DayLogFolder dayLog;
        file_logging::setRetentionProvider([] { return QVAppState::instance()->logRetentionDays(); });
        QVAppState *state = QVAppState::instance();
        state->reset();
        const auto resetState = qScopeGuard([state] { state->reset(); });
        takeMovedAside();
        QStringList notices = tightenOwnFolders();
        PreferencesStore opened(storePath);
        state->initializePersistedState(&opened);
        if (!opened.notice().isEmpty())
            notices << opened.notice();
        QWidget window;
        window.resize(1024, 800);
        snack_bar::setMainWindow(&window);
        const auto noWindow = qScopeGuard([] { snack_bar::setMainWindow(nullptr); });
        window.show();
        testsupport::capturedLines().clear();
        reportStartNotices(notices);

        SnackBarHost *host = SnackBarHost::of(&window);
        QTRY_VERIFY(host->isVisible());
        const QString shown = host->label()->text();
        QVERIFY2(shown.contains(hers) && shown.contains("belonged to another user")
                     && shown.contains(QFileInfo(hers).fileName() + ".another-user-"),
                 qPrintable(shown));
        clearSnackBars(&window);
        QVERIFY(host->isVisible());
        QCOMPARE(host->label()->text(), shown);

        const QStringList logged = dayLog.lines().filter(hers);
        const QStringList console = testsupport::capturedLines().filter(hers);
        if (file) {
            QCOMPARE(state->logRetentionDays(), 0);
            QCOMPARE(logged, QStringList());
            QVERIFY2(console.size() == 1 && console.first().contains("belongs to another user"),
                     qPrintable(testsupport::capturedLines().join('\n')));
            state->setGameZoneCode("ZONE-7");
            QCOMPARE(PreferencesStore(storePath).getString("qv_gameZoneCode"), std::optional<QString>("ZONE-7"));
        } else {
            QCOMPARE(state->logRetentionDays(), 7);
            QVERIFY2(logged.size() == 1 && logged.first().contains("another user"), qPrintable(dayLog.lines().join('\n')));
        }
    }

    // Connections of another user (a flood of them) raise no window; the
    // day log says they came; this user's start still does.
    void guardIgnoresAnotherUsersConnections()
    {
        testsupport::DayLogFolder dayLog;
        QTemporaryDir home;
        const QString folder = home.filePath("data/Holvane/Launcher");
        SingleInstance first(folder);
        QVERIFY(first.acquire());
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        AnotherUser stranger;
        if (!stranger.cannotSwitch().isEmpty())
            QSKIP(qPrintable(stranger.cannotSwitch()));
        const AbstractAddress name = abstractAddress(first.name());
        QVERIFY(stranger.run([&](int) {
            for (int i = 0; i < 20; ++i) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                if (fd < 0 || ::connect(fd, name.get(), name.length) != 0)
                    return 6;
                ::close(fd);
            }
            return 0;
        }));
        QCOMPARE(stranger.exitCode(), 0);  // all 20 reached the guard
        QTRY_COMPARE(first.ignoredPeers(), 20);
        QCOMPARE(asked.count(), 0);
        SingleInstance again(folder);
        QVERIFY(!again.acquire());
        QVERIFY(asked.wait(5000));
        QCOMPARE(asked.count(), 1);
        const QStringList lines = dayLog.lines().filter("connection(s) of another user");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains("ignored 1 "), qPrintable(lines.first()));
    }

    // Another user took the guard's name first, whatever she does with it:
    // the launcher starts, says so, and listens in its data folder, where this
    // user's next start finds it and leaves. What a crashed launcher left
    // there is taken over.
    void guardNameOfAnotherUserFallsBackToTheDataFolder_data()
    {
        QTest::addColumn<NameUse>("use");
        QTest::newRow("listens, never accepts") << NameUse::Listens;
        QTest::newRow("binds, never listens") << NameUse::Binds;
        QTest::newRow("fills its backlog") << NameUse::FillsBacklog;
    }
    void guardNameOfAnotherUserFallsBackToTheDataFolder()
    {
        QFETCH(NameUse, use);
        QTemporaryDir home;
        const QString folder = home.filePath("data/Holvane/Launcher");
        SingleInstance first(folder);
        AnotherUser squatter;
        if (!squatter.cannotSwitch().isEmpty())
            QSKIP(qPrintable(squatter.cannotSwitch()));
        const AbstractAddress name = abstractAddress(first.name());
        QVERIFY(squatter.run([&](int ready) { return holdName(name, use, ready); }));
        QVERIFY(squatter.ready());
        QVERIFY(writeFile(first.fallbackPath(), ""));  // left by a crash

        QVERIFY(first.acquire());
        QVERIFY2(first.notice().contains("held by another user"), qPrintable(first.notice()));
        QVERIFY2(first.notice().contains(first.fallbackPath()), qPrintable(first.notice()));
        QVERIFY(isSocketOfThisUser(first.fallbackPath()));
        QCOMPARE(modeOf(folder) & 077, 0);
        QSignalSpy asked(&first, &SingleInstance::activationRequested);

        SingleInstance again(folder);
        QVERIFY(!again.acquire());
        QVERIFY(asked.wait(5000));
        // The first one keeps its place for the next start too.
        QVERIFY(isSocketOfThisUser(first.fallbackPath()));
    }

    // Another user planted something where the launcher listens instead of
    // the name she holds, in a data folder an earlier version left open: it
    // is cleared away (nothing it points to is touched) and the guard holds.
    void guardFallbackPathPlantedByAnotherUser_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a file") << "file";
        QTest::newRow("an empty folder") << "folder";
        QTest::newRow("a folder with files") << "full folder";
        QTest::newRow("a link to a file of this user") << "link";
    }
    void guardFallbackPathPlantedByAnotherUser()
    {
        QFETCH(QString, planted);
        const mode_t oldMask = ::umask(0);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        QTemporaryDir home;
        QVERIFY(letOthersThrough(home.path()));
        const QString folder = home.filePath("data/Holvane/Launcher");
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(modeOf(folder), 0777);
        const QString victim = home.filePath("data/Holvane/Launcher/shared_preferences.json");
        QVERIFY(writeFile(victim, "{\"qv_pin\": \"1234\"}"));
        SingleInstance first(folder);
        AnotherUser squatter;
        if (!squatter.cannotSwitch().isEmpty())
            QSKIP(qPrintable(squatter.cannotSwitch()));
        const AbstractAddress name = abstractAddress(first.name());
        const QByteArray path = QFile::encodeName(first.fallbackPath());
        const QByteArray inside = path + "/hers";
        const QByteArray target = QFile::encodeName(victim);
        const int kind = planted == "file" ? 0 : planted == "folder" ? 1 : planted == "full folder" ? 2 : 3;
        QVERIFY(squatter.run([&](int ready) {
            bool made = false;
            if (kind == 0) {
                const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY, 0666);
                made = fd >= 0 && ::close(fd) == 0;
            } else if (kind == 3) {
                made = ::symlink(target.constData(), path.constData()) == 0;
            } else {
                made = ::mkdir(path.constData(), 0700) == 0;
                if (made && kind == 2) {
                    const int fd = ::open(inside.constData(), O_CREAT | O_EXCL | O_WRONLY, 0600);
                    made = fd >= 0 && ::close(fd) == 0;
                }
            }
            return made ? holdName(name, NameUse::Listens, ready) : 8;
        }));
        QVERIFY(squatter.ready());

        QVERIFY(first.acquire());
        QVERIFY2(first.notice().contains("listens at"), qPrintable(first.notice()));
        QVERIFY(isSocketOfThisUser(first.fallbackPath()));
        QCOMPARE(readFile(victim), QByteArray("{\"qv_pin\": \"1234\"}"));
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        SingleInstance again(folder);
        QVERIFY(!again.acquire());
        QVERIFY(asked.wait(5000));
    }

    // The data folder itself is another user's (put in the launcher's place
    // while the vendor folder was open), and so is what is at the guard's
    // path in it: neither is tightened, removed nor used; hers is moved aside
    // whole and the guard holds in a new folder of this user's.
    void guardNeverUsesADataFolderOfAnotherUser()
    {
        const mode_t oldMask = ::umask(0);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        QTemporaryDir home;
        QVERIFY(letOthersThrough(home.path()));
        const QString vendor = home.filePath("data/Holvane");
        QVERIFY(QDir().mkpath(vendor));
        const QString folder = QDir(vendor).filePath("Launcher");
        SingleInstance first(folder);
        AnotherUser squatter;
        if (!squatter.cannotSwitch().isEmpty())
            QSKIP(qPrintable(squatter.cannotSwitch()));
        const AbstractAddress name = abstractAddress(first.name());
        const QByteArray path = QFile::encodeName(folder);
        const QByteArray planted = QFile::encodeName(first.fallbackPath());
        QVERIFY(squatter.run([&](int ready) {
            if (::mkdir(path.constData(), 0777) != 0)
                return 8;
            const int fd = ::open(planted.constData(), O_CREAT | O_EXCL | O_WRONLY, 0666);
            if (fd < 0 || ::close(fd) != 0)
                return 8;
            return holdName(name, NameUse::Listens, ready);
        }));
        QVERIFY(squatter.ready());

        QVERIFY(first.acquire());
        QVERIFY2(first.notice().contains("belongs to another user") && first.notice().contains("listens at"),
                 qPrintable(first.notice()));
        const QStringList aside = QDir(vendor).entryList({"Launcher.another-user-*"}, QDir::Dirs);
        QCOMPARE(aside.size(), 1);
        const QString hers = QDir(vendor).filePath(aside.first());
        QCOMPARE(modeOf(hers), 0777);
        QVERIFY(QFileInfo(QDir(hers).filePath(".launcher-guard")).isFile());
        QVERIFY(isSocketOfThisUser(first.fallbackPath()));
        QCOMPARE(modeOf(folder), 0700);
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        SingleInstance again(folder);
        QVERIFY(!again.acquire());
        QVERIFY(asked.wait(5000));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (const QString why = AnotherUser().cannotSwitch(); !why.isEmpty()) {
        qInfo().noquote() << "Skipped:" << why;
        return 77;
    }
    TestCrossUser test;
    // A count of failures could reach the skip code.
    return QTest::qExec(&test, argc, argv) == 0 ? 0 : 1;
}

#include "test_cross_user.moc"
