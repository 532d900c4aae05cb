/*
 * Tests how the launcher keeps its state on disk: the app state loading from and writing through a
 * preferences store, the settings readers refusing bad files, writes that fail without harming the
 * good file, owner-only files and folders, and the one-launcher guard. Each test starts from init,
 * which deletes prefs.json, builds a fresh store on it, resets the process-wide state and starts
 * capturing console lines into g_messages; cleanup stops the capture. restart() mimics a relaunch:
 * a new store rereads the file and the reset state loads from it, so only what reached disk
 * survives. The settings helpers map a reader name to its path and read, returning printed lines
 * or the error text. Cases that need a full disk or a second process run the helper from
 * QV_FULL_DISK_CHILD under a file-size limit set in the child only.
 */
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
#include "tests/app_state/own_locations.h"
#include "tests/support/day_log_folder.h"
#include "tests/support/second_launcher.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace apptest;

namespace {

// A reference to the buffer the console capture fills; tests clear it right before the action they
// check and then search it, so lines printed by earlier steps would otherwise be counted too.
QStringList &g_messages = testsupport::capturedLines();

// The settings readers the launcher has, by name: each reads its file and
// says what it printed or reported.
QString settingsPath(const QString &reader)
{
    // "venue" and "agent" map to their classes' fixed paths; every other name, "store" included,
    // falls through to the store's default path, so a misspelt reader silently tests the store.
    if (reader == QLatin1String("venue"))
        return VenueSettings::filePath();
    if (reader == QLatin1String("agent"))
        return DeviceAgentSettings::filePath();
    return PreferencesStore::defaultFilePath();
}

// Reads with `reader` and gives what it reported (console lines or its error).
QString readSettings(const QString &reader, DeviceAgentSettings *agent = nullptr)
{
    // Cleared first, so the returned text holds only what this one read printed.
    g_messages.clear();
    if (reader == QLatin1String("venue")) {
        // The venue reader reports problems only as console lines, so the lines the reload printed
        // are its whole report.
        VenueSettings::reload();
        return g_messages.join(QLatin1Char('\n'));
    }
    if (reader == QLatin1String("agent")) {
        QString error;
        // The agent reader hands its problem back through the error string instead of printing it;
        // the loaded settings are copied out only when the caller gave a target.
        const DeviceAgentSettings loaded = DeviceAgentSettings::load(&error);
        if (agent)
            *agent = loaded;
        return error;
    }
    // Building the store is the read: its report is whatever the constructor printed, and the
    // store is dropped at once.
    PreferencesStore store(settingsPath(reader));
    return g_messages.join(QLatin1Char('\n'));
}

} // namespace


// Fixture for all tests; m_dir is one temporary folder shared by the whole run, which is why init
// deletes prefs.json before each test.
class TestAppState : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Kept by pointer so each restart can build a new store that rereads prefs.json instead of
    // keeping values in memory.
    std::unique_ptr<PreferencesStore> m_store;
    // The app state is a process-wide singleton, so values left by one test would leak into the
    // next unless init resets it.
    QVAppState *state() { return QVAppState::instance(); }

    // What a restart of the launcher sees.
    void restart()
    {
        // The new store rereads the file and the reset drops every in-memory value, so whatever
        // the state shows after the load came from disk.
        m_store = std::make_unique<PreferencesStore>(m_dir.filePath("prefs.json"));
        state()->reset();
        // Cleared before the load, so a test sees only the lines the load itself printed.
        g_messages.clear();
        state()->initializePersistedState(m_store.get());
    }

private Q_SLOTS:
    void init()
    {
        // The file goes before the store is built, giving every test an empty store in the shared
        // temporary folder.
        QFile::remove(m_dir.filePath("prefs.json"));
        m_store = std::make_unique<PreferencesStore>(m_dir.filePath("prefs.json"));
        state()->reset();
        g_messages.clear();
        // Started after the clear and stopped in cleanup, which QtTest calls after each test
        // function, also one that failed.
        testsupport::startCapturingConsole();
    }
    void cleanup() { testsupport::stopCapturingConsole(); }

    // A settings file root put in a folder (a launcher once run by an
    // administrator) is read as it is, not taken for another user's. Only a
    // user other than root sees root's files as not its own.
    void rootsSettingsFileIsRead()
    {
        // Under root the file would be the user's own anyway and the check would prove nothing.
        if (::geteuid() == 0)
            QSKIP("root's files are this user's own");
        const QString roots = QStringLiteral("/etc/passwd");
        // The test needs a file owned by uid 0 that is not this user's.
        if (QFileInfo(roots).ownerId() != 0)
            QSKIP("/etc/passwd is not root's here");
        // The claim on a root-owned file must say ours with no notice; the exists check shows the
        // file was neither moved nor removed.
        const FileClaim claim = claimOwnFile(roots);
        QVERIFY2(claim.ours && claim.notice.isEmpty(), qPrintable(claim.notice));
        QVERIFY(QFileInfo::exists(roots));
    }

    void emptyStoreGivesDefaults()
    {
        // With no file at all every value comes from its default and the load prints nothing.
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
        // The load leaves isDataLoading true; it is turned off only through update(), as the next
        // test shows.
        QVERIFY(state()->isDataLoading);
        QVERIFY(g_messages.isEmpty());
    }

    void settersWriteThroughAndSurviveRestart()
    {
        restart();
        // The spy shows that the setters write through to the store without emitting changed; only
        // update() emits it, once.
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
        // The same version added twice stays twice: the restart below gives back ["v1","v1"], so
        // the list is not deduplicated.
        state()->addToViewedVersions("v1");
        state()->addToViewedVersions("v1");
        QCOMPARE(state()->gameZoneCode(), QString("Z1"));
        QCOMPARE(spy.count(), 0);

        // Everything compared after this restart came back from prefs.json, not from memory.
        restart();
        QCOMPARE(state()->gameZoneCode(), QString("Z1"));
        QCOMPARE(state()->device(), device);
        QCOMPARE(state()->currentGameVersion(), version);
        QCOMPARE(state()->volume(), 55.5);
        QCOMPARE(state()->logRetentionDays(), 7);
        QCOMPARE(state()->isAutoLaunchAdminApp(), false);
        QCOMPARE(state()->pinCodeErrorsCount(), 2);
        QCOMPARE(state()->viewedVersions(), QStringList({"v1", "v1"}));

        // update() runs the lambda and then emits changed a single time, taking the spy from 0 to
        // 1.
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
        // A record is kept as JSON text in a string entry, with its flag stored as the text
        // "true", not a JSON boolean.
        QCOMPARE(m_store->getString("qv_currentGameVersion").value(),
                 QString(R"({"version":"2.1","is_synchronized":"true"})"));
    }

    void wrongTypesKeepDefaults()
    {
        // Each of the first four keys is stored with a type the loader does not take for it (an
        // integer for the real volume, a text for the count, a bool for the zone, a text for the
        // millisecond date); each keeps its default without a line. The retention days key has its
        // right type and loads as 3.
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
        // One record that is not JSON prints one decode line and falls back to the default, while
        // keys loaded after it, the downloads path and headsets count, still come through.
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
        // Valid JSON that still does not decode into a device counts as a decode failure, the same
        // as text that is not JSON.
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
        // The middle item cannot decode, so it is dropped with one line while "a" and "c" keep
        // their order, now at indices 0 and 1.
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
        // 86400000 ms is one day after the epoch; the loaded date must keep that exact instant and
        // be in local time, not UTC.
        m_store->setInt("qv_lastViewTicketDate", 86400000);
        restart();
        QVERIFY(state()->lastViewTicketDate().has_value());
        QCOMPARE(state()->lastViewTicketDate()->toMSecsSinceEpoch(), 86400000);
        QCOMPARE(state()->lastViewTicketDate()->timeSpec(), Qt::LocalTime);
    }

    void pinIsNeverStoredInClear()
    {
        restart();
        // setPinCode writes through at once; the file must be non-empty yet hold neither the
        // digits nor an unprotected value, and a restart still gives the plain PIN back.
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
        // A PIN in clear, as an earlier file could hold; the check below makes sure the test
        // really starts from clear text on disk.
        m_store->setString("qv_pinCode", "1234");
        QVERIFY(readFile(m_store->filePath()).contains("1234"));
        // Loading alone both returns the clear PIN and rewrites the entry protected.
        restart();
        QCOMPARE(state()->pinCode(), QString("1234"));
        // Protected by the load itself, not only by the next sign-in.
        QVERIFY(!readFile(m_store->filePath()).contains("1234"));
        QVERIFY(secret_protection::isProtected(m_store->getString("qv_pinCode").value()));
        restart();
        QCOMPARE(state()->pinCode(), QString("1234"));
        // A PIN set after that upgrade is written protected too, and reads back after a restart.
        state()->setPinCode("5678");
        QVERIFY(!readFile(m_store->filePath()).contains("5678"));
        restart();
        QCOMPARE(state()->pinCode(), QString("5678"));
    }

    void storeKeepsTypesAcrossReload()
    {
        // An integer 5 and a double 5.0 must keep distinct types after a reread; each getter
        // refuses the other type instead of converting, and qint64's maximum must come back exact,
        // which a double could not hold.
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
        // mkpath makes a folder named prefs.json, standing where the store's file should go.
        QVERIFY(QDir(dir.path()).mkpath("prefs.json"));
        PreferencesStore store(dir.filePath("prefs.json"));
        // setString reports the failed write with false, yet the value stays readable from memory,
        // and the folder is left in place.
        QVERIFY(!store.setString("a", "2"));
        QCOMPARE(store.getString("a").value(), QString("2"));
        QVERIFY(QFileInfo(dir.filePath("prefs.json")).isDir());
    }

    // A full disk cuts the new file short; the good file must stay as it was,
    // or the next start finds the PC signed out. A child process under a
    // file-size limit stands in for the full disk.
    void shortWriteKeepsTheGoodFile_data()
    {
        // mode picks the child's writer and size how many characters or bytes it writes; every row
        // writes past the 4096-byte limit the child gets.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("size");
        QTest::newRow("preferences store") << "store" << 10000;
        // The two whole-file rows differ only in size, 10000 and 1000000 bytes, so both a small
        // and a large new file are cut off.
        QTest::newRow("whole file within the write buffer") << "whole" << 10000;
        QTest::newRow("whole file beyond the write buffer") << "whole" << 1000000;
    }
    void shortWriteKeepsTheGoodFile()
    {
        QFETCH(QString, mode);
        QFETCH(int, size);
        QTemporaryDir dir;
        // The non-ASCII folder name puts multi-byte characters into the path handed to the child.
        const QString folder = dir.filePath("Данные");
        const QString path = QDir(folder).filePath("shared_preferences.json");
        {
            PreferencesStore good(path);
            // Written by this process with no limit; the block closes the store before the child
            // runs.
            QVERIFY(good.setString("qv_gameZoneCode", "Z1"));
            QVERIFY(good.setString("qv_device", "{\"game_zone_code\":\"Z1\"}"));
        }
        const QByteArray before = readFile(path);
        // The good file stays under the child's 4096-byte limit, so only the larger new content
        // can cross it.
        QVERIFY(before.size() < 4096);

        QProcess child;
        // The modifier runs in the child after fork and before exec, so the limit binds the child
        // alone, never this test process.
        child.setChildProcessModifier([] {
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        });
        // Arguments are mode, target file and size, as the helper's main reads them.
        child.start(QV_FULL_DISK_CHILD, {mode, path, QString::number(size)});
        QVERIFY(child.waitForFinished(10000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardError());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // Exit code 1 is the helper's own report of a failed write; 0 would mean the write got
        // through, 2 bad arguments, and a signal would not be a normal exit.
        QCOMPARE(child.exitCode(), 1);
        // "File too large" is the system text for EFBIG, the error the ignored SIGXFSZ leaves.
        QVERIFY2(output.contains("File too large"), qPrintable(output));  // the line says why
        QCOMPARE(readFile(path), before);
        // Hidden files are listed too, so any temporary file the failed write left beside the good
        // one would show up here.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"shared_preferences.json"});
    }

    // A store that cannot be read is kept for whoever wants to look at it:
    // moved aside before anything writes a new one.
    void unreadableStoreIsMovedAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Three ways a file cannot be read as a JSON object: text cut off mid-value, an array and
        // an empty file.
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
        // The check comes after a write has succeeded, so the broken file must have been moved
        // aside before the new one was written.
        QVERIFY(store.setString("qv_gameZoneCode", "Z2"));
        const QStringList aside = QDir(QFileInfo(path).absolutePath())
                                      .entryList({"shared_preferences.json.broken-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        const QString asidePath = QDir(QFileInfo(path).absolutePath()).filePath(aside.first());
        QCOMPARE(readFile(asidePath), bytes);
        // The path of the moved file appears in exactly one captured line.
        QCOMPARE(g_messages.filter(asidePath).size(), 1);  // the line says where
        // A new store rereads the file written after the move and finds Z2.
        QCOMPARE(PreferencesStore(path).getString("qv_gameZoneCode").value_or(""), QString("Z2"));
    }

    // Settings files are the venue's to place; what sits in their place may be
    // anything. Only a small regular file is read: a FIFO would block the
    // start, /dev/zero or a huge file fill the memory. Nothing is written over
    // what was refused.
    void onlySmallRegularSettingsFilesAreRead_data()
    {
        // reader picks which launcher reader reads, kind what stands at its path, reason a text
        // the report must hold.
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        for (const char *reader : {"venue", "agent"}) {
            QTest::addRow("%s: FIFO", reader) << reader << "fifo" << "is not a regular file";
            QTest::addRow("%s: link to /dev/zero", reader) << reader << "device" << "is not a regular file";
            // 2 MiB is over the 1048576-byte cap the venue and agent reports name; 17 MiB is over
            // the store's 16777216.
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
        // The paths are fixed per reader, so what a previous row left there is removed first.
        QFile::remove(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // 17 << 20 is 17 MiB and 2 << 20 is 2 MiB, each one MiB over its reader's cap.
        const qint64 bigSize = reader == QLatin1String("store") ? 17 << 20 : 2 << 20;
        if (kind == QLatin1String("fifo")) {
            // Opening a FIFO to read waits until a writer appears, so the reader has to refuse it
            // without reading it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else {
            // Good JSON with a token and a bot, padded: read whole it would be taken.
            const QByteArray head = reader == QLatin1String("store")
                ? QByteArray("{\"qv_gameZoneCode\": {\"type\": \"string\", \"value\": \"Z9\"}}")
                : QByteArray("{\"token\": \"big-token\", \"telegramBotRu\": \"https://t.me/big\"}");
            // The head plus spaces come to exactly bigSize bytes and are still valid JSON, so only
            // the size check can refuse the file.
            QVERIFY(writeFile(path, head + QByteArray(bigSize - head.size(), ' ')));
        }
        DeviceAgentSettings agent;
        // The report must hold both the reason and the path it concerns.
        const QString report = readSettings(reader, &agent);
        QVERIFY2(report.contains(reason) && report.contains(path), qPrintable(report));
        if (reader == QLatin1String("venue")) {
            // Refused venue settings leave the value empty and refuse a write, so nothing is
            // written over the refused file.
            QCOMPARE(VenueSettings::value(VenueSettings::kTelegramBotRu), QString());
            QVERIFY(!VenueSettings::setValue(VenueSettings::kTelegramBotRu, QStringLiteral("x")));
        } else if (reader == QLatin1String("agent")) {
            QCOMPARE(agent.token, QString());
        } else {
            // The store moves it aside, kept whole, and starts empty.
            const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({"shared_preferences.json.broken-*"});
            QCOMPARE(aside.size(), 1);
            QCOMPARE(QFileInfo(QFileInfo(path).absoluteDir().filePath(aside.first())).size(), bigSize);
            // Removed so the next row starts clean; the return skips the left-as-it-was checks,
            // since the file no longer sits at the path.
            QDir(QFileInfo(path).absolutePath()).remove(aside.first());
            return;
        }
        // Left as it was.
        const QFileInfo after(path);
        // What is left at the path must be what was put there: the FIFO still exists as neither a
        // file nor a link, the link still points at /dev/zero, the big file keeps its size.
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
        // Three writers use their own fixed settings path; "whole" takes any path, so it gets a
        // link placed next to the target.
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
        // A file in a separate temporary folder stands for someone else's file.
        const QString target = elsewhere.filePath("someone-elses.json");
        const QByteArray before("{}");
        QVERIFY(writeFile(target, before));
        // For the settings writers the link replaces their own settings file.
        const QString link = writer == QLatin1String("whole") ? elsewhere.filePath("link.json") : settingsPath(writer);
        QFile::remove(link);
        QDir().mkpath(QFileInfo(link).absolutePath());
        QVERIFY(QFile::link(target, link));

        QString report;
        bool written = true;
        if (writer == QLatin1String("venue")) {
            // Reading the venue settings is itself a write that must not happen through the link;
            // its report is then replaced by setValue's error text.
            report = readSettings(writer);  // the missing keys would be added
            written = VenueSettings::setValue(VenueSettings::kTelegramBotRu, QStringLiteral("x"), &report);
        } else if (writer == QLatin1String("agent")) {
            DeviceAgentSettings settings;
            settings.token = QStringLiteral("t");
            written = settings.save(&report);
        } else if (writer == QLatin1String("store")) {
            PreferencesStore store(link);
            // Cleared after construction, so only lines from the setString write count.
            g_messages.clear();
            written = store.setString(QStringLiteral("qv_gameZoneCode"), QStringLiteral("Z1"));
            report = g_messages.join(QLatin1Char('\n'));
        } else {
            written = writeWholeFile(link, "new", &report);
        }
        // Every writer must report failure with a text naming the symbolic link, leave the
        // target's bytes alone and leave the link a link.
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
        // 8766 is a port taken as it is; 70000 is above 65535, and a text or a fraction is no port
        // either, so each of those rows expects the default 8765 named.
        QTest::newRow("agent: all right") << "agent" << QByteArray("{\"token\": \"t\", \"packageName\": \"p\", \"port\": 8766}") << QStringList{};
        QTest::newRow("agent: token a number") << "agent" << QByteArray("{\"token\": 123456}") << QStringList{"\"token\"", "no token"};
        QTest::newRow("agent: port too big") << "agent" << QByteArray("{\"port\": 70000}") << QStringList{"\"port\"", "8765"};
        QTest::newRow("agent: port a text") << "agent" << QByteArray("{\"port\": \"8766\"}") << QStringList{"\"port\"", "8765"};
        QTest::newRow("agent: port a fraction") << "agent" << QByteArray("{\"port\": 8766.5}") << QStringList{"\"port\"", "8765"};
        QTest::newRow("agent: game a list") << "agent" << QByteArray("{\"packageName\": [\"a\"]}") << QStringList{"\"packageName\"", "no headset game"};
        QTest::newRow("venue: all right") << "venue" << QByteArray("{\"telegramBotRu\": \"https://t.me/x\", \"creditsPortraits\": [\"a\"]}") << QStringList{};
        // The expected line names the key, why it is wrong and the empty text used in its place.
        QTest::newRow("venue: bot a number") << "venue" << QByteArray("{\"telegramBotRu\": 5}") << QStringList{"\"telegramBotRu\"", "not a text", "\"\" is used"};
        QTest::newRow("venue: portraits an object") << "venue" << QByteArray("{\"creditsPortraits\": {\"a\": 1}}") << QStringList{"\"creditsPortraits\"", "shipped portraits"};
        // One bad entry of two is reported as "1 entries" left out.
        QTest::newRow("venue: portraits with a number") << "venue" << QByteArray("{\"creditsPortraits\": [\"a\", 3]}") << QStringList{"\"creditsPortraits\"", "1 entries", "left out"};
    }
    void wrongTypesInSettingsGetALine()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, json);
        QFETCH(QStringList, line);
        const QString path = settingsPath(reader);
        QVERIFY(writeFile(path, json));
        // Owner-only mode, so the agent's line about files other users can read does not appear
        // and mix with the line checked.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        DeviceAgentSettings agent;
        const QString report = readSettings(reader, &agent);
        if (line.isEmpty()) {
            // Right values must give no line that names the file.
            QVERIFY2(!report.contains(path), qPrintable(report));
        } else {
            // The agent's settings give one error text; the venue's one line per problem.
            const QStringList lines = reader == QLatin1String("agent") ? QStringList{report} : report.split(QLatin1Char('\n'));
            // Passes when a single line holds every expected part; parts spread over several lines
            // do not count.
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
        // Under umask 022 files would come out 0644 and folders 0755, so 0600 and 0700 show the
        // writers set modes themselves; the guard restores the umask even when a check fails.
        const mode_t oldMask = ::umask(022);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        QTemporaryDir home;
        // Two new levels, both of which the store must create owner-only.
        const QString folder = home.filePath("новая/папка");
        const QString path = writer == QLatin1String("store") ? QDir(folder).filePath("shared_preferences.json")
                                                              : settingsPath(writer);
        if (writer != QLatin1String("store")) {
            QFile::remove(path);
            readSettings(writer);  // a missing file is created
        } else {
            PreferencesStore store(path);
            QVERIFY(store.setString(QStringLiteral("qv_gameZoneCode"), QStringLiteral("Z1")));
            // Both the new folder and the new parent it made on the way.
            QCOMPARE(modeOf(folder), 0700);
            QCOMPARE(modeOf(QFileInfo(folder).absolutePath()), 0700);
        }
        QCOMPARE(modeOf(path), 0600);

        // One left readable by an earlier version.
        QVERIFY(writeFile(path, writer == QLatin1String("store") ? QByteArray("{}") : QByteArray(R"({"token": "secret"})")));
        // 0644, as an earlier version could have left it.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        if (writer == QLatin1String("store")) {
            // Building the store alone tightens the file, with no write.
            PreferencesStore reread(path);  // the PIN is in there: tightened at once
            QCOMPARE(modeOf(path), 0600);
        } else if (writer == QLatin1String("agent")) {
            // For the agent the test checks the report, which must say other users can read and
            // name the path.
            const QString report = readSettings(writer);
            QVERIFY2(report.contains(QStringLiteral("other users")) && report.contains(path), qPrintable(report));
        } else {
            readSettings(writer);
            // The venue file is owner-only after a successful write.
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
        // Umask 0 makes a plain mkdir give 0777, so each 0700 checked below was set on purpose.
        const mode_t oldMask = ::umask(0);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        QTemporaryDir home;
        // The name mixes a space and two non-Latin scripts.
        const QString top = home.filePath(QStringLiteral("данные 数据"));
        QString made; // the deepest folder made
        if (maker == QLatin1String("data folder")) {
            // persistedIdFile puts its folder under XDG_DATA_HOME; the guard puts the old value
            // back even if a check returns early.
            const QByteArray oldData = qgetenv("XDG_DATA_HOME");
            const auto restoreData = qScopeGuard([oldData] { qputenv("XDG_DATA_HOME", oldData); });
            qputenv("XDG_DATA_HOME", QFile::encodeName(top));
            const QString file = stable_device_id::persistedIdFile();
            QVERIFY(file.startsWith(QDir::toNativeSeparators(top)));
            made = QFileInfo(file).absolutePath();
        } else if (maker.startsWith(QLatin1String("whole file"))) {
            made = QDir(top).filePath(QStringLiteral("a/b"));
            // Both access kinds must leave the folders 0700; the file's access setting does not
            // loosen its folders.
            const FileAccess access = maker.endsWith(QLatin1String("owner only")) ? FileAccess::OwnerOnly
                                                                                   : FileAccess::Default;
            QVERIFY(writeWholeFile(QDir(made).filePath(QStringLiteral("f.json")), "{}", nullptr, access));
        } else if (maker == QLatin1String("version folder")) {
            // Four new levels under top, all made by makeFolder.
            made = QDir(top).filePath(QStringLiteral("Zone/2.2.0/Game/Content"));
            QVERIFY(makeFolder(made));
        } else {
            made = QDir(top).filePath(QStringLiteral("Games/Root"));
            // The root does not exist yet; the check is expected to make it and give it back.
            QVERIFY(checkDownloadsRoot(made).root.has_value());
        }
        QVERIFY2(QFileInfo(made).isDir(), qPrintable(made));
        // Walks from the deepest folder up while the path is at least as long as top, so top
        // itself is checked and home is not: top/a/b, then top/a, then top. A failing mode is
        // printed in octal.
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
        // With no vendor the launcher's folders sit right under the XDG folders.
        QTest::newRow("no vendor name") << "";
    }
    void openFoldersTightenedAtStart()
    {
        QFETCH(QString, vendor);
        const mode_t oldMask = ::umask(0);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        QTemporaryDir home;
        // Points the three XDG variables into home and sets the vendor as organisation name; the
        // destructor puts both back.
        const OwnLocations locations(home.path(), vendor);
        for (const QString &folder : locations.folders()) {
            QVERIFY(QDir().mkpath(folder));
            // Each folder starts open to all, as an earlier version could have left it.
            QCOMPARE(modeOf(folder), 0777);
        }
        QCOMPARE(tightenOwnFolders(), QStringList());
        for (const QString &folder : locations.folders()) {
            const QString above = QFileInfo(folder).absolutePath();
            // base is the XDG folder itself: two levels above the launcher's folder with a vendor,
            // one without.
            const QString base = vendor.isEmpty() ? above : QFileInfo(above).absolutePath();
            QVERIFY2(modeOf(folder) == 0700, qPrintable(QStringLiteral("%1: %2").arg(folder).arg(modeOf(folder), 0, 8)));
            if (!vendor.isEmpty())
                QVERIFY2(modeOf(above) == 0700, qPrintable(QStringLiteral("%1: %2").arg(above).arg(modeOf(above), 0, 8)));
            // The XDG folder is not the launcher's, so it keeps its 0777.
            QCOMPARE(modeOf(base), 0777);
        }
    }

    // must not switch it off, and a launcher that crashed leaves nothing that
    // keeps the next one out.
    void oneLauncherGuard_data()
    {
        // fullDisk gives every child a file-size limit of 0; runtime picks how XDG_RUNTIME_DIR is
        // set; firstCrashes kills the first child before the later one starts; second is the line
        // the later one must print first.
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
        // Owner-only, as a session runtime folder is.
        QVERIFY(QFile::setPermissions(runtimeFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString missing = home.filePath("no such folder");
        // Where Qt would put a socket without a runtime folder: a file here, so
        // that no socket can be made there (a missing one would mean "/").
        const QString notAFolder = home.filePath("tmp");
        QVERIFY(writeFile(notAFolder, "not a folder"));
        // Every child of a row gets the same environment and the same limit.
        auto start = [&](QProcess &child) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (runtime == QLatin1String("folder")) {
                env.insert("XDG_RUNTIME_DIR", runtimeFolder.path());
            } else {
                if (runtime == QLatin1String("missing"))
                    env.insert("XDG_RUNTIME_DIR", missing);
                else
                    env.remove("XDG_RUNTIME_DIR");
                // Without a usable runtime folder, TMPDIR is a regular file, so no socket can be
                // made in a temporary folder either.
                env.insert("TMPDIR", notAFolder);
            }
            child.setProcessEnvironment(env);
            if (fullDisk)
                child.setChildProcessModifier([] {
                    // A limit of 0 lets no file grow at all, so the guard must work without
                    // writing to any file.
                    const rlimit limit{0, 0};
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                    ::signal(SIGXFSZ, SIG_IGN);
                });
            // All children guard the same data folder.
            child.start(QV_FULL_DISK_CHILD, {QStringLiteral("guard"), folder});
        };
        // Waits up to 10 s per read for a whole line; if none comes it returns an empty string,
        // which then fails the comparison.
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
        // Nothing of the guard shows in either folder while it is held, so a killed holder leaves
        // nothing behind there.
        QCOMPARE(dataEntries(), QStringList());
        // The named runtime folder that does not exist was not created.
        QVERIFY(!QFileInfo::exists(missing));
        if (firstCrashes) {
            // kill sends SIGKILL, so the first child gets no chance to clean up, yet the later
            // start must still acquire.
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
        // The holder prints "asked" and quits once a refused start has asked for its window.
        QCOMPARE(firstLine(holder), QStringLiteral("asked"));
        // Every child must end; a child never started is already NotRunning.
        for (QProcess *child : {&first, &later, &third})
            QVERIFY(child->state() == QProcess::NotRunning || child->waitForFinished(10000));
        // After all have exited the folders are still empty.
        QCOMPARE(dataEntries(), QStringList());
    }

    // A second launcher finds the first, asks for its window and leaves
    // without writing a thing.
    void secondLauncherLeavesTheFirstAlone()
    {
        QTemporaryDir home;
        const QString data = home.filePath("data");
        const QString folder = QDir(data).filePath("Holvane/Launcher");
        // The guard is held in this process, in the data folder the launcher derives from home.
        SingleInstance first(folder);
        QVERIFY(first.acquire());
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        // Runs the real launcher with home as its home folder and collects its output and exit
        // code.
        const testsupport::LauncherRun second = testsupport::runSecondLauncher(QV_LAUNCHER, home.path(), {});
        QVERIFY(second.finished);
        const QString output = second.output;
        QCOMPARE(second.exitCode, 0);
        QVERIFY2(output.contains("already running"), qPrintable(output));
        // The request may already have arrived while the second launcher ran, so the count is
        // checked before waiting.
        QVERIFY(asked.count() > 0 || asked.wait(5000));

        // The second launcher added nothing to the data folder and made no log or config folder.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QVERIFY(!QDir(home.path()).exists("logs"));
        QVERIFY(!QDir(home.path()).exists("config/Holvane"));

        // Another lock-holder in the same folder is refused too.
        SingleInstance again(folder);
        // A second guard in this same process is refused too, and its request reaches the first,
        // raising the spy again.
        QVERIFY(!again.acquire());
        QVERIFY(asked.wait(5000));
    }
};

// Runs the suite with a QCoreApplication only, since no test needs a GUI.
QTEST_GUILESS_MAIN(TestAppState)
#include "test_app_state.moc"
