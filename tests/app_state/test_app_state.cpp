#include "launcher/app/start_up.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/stable_device_id.h"
#include "launcher/custom_code/desktop/single_instance.h"
#include "launcher/custom_code/device_agent_server/device_agent_settings.h"
#include "launcher/custom_code/platform/secret_protection.h"
#include "launcher/quorvin/preferences_store.h"
#include "launcher/pages/settings_page/downloads_root_check.h"
#include "launcher/venue_settings.h"
#include "qv_commons/file_ownership.h"
#include "qv_commons/whole_file.h"
#include "tests/support/console_capture.h"
#include "tests/support/day_log_folder.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList &g_messages = testsupport::capturedLines();

int exitCodeOf(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Another local user, for the guard's and the folders' tests: a forked child
// that drops to "nobody" and runs a body of system calls only (the parent has
// threads). A body that holds something calls holdUntilKilled() once it does;
// the child is killed with this object.
class AnotherUser
{
public:
    AnotherUser()
    {
        if (::getuid() != 0) {
            m_why = QStringLiteral("switching to another user needs root; the test runs as uid %1").arg(::getuid());
            return;
        }
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody || nobody->pw_uid == 0) {
            m_why = QStringLiteral("this machine has no user \"nobody\" to switch to");
            return;
        }
        m_uid = nobody->pw_uid;
        m_gid = nobody->pw_gid;
    }
    ~AnotherUser()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            exitCodeOf(m_pid);
        }
        if (m_ready >= 0)
            ::close(m_ready);
    }
    AnotherUser(const AnotherUser &) = delete;
    AnotherUser &operator=(const AnotherUser &) = delete;

    // Why this machine cannot play another user; empty when it can.
    QString cannotSwitch() const { return m_why; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

    // `body(readyFd)` runs as the other user; its result is the child's exit code.
    template <typename Body>
    bool run(Body body)
    {
        int ready[2];
        if (!m_why.isEmpty() || ::pipe(ready) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0)
                ::_exit(3);
            ::_exit(body(ready[1]));
        }
        ::close(ready[1]);
        m_ready = ready[0];
        return m_pid > 0;
    }
    // True once the body holds what it holds; false when it ended first.
    bool ready() const
    {
        char byte = 0;
        return ::read(m_ready, &byte, 1) == 1;
    }
    int exitCode()
    {
        const int code = exitCodeOf(m_pid);
        m_pid = -1;
        return code;
    }

private:
    QString m_why;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    pid_t m_pid = -1;
    int m_ready = -1;
};

[[noreturn]] void holdUntilKilled(int ready)
{
    const char byte = 'r';
    if (::write(ready, &byte, 1) != 1)
        ::_exit(5);
    for (;;)
        ::pause();
}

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

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The mode bits of a file or folder, as ls shows them.
int modeOf(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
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

// The data, config and cache folders of one test: XDG_DATA_HOME,
// XDG_CONFIG_HOME and XDG_CACHE_HOME in `home`, with `vendor` as the
// organisation name (so each is <home>/<XDG name>/<vendor>/<program>).
class OwnLocations
{
public:
    OwnLocations(const QString &home, const QString &vendor) : m_vendor(QCoreApplication::organizationName())
    {
        QCoreApplication::setOrganizationName(vendor);
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            m_env.append({name, qgetenv(name)});
            qputenv(name, QFile::encodeName(QDir(home).filePath(QString::fromLatin1(name))));
        }
        for (const auto location : {QStandardPaths::AppDataLocation, QStandardPaths::AppConfigLocation,
                                    QStandardPaths::CacheLocation})
            m_folders << QStandardPaths::writableLocation(location);
    }
    ~OwnLocations()
    {
        for (const auto &[name, value] : std::as_const(m_env))
            qputenv(name.constData(), value);
        QCoreApplication::setOrganizationName(m_vendor);
    }
    QStringList folders() const { return m_folders; }

private:
    QString m_vendor;
    QList<std::pair<QByteArray, QByteArray>> m_env;
    QStringList m_folders;
};

// The settings readers the launcher has, by name: each reads its file and
// says what it printed or reported.
QString settingsPath(const QString &reader)
{
    if (reader == QLatin1String("venue"))
        return VenueSettings::filePath();
    if (reader == QLatin1String("agent"))
        return DeviceAgentSettings::filePath();
    return PreferencesStore::defaultFilePath();
}

// Reads with `reader` and gives what it reported (console lines or its error).
QString readSettings(const QString &reader, DeviceAgentSettings *agent = nullptr)
{
    g_messages.clear();
    if (reader == QLatin1String("venue")) {
        VenueSettings::reload();
        return g_messages.join(QLatin1Char('\n'));
    }
    if (reader == QLatin1String("agent")) {
        QString error;
        const DeviceAgentSettings loaded = DeviceAgentSettings::load(&error);
        if (agent)
            *agent = loaded;
        return error;
    }
    PreferencesStore store(settingsPath(reader));
    return g_messages.join(QLatin1Char('\n'));
}

} // namespace

Q_DECLARE_METATYPE(NameUse)

class TestAppState : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PreferencesStore> m_store;
    QVAppState *state() { return QVAppState::instance(); }

    // What a restart of the launcher sees.
    void restart()
    {
        m_store = std::make_unique<PreferencesStore>(m_dir.filePath("prefs.json"));
        state()->reset();
        g_messages.clear();
        state()->initializePersistedState(m_store.get());
    }

private Q_SLOTS:
    void init()
    {
        QFile::remove(m_dir.filePath("prefs.json"));
        m_store = std::make_unique<PreferencesStore>(m_dir.filePath("prefs.json"));
        state()->reset();
        g_messages.clear();
        testsupport::startCapturingConsole();
    }
    void cleanup() { testsupport::stopCapturingConsole(); }

    void emptyStoreGivesDefaults()
    {
        restart();
        QCOMPARE(state()->volume(), 0.4);
        QCOMPARE(state()->isAutoLaunchAdminApp(), true);
        QCOMPARE(state()->headsetsCount(), 16);
        QCOMPARE(state()->logRetentionDays(), 0);
        QCOMPARE(state()->gameZoneCode(), QString());
        QCOMPARE(state()->device(), DeviceStruct());
        QCOMPARE(state()->currentGameVersion(), VersionStruct());
        QVERIFY(!state()->lastViewTicketDate().has_value());
        QCOMPARE(state()->platformIndex, -1);
        QVERIFY(state()->isDataLoading);
        QVERIFY(g_messages.isEmpty());
    }

    void settersWriteThroughAndSurviveRestart()
    {
        restart();
        QSignalSpy spy(state(), &QVAppState::changed);
        DeviceStruct device;
        device.setGameZoneCode("Z1");
        device.setServerPort(7777);
        VersionStruct version;
        version.setVersion("2.1");
        version.setIsSynchronized(true);
        state()->setGameZoneCode("Z1");
        state()->setDevice(device);
        state()->setCurrentGameVersion(version);
        state()->setVolume(55.5);
        state()->setLogRetentionDays(7);
        state()->setIsAutoLaunchAdminApp(false);
        state()->setPinCodeErrorsCount(2);
        state()->addToViewedVersions("v1");
        state()->addToViewedVersions("v1");
        QCOMPARE(state()->gameZoneCode(), QString("Z1"));
        QCOMPARE(spy.count(), 0);

        restart();
        QCOMPARE(state()->gameZoneCode(), QString("Z1"));
        QCOMPARE(state()->device(), device);
        QCOMPARE(state()->currentGameVersion(), version);
        QCOMPARE(state()->volume(), 55.5);
        QCOMPARE(state()->logRetentionDays(), 7);
        QCOMPARE(state()->isAutoLaunchAdminApp(), false);
        QCOMPARE(state()->pinCodeErrorsCount(), 2);
        QCOMPARE(state()->viewedVersions(), QStringList({"v1", "v1"}));

        state()->update([] { QVAppState::instance()->isDataLoading = false; });
        QCOMPARE(spy.count(), 1);
    }

    void storedFormOfRecords()
    {
        restart();
        VersionStruct version;
        version.setVersion("2.1");
        version.setIsSynchronized(true);
        state()->setCurrentGameVersion(version);
        QCOMPARE(m_store->getString("qv_currentGameVersion").value(),
                 QString(R"({"version":"2.1","is_synchronized":"true"})"));
    }

    void wrongTypesKeepDefaults()
    {
        m_store->setInt("qv_volume", 40); // an integer, not a real
        m_store->setString("qv_headsetsCount", "12");
        m_store->setBool("qv_gameZoneCode", true);
        m_store->setString("qv_lastViewTicketDate", "yesterday");
        m_store->setInt("qv_logRetentionDays", 3);
        restart();
        QCOMPARE(state()->volume(), 0.4);
        QCOMPARE(state()->headsetsCount(), 16);
        QCOMPARE(state()->gameZoneCode(), QString());
        QVERIFY(!state()->lastViewTicketDate().has_value());
        QCOMPARE(state()->logRetentionDays(), 3);
        QVERIFY(g_messages.isEmpty());
    }

    void brokenDeviceIsReportedAndLaterFieldsLoad()
    {
        m_store->setString("qv_device", "not json");
        m_store->setString("qv_downloadsPath", "/games");
        m_store->setInt("qv_headsetsCount", 8);
        restart();
        QCOMPARE(state()->device(), DeviceStruct());
        QCOMPARE(state()->downloadsPath(), QString("/games"));
        QCOMPARE(state()->headsetsCount(), 8);
        QCOMPARE(g_messages.filter("Can't decode persisted data type. Error: ").size(), 1);
    }

    void deviceOfWrongJsonTypeIsReported()
    {
        m_store->setString("qv_device", R"({"state":3})");
        restart();
        QCOMPARE(state()->device(), DeviceStruct());
        QCOMPARE(g_messages.filter("Can't decode persisted data type. Error: ").size(), 1);
    }

    void brokenListItemIsDroppedOthersKeepOrder()
    {
        VersionSyncStateStruct first, third;
        first.setSystemName("a");
        third.setSystemName("c");
        m_store->setStringList("qv_downloadedVersions",
                               {first.serialize(), R"({"filesCount":5})", third.serialize()});
        restart();
        QCOMPARE(state()->downloadedVersions.size(), 2);
        QCOMPARE(state()->downloadedVersions[0].systemName(), QString("a"));
        QCOMPARE(state()->downloadedVersions[1].systemName(), QString("c"));
        QCOMPARE(g_messages.filter("Can't decode persisted data type. Error: ").size(), 1);
    }

    void lastViewTicketDateIsLocalMilliseconds()
    {
        m_store->setInt("qv_lastViewTicketDate", 86400000);
        restart();
        QVERIFY(state()->lastViewTicketDate().has_value());
        QCOMPARE(state()->lastViewTicketDate()->toMSecsSinceEpoch(), 86400000);
        QCOMPARE(state()->lastViewTicketDate()->timeSpec(), Qt::LocalTime);
    }

    void pinIsNeverStoredInClear()
    {
        restart();
        state()->setPinCode("4821");
        const QByteArray file = readFile(m_store->filePath());
        QVERIFY(!file.isEmpty());
        QVERIFY(!file.contains("4821"));
        QVERIFY(secret_protection::isProtected(m_store->getString("qv_pinCode").value()));
        restart();
        QCOMPARE(state()->pinCode(), QString("4821"));
    }

    void pinStoredInClearIsProtectedAtLoad()
    {
        m_store->setString("qv_pinCode", "1234");
        QVERIFY(readFile(m_store->filePath()).contains("1234"));
        restart();
        QCOMPARE(state()->pinCode(), QString("1234"));
        // Protected by the load itself, not only by the next sign-in.
        QVERIFY(!readFile(m_store->filePath()).contains("1234"));
        QVERIFY(secret_protection::isProtected(m_store->getString("qv_pinCode").value()));
        restart();
        QCOMPARE(state()->pinCode(), QString("1234"));
        state()->setPinCode("5678");
        QVERIFY(!readFile(m_store->filePath()).contains("5678"));
        restart();
        QCOMPARE(state()->pinCode(), QString("5678"));
    }

    void storeKeepsTypesAcrossReload()
    {
        m_store->setInt("i", 5);
        m_store->setDouble("d", 5.0);
        m_store->setInt("big", std::numeric_limits<qint64>::max());
        PreferencesStore reread(m_store->filePath());
        QCOMPARE(reread.typeOf("i"), PreferencesStore::Type::Int);
        QCOMPARE(reread.typeOf("d"), PreferencesStore::Type::Double);
        QVERIFY(!reread.getDouble("i").has_value());
        QVERIFY(!reread.getInt("d").has_value());
        QCOMPARE(reread.getInt("big").value(), std::numeric_limits<qint64>::max());
    }

    void failedWriteKeepsValueInMemory()
    {
        // A folder standing where the file should be makes every write fail,
        // also for root.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("prefs.json"));
        PreferencesStore store(dir.filePath("prefs.json"));
        QVERIFY(!store.setString("a", "2"));
        QCOMPARE(store.getString("a").value(), QString("2"));
        QVERIFY(QFileInfo(dir.filePath("prefs.json")).isDir());
    }

    // A full disk cuts the new file short; the good file must stay as it was,
    // or the next start finds the PC signed out. A child process under a
    // file-size limit stands in for the full disk.
    void shortWriteKeepsTheGoodFile_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("size");
        QTest::newRow("preferences store") << "store" << 10000;
        QTest::newRow("whole file within the write buffer") << "whole" << 10000;
        QTest::newRow("whole file beyond the write buffer") << "whole" << 1000000;
    }
    void shortWriteKeepsTheGoodFile()
    {
        QFETCH(QString, mode);
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString folder = dir.filePath("Данные");
        const QString path = QDir(folder).filePath("shared_preferences.json");
        {
            PreferencesStore good(path);
            QVERIFY(good.setString("qv_gameZoneCode", "Z1"));
            QVERIFY(good.setString("qv_device", "{\"game_zone_code\":\"Z1\"}"));
        }
        const QByteArray before = readFile(path);
        QVERIFY(before.size() < 4096);

        QProcess child;
        child.setChildProcessModifier([] {
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        });
        child.start(QV_FULL_DISK_CHILD, {mode, path, QString::number(size)});
        QVERIFY(child.waitForFinished(10000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardError());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 1);
        QVERIFY2(output.contains("File too large"), qPrintable(output));  // the line says why
        QCOMPARE(readFile(path), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"shared_preferences.json"});
    }

    // A store that cannot be read is kept for whoever wants to look at it:
    // moved aside before anything writes a new one.
    void unreadableStoreIsMovedAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("cut short") << QByteArray("{\"qv_gameZoneCode\": {\"type\": \"str");
        QTest::newRow("not an object") << QByteArray("[1, 2]");
        QTest::newRow("empty") << QByteArray();
    }
    void unreadableStoreIsMovedAside()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("Настройки/shared_preferences.json");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(bytes);
        broken.close();

        PreferencesStore store(path);
        QVERIFY(store.setString("qv_gameZoneCode", "Z2"));
        const QStringList aside = QDir(QFileInfo(path).absolutePath())
                                      .entryList({"shared_preferences.json.broken-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        const QString asidePath = QDir(QFileInfo(path).absolutePath()).filePath(aside.first());
        QCOMPARE(readFile(asidePath), bytes);
        QCOMPARE(g_messages.filter(asidePath).size(), 1);  // the line says where
        QCOMPARE(PreferencesStore(path).getString("qv_gameZoneCode").value_or(""), QString("Z2"));
    }

    // Settings files are the venue's to place; what sits in their place may be
    // anything. Only a small regular file is read: a FIFO would block the
    // start, /dev/zero or a huge file fill the memory. Nothing is written over
    // what was refused.
    void onlySmallRegularSettingsFilesAreRead_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        for (const char *reader : {"venue", "agent"}) {
            QTest::addRow("%s: FIFO", reader) << reader << "fifo" << "is not a regular file";
            QTest::addRow("%s: link to /dev/zero", reader) << reader << "device" << "is not a regular file";
            QTest::addRow("%s: 2 MiB of JSON", reader) << reader << "big" << "more than the 1048576";
        }
        QTest::addRow("store: 17 MiB of JSON") << "store" << "big" << "more than the 16777216";
    }
    void onlySmallRegularSettingsFilesAreRead()
    {
        QFETCH(QString, reader);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString path = settingsPath(reader);
        QFile::remove(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        const qint64 bigSize = reader == QLatin1String("store") ? 17 << 20 : 2 << 20;
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else {
            // Good JSON with a token and a bot, padded: read whole it would be taken.
            const QByteArray head = reader == QLatin1String("store")
                ? QByteArray("{\"qv_gameZoneCode\": {\"type\": \"string\", \"value\": \"Z9\"}}")
                : QByteArray("{\"token\": \"big-token\", \"telegramBotRu\": \"https://t.me/big\"}");
            QVERIFY(writeFile(path, head + QByteArray(bigSize - head.size(), ' ')));
        }
        DeviceAgentSettings agent;
        const QString report = readSettings(reader, &agent);
        QVERIFY2(report.contains(reason) && report.contains(path), qPrintable(report));
        if (reader == QLatin1String("venue")) {
            QCOMPARE(VenueSettings::value(VenueSettings::kTelegramBotRu), QString());
            QVERIFY(!VenueSettings::setValue(VenueSettings::kTelegramBotRu, QStringLiteral("x")));
        } else if (reader == QLatin1String("agent")) {
            QCOMPARE(agent.token, QString());
        } else {
            // The store moves it aside, kept whole, and starts empty.
            const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({"shared_preferences.json.broken-*"});
            QCOMPARE(aside.size(), 1);
            QCOMPARE(QFileInfo(QFileInfo(path).absoluteDir().filePath(aside.first())).size(), bigSize);
            QDir(QFileInfo(path).absolutePath()).remove(aside.first());
            return;
        }
        // Left as it was.
        const QFileInfo after(path);
        if (kind == QLatin1String("fifo"))
            QVERIFY(!after.isFile() && !after.isSymLink() && after.exists());
        else if (kind == QLatin1String("device"))
            QCOMPARE(after.symLinkTarget(), QStringLiteral("/dev/zero"));
        else
            QCOMPARE(after.size(), bigSize);
        QFile::remove(path);
    }

    // A settings file that is a link belongs to someone else: the launcher
    // never writes through it, and the target keeps its bytes.
    void neverWritesThroughASymlink_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("venue settings adding their keys") << "venue";
        QTest::newRow("headset settings") << "agent";
        QTest::newRow("preferences store") << "store";
        QTest::newRow("whole file") << "whole";
    }
    void neverWritesThroughASymlink()
    {
        QFETCH(QString, writer);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("someone-elses.json");
        const QByteArray before("{}");
        QVERIFY(writeFile(target, before));
        const QString link = writer == QLatin1String("whole") ? elsewhere.filePath("link.json") : settingsPath(writer);
        QFile::remove(link);
        QDir().mkpath(QFileInfo(link).absolutePath());
        QVERIFY(QFile::link(target, link));

        QString report;
        bool written = true;
        if (writer == QLatin1String("venue")) {
            report = readSettings(writer);  // the missing keys would be added
            written = VenueSettings::setValue(VenueSettings::kTelegramBotRu, QStringLiteral("x"), &report);
        } else if (writer == QLatin1String("agent")) {
            DeviceAgentSettings settings;
            settings.token = QStringLiteral("t");
            written = settings.save(&report);
        } else if (writer == QLatin1String("store")) {
            PreferencesStore store(link);
            g_messages.clear();
            written = store.setString(QStringLiteral("qv_gameZoneCode"), QStringLiteral("Z1"));
            report = g_messages.join(QLatin1Char('\n'));
        } else {
            written = writeWholeFile(link, "new", &report);
        }
        QVERIFY(!written);
        QVERIFY2(report.contains(QStringLiteral("symbolic link")), qPrintable(report));
        QCOMPARE(readFile(target), before);
        QVERIFY(QFileInfo(link).isSymLink());
        QFile::remove(link);
    }

    // A value of the wrong type is not guessed at: a line names the key and
    // what the launcher uses instead; right values give no line.
    void wrongTypesInSettingsGetALine_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("line");  // all of these in one line; empty: no line at all
        QTest::newRow("agent: all right") << "agent" << QByteArray("{\"token\": \"t\", \"packageName\": \"p\", \"port\": 8766}") << QStringList{};
        QTest::newRow("agent: token a number") << "agent" << QByteArray("{\"token\": 123456}") << QStringList{"\"token\"", "no token"};
        QTest::newRow("agent: port too big") << "agent" << QByteArray("{\"port\": 70000}") << QStringList{"\"port\"", "8765"};
        QTest::newRow("agent: port a text") << "agent" << QByteArray("{\"port\": \"8766\"}") << QStringList{"\"port\"", "8765"};
        QTest::newRow("agent: port a fraction") << "agent" << QByteArray("{\"port\": 8766.5}") << QStringList{"\"port\"", "8765"};
        QTest::newRow("agent: game a list") << "agent" << QByteArray("{\"packageName\": [\"a\"]}") << QStringList{"\"packageName\"", "no headset game"};
        QTest::newRow("venue: all right") << "venue" << QByteArray("{\"telegramBotRu\": \"https://t.me/x\", \"creditsPortraits\": [\"a\"]}") << QStringList{};
        QTest::newRow("venue: bot a number") << "venue" << QByteArray("{\"telegramBotRu\": 5}") << QStringList{"\"telegramBotRu\"", "not a text", "\"\" is used"};
        QTest::newRow("venue: portraits an object") << "venue" << QByteArray("{\"creditsPortraits\": {\"a\": 1}}") << QStringList{"\"creditsPortraits\"", "shipped portraits"};
        QTest::newRow("venue: portraits with a number") << "venue" << QByteArray("{\"creditsPortraits\": [\"a\", 3]}") << QStringList{"\"creditsPortraits\"", "1 entries", "left out"};
    }
    void wrongTypesInSettingsGetALine()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, json);
        QFETCH(QStringList, line);
        const QString path = settingsPath(reader);
        QVERIFY(writeFile(path, json));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        DeviceAgentSettings agent;
        const QString report = readSettings(reader, &agent);
        if (line.isEmpty()) {
            QVERIFY2(!report.contains(path), qPrintable(report));
        } else {
            // The agent's settings give one error text; the venue's one line per problem.
            const QStringList lines = reader == QLatin1String("agent") ? QStringList{report} : report.split(QLatin1Char('\n'));
            const bool named = std::any_of(lines.begin(), lines.end(), [&](const QString &one) {
                return std::all_of(line.begin(), line.end(), [&](const QString &part) { return one.contains(part); });
            });
            QVERIFY2(named, qPrintable(report));
        }
        if (reader == QLatin1String("agent") && !line.isEmpty())
            QVERIFY(agent.port == 8765 && agent.token.isEmpty() && agent.packageName.isEmpty());
        QFile::remove(path);
    }

    // The store, the settings and their folders hold the PIN, the device hash
    // and the headsets' token: the user's only. Files of earlier versions are
    // tightened when read; a headset token others can read gets a line.
    void filesWeWriteAreOwnerOnly_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("preferences store") << "store";
        QTest::newRow("venue settings") << "venue";
        QTest::newRow("headset settings") << "agent";
    }
    void filesWeWriteAreOwnerOnly()
    {
        QFETCH(QString, writer);
        const mode_t oldMask = ::umask(022);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        QTemporaryDir home;
        const QString folder = home.filePath("новая/папка");
        const QString path = writer == QLatin1String("store") ? QDir(folder).filePath("shared_preferences.json")
                                                              : settingsPath(writer);
        if (writer != QLatin1String("store")) {
            QFile::remove(path);
            readSettings(writer);  // a missing file is created
        } else {
            PreferencesStore store(path);
            QVERIFY(store.setString(QStringLiteral("qv_gameZoneCode"), QStringLiteral("Z1")));
            QCOMPARE(modeOf(folder), 0700);
            QCOMPARE(modeOf(QFileInfo(folder).absolutePath()), 0700);
        }
        QCOMPARE(modeOf(path), 0600);

        // One left readable by an earlier version.
        QVERIFY(writeFile(path, writer == QLatin1String("store") ? QByteArray("{}") : QByteArray(R"({"token": "secret"})")));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        if (writer == QLatin1String("store")) {
            PreferencesStore reread(path);  // the PIN is in there: tightened at once
            QCOMPARE(modeOf(path), 0600);
        } else if (writer == QLatin1String("agent")) {
            const QString report = readSettings(writer);
            QVERIFY2(report.contains(QStringLiteral("other users")) && report.contains(path), qPrintable(report));
        } else {
            readSettings(writer);
            QVERIFY(VenueSettings::setValue(VenueSettings::kTelegramBotRu, QStringLiteral("x")));
            QCOMPARE(modeOf(path), 0600);
        }
        QFile::remove(path);
    }

    // Every folder the launcher makes, and each parent it makes on the way, is
    // the user's only whatever the umask (000 here, where a plain mkdir gives
    // 0777): the data folder, folders of files written whole, version and
    // download folders, a typed downloads root.
    void foldersWeMakeAreOwnerOnly_data()
    {
        QTest::addColumn<QString>("maker");
        for (const char *maker : {"data folder", "whole file", "whole file, owner only", "version folder",
                                  "downloads root"})
            QTest::newRow(maker) << maker;
    }
    void foldersWeMakeAreOwnerOnly()
    {
        QFETCH(QString, maker);
        const mode_t oldMask = ::umask(0);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        QTemporaryDir home;
        const QString top = home.filePath(QStringLiteral("данные 数据"));
        QString made; // the deepest folder made
        if (maker == QLatin1String("data folder")) {
            const QByteArray oldData = qgetenv("XDG_DATA_HOME");
            const auto restoreData = qScopeGuard([oldData] { qputenv("XDG_DATA_HOME", oldData); });
            qputenv("XDG_DATA_HOME", QFile::encodeName(top));
            const QString file = stable_device_id::persistedIdFile();
            QVERIFY(file.startsWith(QDir::toNativeSeparators(top)));
            made = QFileInfo(file).absolutePath();
        } else if (maker.startsWith(QLatin1String("whole file"))) {
            made = QDir(top).filePath(QStringLiteral("a/b"));
            const FileAccess access = maker.endsWith(QLatin1String("owner only")) ? FileAccess::OwnerOnly
                                                                                   : FileAccess::Default;
            QVERIFY(writeWholeFile(QDir(made).filePath(QStringLiteral("f.json")), "{}", nullptr, access));
        } else if (maker == QLatin1String("version folder")) {
            made = QDir(top).filePath(QStringLiteral("Zone/2.2.0/Game/Content"));
            QVERIFY(makeFolder(made));
        } else {
            made = QDir(top).filePath(QStringLiteral("Games/Root"));
            QVERIFY(checkDownloadsRoot(made).root.has_value());
        }
        QVERIFY2(QFileInfo(made).isDir(), qPrintable(made));
        for (QString folder = made; folder.size() >= top.size(); folder = QFileInfo(folder).absolutePath())
            QVERIFY2(modeOf(folder) == 0700, qPrintable(QStringLiteral("%1: %2").arg(folder).arg(modeOf(folder), 0, 8)));
    }

    // A data, config or cache folder an earlier version left open to all is
    // the user's only once the launcher starts, and so is the vendor folder
    // above it; the folder above that is not the launcher's to change.
    void openFoldersTightenedAtStart_data()
    {
        QTest::addColumn<QString>("vendor");
        QTest::newRow("under the vendor folder") << "Holvane";
        QTest::newRow("no vendor name") << "";
    }
    void openFoldersTightenedAtStart()
    {
        QFETCH(QString, vendor);
        const mode_t oldMask = ::umask(0);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        QTemporaryDir home;
        const OwnLocations locations(home.path(), vendor);
        for (const QString &folder : locations.folders()) {
            QVERIFY(QDir().mkpath(folder));
            QCOMPARE(modeOf(folder), 0777);
        }
        QCOMPARE(tightenOwnFolders(), QStringList());
        for (const QString &folder : locations.folders()) {
            const QString above = QFileInfo(folder).absolutePath();
            const QString base = vendor.isEmpty() ? above : QFileInfo(above).absolutePath();
            QVERIFY2(modeOf(folder) == 0700, qPrintable(QStringLiteral("%1: %2").arg(folder).arg(modeOf(folder), 0, 8)));
            if (!vendor.isEmpty())
                QVERIFY2(modeOf(above) == 0700, qPrintable(QStringLiteral("%1: %2").arg(above).arg(modeOf(above), 0, 8)));
            QCOMPARE(modeOf(base), 0777);
        }
    }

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

    // The guard against a second launcher writes nothing to disk: a full disk
    // (a file-size limit of 0 here) or no folder to put a socket in (no
    // runtime folder, one that is missing, and no temporary folder either)
    // must not switch it off, and a launcher that crashed leaves nothing that
    // keeps the next one out.
    void oneLauncherGuard_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<QString>("runtime"); // "folder", "unset" or "missing"
        QTest::addColumn<bool>("firstCrashes");
        QTest::addColumn<QString>("second");
        QTest::newRow("second start") << false << "folder" << false << "refused";
        QTest::newRow("second start, full disk") << true << "folder" << false << "refused";
        QTest::newRow("second start, full disk, no runtime folder") << true << "unset" << false << "refused";
        QTest::newRow("second start, no runtime folder") << false << "unset" << false << "refused";
        QTest::newRow("second start, runtime folder missing") << false << "missing" << false << "refused";
        QTest::newRow("start after a crash, full disk") << true << "folder" << true << "acquired";
        QTest::newRow("start after a crash, no runtime folder") << false << "unset" << true << "acquired";
    }
    void oneLauncherGuard()
    {
        QFETCH(bool, fullDisk);
        QFETCH(QString, runtime);
        QFETCH(bool, firstCrashes);
        QFETCH(QString, second);
        QTemporaryDir home;
        const QString folder = home.filePath("data/Holvane/Launcher");
        QVERIFY(QDir().mkpath(folder));
        QTemporaryDir runtimeFolder;
        QVERIFY(QFile::setPermissions(runtimeFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString missing = home.filePath("no such folder");
        // Where Qt would put a socket without a runtime folder: a file here, so
        // that no socket can be made there (a missing one would mean "/").
        const QString notAFolder = home.filePath("tmp");
        QVERIFY(writeFile(notAFolder, "not a folder"));
        auto start = [&](QProcess &child) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (runtime == QLatin1String("folder")) {
                env.insert("XDG_RUNTIME_DIR", runtimeFolder.path());
            } else {
                if (runtime == QLatin1String("missing"))
                    env.insert("XDG_RUNTIME_DIR", missing);
                else
                    env.remove("XDG_RUNTIME_DIR");
                env.insert("TMPDIR", notAFolder);
            }
            child.setProcessEnvironment(env);
            if (fullDisk)
                child.setChildProcessModifier([] {
                    const rlimit limit{0, 0};
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                    ::signal(SIGXFSZ, SIG_IGN);
                });
            child.start(QV_FULL_DISK_CHILD, {QStringLiteral("guard"), folder});
        };
        auto firstLine = [](QProcess &child) {
            while (!child.canReadLine() && child.waitForReadyRead(10000)) {
            }
            return QString::fromUtf8(child.readLine()).trimmed();
        };
        QProcess first;
        start(first);
        QCOMPARE(firstLine(first), QStringLiteral("acquired"));
        // Held, not only after: nothing of the guard sits in the data folder
        // (a socket is listed only with System).
        const auto dataEntries = [&] {
            const auto all = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
            return QDir(folder).entryList(all) + QDir(runtimeFolder.path()).entryList(all);
        };
        QCOMPARE(dataEntries(), QStringList());
        QVERIFY(!QFileInfo::exists(missing));
        if (firstCrashes) {
            first.kill();
            QVERIFY(first.waitForFinished(10000));
        }
        QProcess later;
        start(later);
        QCOMPARE(firstLine(later), second);
        // The one that holds the guard is reached by the next start, and leaves.
        QProcess &holder = firstCrashes ? later : first;
        QProcess third;
        if (firstCrashes) {
            start(third);
            QCOMPARE(firstLine(third), QStringLiteral("refused"));
        }
        QCOMPARE(firstLine(holder), QStringLiteral("asked"));
        for (QProcess *child : {&first, &later, &third})
            QVERIFY(child->state() == QProcess::NotRunning || child->waitForFinished(10000));
        QCOMPARE(dataEntries(), QStringList());
    }

    // A second launcher finds the first, asks for its window and leaves
    // without writing a thing.
    void secondLauncherLeavesTheFirstAlone()
    {
        QTemporaryDir home;
        const QString data = home.filePath("data");
        const QString folder = QDir(data).filePath("Holvane/Launcher");
        SingleInstance first(folder);
        QVERIFY(first.acquire());
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);

        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", data);
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(home.path());
        second.start(QV_LAUNCHER, {});
        QVERIFY(second.waitForFinished(20000));
        const QString output = QString::fromLocal8Bit(second.readAllStandardError() + second.readAllStandardOutput());
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(output.contains("already running"), qPrintable(output));
        QVERIFY(asked.count() > 0 || asked.wait(5000));

        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QVERIFY(!QDir(home.path()).exists("logs"));
        QVERIFY(!QDir(home.path()).exists("config/Holvane"));

        // Another lock-holder in the same folder is refused too.
        SingleInstance again(folder);
        QVERIFY(!again.acquire());
        QVERIFY(asked.wait(5000));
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

QTEST_GUILESS_MAIN(TestAppState)
#include "test_app_state.moc"
