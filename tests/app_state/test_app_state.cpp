#include "launcher/app_state.h"
#include "launcher/custom_code/desktop/single_instance.h"
#include "launcher/custom_code/platform/secret_protection.h"
#include "launcher/quorvin/preferences_store.h"
#include "tests/support/console_capture.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

QStringList &g_messages = testsupport::capturedLines();

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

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
        QCOMPARE(state()->volume(), 40.0);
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
        m_store->setInt("qv_volume", 55); // an integer, not a real
        m_store->setString("qv_headsetsCount", "12");
        m_store->setBool("qv_gameZoneCode", true);
        m_store->setString("qv_lastViewTicketDate", "yesterday");
        m_store->setInt("qv_logRetentionDays", 3);
        restart();
        QCOMPARE(state()->volume(), 40.0);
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
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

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

        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QVERIFY(!QDir(home.path()).exists("logs"));
        QVERIFY(!QDir(home.path()).exists("config/Holvane"));

        // Another lock-holder in the same folder is refused too.
        SingleInstance again(folder);
        QVERIFY(!again.acquire());
        QVERIFY(asked.wait(5000));
    }
};

QTEST_GUILESS_MAIN(TestAppState)
#include "test_app_state.moc"
