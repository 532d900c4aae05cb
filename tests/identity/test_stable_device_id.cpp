// The stable identifier: the stored file first, then the PowerShell / WMIC
// chain run for real against fake tools on PATH, then the OS machine id.
#include "launcher/actions/data_action_support.h"
#include "launcher/actions/system_id_wait.h"
#include "launcher/app/start_up.h"
#include "launcher/app_state.h"
#include "launcher/backend/api_requests/api_calls.h"
#include "launcher/environment_values.h"
#include "launcher/custom_code/actions/stable_device_id.h"
#include "launcher/custom_code/platform/hardware_identity.h"
#include "launcher/custom_code/platform/shell_hardware_query.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_tools.h"
#include "tests/support/console_capture.h"
#include "tests/support/root_rows.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::FakeTools;

namespace {

// Every test reads the console through this one shared list, and init() empties it, so each count
// below covers a single test.
QStringList &consoleLines = testsupport::capturedLines();

// The Windows side of the identity, with a chosen OS machine id.
class ShellIdentity : public HardwareIdentity
{
public:
    // Left empty, the OS machine id is missing. init() sets a usable value before each test, and a
    // test may overwrite it, as "{}" does below.
    std::optional<QString> osId;
    // The three hardware queries go to the real PowerShell/WMIC chain, so each test steers their
    // answers only through the fake tools it puts on PATH.
    QString productUuid(const IdentityLog &log) override { return ShellHardwareValues::productUuid(log); }
    QString baseboardSerial(const IdentityLog &log) override { return ShellHardwareValues::baseboardSerial(log); }
    QString diskSerial(const IdentityLog &log) override { return ShellHardwareValues::diskSerial(log); }
    std::optional<QString> osMachineId() override { return osId; }
    QString osMachineIdSourceName() const override { return QStringLiteral("os id"); }
};

// A first start on a slow PC: the product UUID query answers only when let go.
class SlowIdentity : public HardwareIdentity
{
public:
    // Starts with no permits, so productUuid blocks until the test releases one.
    QSemaphore answer;
    QString productUuid(const IdentityLog &) override
    {
        // The timeout bounds the block at 10 s even if nothing is ever released. The result is
        // ignored, and the same UUID comes back either way.
        answer.tryAcquire(1, 10000);
        return QStringLiteral("SLOW-UUID");
    }
    QString baseboardSerial(const IdentityLog &) override { return QStringLiteral("BOARD"); }
    QString diskSerial(const IdentityLog &) override { return QStringLiteral("DISK"); }
    std::optional<QString> osMachineId() override { return std::nullopt; }
    QString osMachineIdSourceName() const override { return QStringLiteral("os id"); }
};

// Start-up's identity step, waited for through what the backend calls wait on.
void startIdentityAndWait()
{
    // Runs start-up's identity step, then registers a callback through the same deferral the
    // backend calls use. The QTRY loop spins the event loop until that callback has run.
    bool known = false;
    startSystemId();
    QVERIFY(data_actions::deferUntilSystemId([&known] { known = true; }));
    QTRY_VERIFY_WITH_TIMEOUT(known, 10000);
}

// POSIX single-quoting: each ' becomes '\'' (close, escaped quote, reopen). For example, it's
// becomes 'it'\''s', so any text reaches printf as one argument.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

// A shell that prints the given output per query.
QString shellScript(const QString &uuid, const QString &board, const QString &disk)
{
    // Matches on "$*", all arguments joined, so the WMI class name may appear anywhere in the
    // command line. printf '%s' adds no newline and expands no escapes, so BOMs, CR LF and spaces
    // in the text reach the parser exactly as given. A command that matches nothing prints
    // nothing.
    return QStringLiteral("case \"$*\" in\n"
                          "*ComputerSystemProduct*) printf '%s' %1;;\n"
                          "*BaseBoard*) printf '%s' %2;;\n"
                          "*DiskDrive*) printf '%s' %3;;\n"
                          "esac")
        .arg(quoted(uuid), quoted(board), quoted(disk));
}

QString wmicScript(const QString &uuid, const QString &board, const QString &disk)
{
    // WMIC is told apart by its first argument alone (csproduct, baseboard or diskdrive), unlike
    // the shells, which are matched on the whole command line.
    return QStringLiteral("case \"$1\" in\n"
                          "csproduct) printf '%s' %1;;\n"
                          "baseboard) printf '%s' %2;;\n"
                          "diskdrive) printf '%s' %3;;\n"
                          "esac")
        .arg(quoted(uuid), quoted(board), quoted(disk));
}

QString readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file yields a marker text rather than an empty string, so an expected empty
    // content cannot pass by accident.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

// One ShellIdentity is installed for the whole run. init() puts the id file, OS id, time limit,
// console and system id back before each test, so tests do not depend on their order.
class TestStableDeviceId : public QObject
{
    Q_OBJECT
    ShellIdentity identity;
    QString idFile;

private Q_SLOTS:
    void initTestCase()
    {
        // The identity must be installed before any query runs; the file path is fetched once and
        // kept for all tests.
        stable_device_id::setHardwareIdentity(&identity);
        idFile = stable_device_id::persistedIdFile();
        QVERIFY(!idFile.isEmpty());
        QVERIFY(idFile.endsWith(QStringLiteral("machine_id.txt")));
        // The filter drops console lines that begin with the given fixed notice, so they never
        // count toward the line counts the tests check.
        testsupport::startCapturingConsole([](const QString &text) { return !text.startsWith(QStringLiteral("Логирование выключено")); });
    }
    void init()
    {
        QFile::remove(idFile);
        // A test leaves a directory at the file's path, which QFile::remove cannot delete, so the
        // path is also cleared as a directory.
        QDir(idFile).removeRecursively();
        identity.osId = QStringLiteral("os-machine-id");
        // One test lowers the limit to 300 ms; this puts the default back.
        shell_hardware_query::setTimeLimit(shell_hardware_query::defaultTimeLimitMs);
        consoleLines.clear();
        QVAppState::instance()->systemID.clear();
    }
    void cleanupTestCase() { testsupport::stopCapturingConsole(); }

    // The stored id is used trimmed, but the file keeps its padding, and no tool is run at all.
    // The system id is then the SHA-256 of the trimmed text.
    void storedIdIsTrimmedAndNotRewritten()
    {
        FakeTools tools;
        writeFile(idFile, "  stored-id \n");
        QCOMPARE(getStableDeviceID(), std::optional<QString>(QStringLiteral("stored-id")));
        QCOMPARE(readFile(idFile), QStringLiteral("  stored-id \n"));
        QVERIFY(tools.calls().isEmpty());
        startIdentityAndWait();
        QCOMPARE(QVAppState::instance()->systemID, calculateSHA256(QStringLiteral("stored-id")));
    }

    void sha256IsLowerHex()
    {
        // The well-known SHA-256 test vector for "abc", in lower-case hex.
        QCOMPARE(calculateSHA256(QStringLiteral("abc")),
                 QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }

    // Only "powershell" exists, so each of the three queries first fails on pwsh, giving three
    // errors. The outputs show the cleaning: the BOM and padding are dropped from the UUID, the
    // "none" line is passed over for the next board line, and a blank first disk line is skipped.
    void missingFirstShell()
    {
        FakeTools tools;
        tools.add(QStringLiteral("powershell"),
                  shellScript(QString(QChar(0xFEFF)) + QStringLiteral("  UUID-1\r\n"), QStringLiteral("none\r\nBOARD-2\r\n"),
                              QStringLiteral("\r\n DISK-3 \r\n")));
        const auto id = getStableDeviceID();
        QCOMPARE(id.value_or(QStringLiteral("<none>")), QStringLiteral("UUID-1:BOARD-2:DISK-3"));
        QCOMPARE(consoleLines.filter(QRegularExpression(QStringLiteral("^pwsh error: "))).size(), 3);
        QCOMPARE(readFile(idFile), QStringLiteral("UUID-1:BOARD-2:DISK-3"));
        QCOMPARE(tools.calls().first(),
                 QStringLiteral("powershell -NoProfile -Command Get-CimInstance Win32_ComputerSystemProduct | Select -ExpandProperty UUID"));
    }

    // With a 300 ms limit, each query gives up on the hanging pwsh and moves on to powershell. The
    // 8000 ms bound is loose, well above three cut-offs.
    void hangingShellIsCutOff()
    {
        FakeTools tools;
        tools.addHanging(QStringLiteral("pwsh"));
        tools.add(QStringLiteral("powershell"), shellScript(QStringLiteral("U"), QStringLiteral("B"), QStringLiteral("D")));
        shell_hardware_query::setTimeLimit(300);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(getStableDeviceID(), std::optional<QString>(QStringLiteral("U:B:D")));
        QVERIFY(timer.elapsed() < 8000);
        QCOMPARE(consoleLines.filter(QStringLiteral("pwsh error: no answer within 300 ms")).size(), 3);
    }

    // Every shell line is a placeholder, so all three values come from WMIC's key=value output.
    // "serialnumber =  B 1 " shows that the key matches in any case and the value is trimmed but
    // keeps its inner space. An empty disk serial leaves the third field empty.
    void wmicFallback()
    {
        FakeTools tools;
        // Both shells answer only placeholders; WMIC has the values.
        const QString junk = QStringLiteral("To Be Filled By O.E.M.\r\n----\r\n");
        tools.add(QStringLiteral("pwsh"), shellScript(junk, junk, junk));
        tools.add(QStringLiteral("powershell"), shellScript(junk, junk, junk));
        tools.add(QStringLiteral("wmic"),
                  wmicScript(QStringLiteral("\r\n\r\nUUID=AB-CD\r\n\r\n"), QStringLiteral("serialnumber =  B 1 \r\n\r\n"),
                             QStringLiteral("SerialNumber=\r\n")));
        QCOMPARE(getStableDeviceID(), std::optional<QString>(QStringLiteral("AB-CD:B 1:")));
        QVERIFY(tools.calls().contains(QStringLiteral("wmic diskdrive where index=0 get SerialNumber /format:value")));
        QVERIFY(consoleLines.filter(QStringLiteral("error")).isEmpty());
    }

    // An all-F UUID counts as a placeholder, so its field is left empty, yet the id with two other
    // values is still accepted.
    void placeholderUuidLeavesItsPlaceEmpty()
    {
        FakeTools tools;
        tools.add(QStringLiteral("pwsh"), shellScript(QStringLiteral("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"),
                                                      QStringLiteral("BOARD"), QStringLiteral("DISK")));
        QCOMPARE(getStableDeviceID(), std::optional<QString>(QStringLiteral(":BOARD:DISK")));
    }

    // The board placeholder is matched in any case and the disk is empty, which leaves two of
    // three fields empty. That weak id gives way to the OS id, which is also stored.
    void weakIdFallsBackToOsIdMasked()
    {
        FakeTools tools;
        tools.add(QStringLiteral("pwsh"), shellScript(QStringLiteral("UUID-SECRET-123456"),
                                                      QStringLiteral("DeFaUlT sTrInG"), QString()));
        tools.add(QStringLiteral("powershell"), QString());
        tools.add(QStringLiteral("wmic"), QString());
        QCOMPARE(getStableDeviceID(), std::optional<QString>(QStringLiteral("os-machine-id")));
        QCOMPARE(readFile(idFile), QStringLiteral("os-machine-id"));
        const QStringList weak = consoleLines.filter(QStringLiteral("weak windows id"));
        // The 18-character UUID is logged as 14 stars and its last 4 characters, followed by the
        // two empty fields.
        QCOMPARE(weak, QStringList{QStringLiteral("getStableDeviceID: weak windows id \"**************3456::\" (empty=2)")});
        QVERIFY(consoleLines.contains(QStringLiteral("getStableDeviceID: primary id invalid (\"null\"), falling back to os id")));
        for (const QString &line : consoleLines)
            QVERIFY2(!line.contains(QStringLiteral("UUID-SECRET")), qPrintable(line));
    }

    // A stored id that is only separators and spaces is rejected; the queried id is used and
    // overwrites the file.
    void invalidStoredIdIsReplaced()
    {
        FakeTools tools;
        tools.add(QStringLiteral("pwsh"), shellScript(QStringLiteral("U"), QStringLiteral("B"), QStringLiteral("D")));
        writeFile(idFile, " :-: - \n");
        QCOMPARE(getStableDeviceID(), std::optional<QString>(QStringLiteral("U:B:D")));
        QCOMPARE(readFile(idFile), QStringLiteral("U:B:D"));
    }

    // With no tools, each of the three queries fails through to WMIC, and "{}" is refused as an OS
    // id. So no id results, the system id stays empty and nothing is written.
    void nothingValidLeavesSystemIdEmpty()
    {
        FakeTools tools;  // no tools at all
        identity.osId = QStringLiteral("{}");
        startIdentityAndWait();
        QCOMPARE(QVAppState::instance()->systemID, QString());
        QVERIFY(consoleLines.contains(QStringLiteral("getStableDeviceID: failed to obtain any valid device id")));
        QCOMPARE(consoleLines.filter(QStringLiteral("wmic fallback error: ")).size(), 3);
        QVERIFY(!QFile::exists(idFile));
    }

    // A failed write is logged once but does not stop the id from being returned.
    void unwritableFileStillGivesTheId()
    {
        FakeTools tools;
        tools.add(QStringLiteral("pwsh"), shellScript(QStringLiteral("U"), QStringLiteral("B"), QStringLiteral("D")));
        QVERIFY(QDir().mkpath(idFile));  // a folder where the file should be
        QCOMPARE(getStableDeviceID(), std::optional<QString>(QStringLiteral("U:B:D")));
        QCOMPARE(consoleLines.filter(QStringLiteral("getStableDeviceID: write persisted error: ")).size(), 1);
    }

    // A stored id that another user put in our folder is not read, and ours
    // takes its place.
    void storedIdOfAnotherUserIsNotRead()
    {
        // Handing a file to another user needs privileges, so the test is skipped, with the
        // reason, where that is not possible.
        if (const QString why = testsupport::cannotGiveFilesAway(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const passwd *nobody = ::getpwnam("nobody");
        FakeTools tools;
        tools.add(QStringLiteral("pwsh"), shellScript(QStringLiteral("U"), QStringLiteral("B"), QStringLiteral("D")));
        writeFile(idFile, "hers");
        // Gives the file to "nobody", so its owner differs from the effective user.
        QCOMPARE(::chown(QFile::encodeName(idFile).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        QCOMPARE(getStableDeviceID(), std::optional<QString>(QStringLiteral("U:B:D")));
        QCOMPARE(readFile(idFile), QStringLiteral("U:B:D"));
        // The replacement file belongs to the running user again.
        QCOMPARE(QFileInfo(idFile).ownerId(), ::geteuid());
    }

    // The file holds what the device hash is made of: the user's only, and
    // one left readable by an earlier version is tightened when read.
    void storedIdIsOwnerOnly()
    {
        // Under umask 022, a new file would be readable by group and others, so the check below
        // shows the code clears those bits itself. The guard restores the mask on any exit.
        const mode_t oldMask = ::umask(022);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        FakeTools tools;
        tools.add(QStringLiteral("pwsh"), shellScript(QStringLiteral("U"), QStringLiteral("B"), QStringLiteral("D")));
        QCOMPARE(getStableDeviceID(), std::optional<QString>(QStringLiteral("U:B:D")));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QCOMPARE(QFile::permissions(idFile) & others, QFile::Permissions());
        // Reopens the file to group and others, as an older file might be, to check that the next
        // read tightens it.
        QVERIFY(QFile::setPermissions(idFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        QCOMPARE(getStableDeviceID(), std::optional<QString>(QStringLiteral("U:B:D")));
        QCOMPARE(QFile::permissions(idFile) & others, QFile::Permissions());
    }

    void asyncRunsOffTheEventLoop()
    {
        FakeTools tools;
        tools.add(QStringLiteral("pwsh"), shellScript(QStringLiteral("U"), QStringLiteral("B"), QStringLiteral("D")));
        // The outer optional tells whether the callback ran at all; the inner one is the id it was
        // given, which may itself be empty.
        std::optional<std::optional<QString>> result;
        QObject context;
        getStableDeviceIDAsync(&context, [&](std::optional<QString> id) { result = id; });
        // The callback must not run inside the call; it arrives later through the event loop.
        QVERIFY(!result);
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
        QCOMPARE(*result, std::optional<QString>(QStringLiteral("U:B:D")));
    }

    // A first start does not wait for slow hardware queries: start-up's step
    // returns at once, and a zone-record read asked for meanwhile goes out
    // only once the hash is known, carrying it.
    void startUpDoesNotWaitForTheId()
    {
        // Static, because a worker may still be blocked in productUuid after this test returns and
        // must find the object alive.
        static SlowIdentity slow; // outlives a worker still in its query
        stable_device_id::setHardwareIdentity(&slow);
        // On every exit, this frees a blocked worker and reinstalls the shared identity.
        const auto restore = qScopeGuard([&] {
            slow.answer.release();
            stable_device_id::setHardwareIdentity(&identity);
        });
        testsupport::FakeBackend backend;
        QVERIFY(backend.start());
        const QString devices = QStringLiteral("/functions/v1/get_launcher_device_v1");
        backend.setReply(devices, testsupport::FakeReply::json(QJsonArray{}));
        backend.setReply(QStringLiteral("/functions/v1/update_launcher_version_v1"),
                         testsupport::FakeReply::json(QJsonObject{}));
        auto &env = QVDevEnvironmentValues::instance();
        env.serviceAPIUrl = backend.baseUrl();
        env.serviceAPIKey = QStringLiteral("anon");
        env.serviceFunctionsSecret = QStringLiteral("secret");

        // Returns while productUuid is still blocked.
        startSystemId();
        // The query still waits: nothing is known yet, nothing written.
        QCOMPARE(QVAppState::instance()->systemID, QString());
        QVERIFY(!QFile::exists(idFile));
        bool read = false;
        data_actions::runGetDevice(nullptr, [&read] { read = true; });
        // A probe of the same call, sent after it on the same way out: once
        // its answer is back, a read that had gone out at once would have
        // reached the backend before it.
        bool probed = false;
        QObject probeContext;
        // Sends "probe" as the device hash on the same call. Once its answer is back, any read
        // sent at once would already be in the backend's log ahead of it.
        ServiceAPIFunctionsGroup::getDevicesCall.call(QStringLiteral("probe"), &probeContext,
                                                      [&probed](const ApiCallResponse &) { probed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(probed, 10000);
        // Collects device_hash from each request to the devices endpoint, in the order received.
        const auto hashes = [&] {
            QStringList sent;
            for (const auto &request : backend.requestsTo(devices))
                sent << QJsonDocument::fromJson(request.body).object().value(QStringLiteral("device_hash")).toString();
            return sent;
        };
        QCOMPARE(hashes(), QStringList{QStringLiteral("probe")});
        QVERIFY(!read);

        // Releasing the query lets the id become "SLOW-UUID:BOARD:DISK"; the deferred read then
        // goes out after the probe, carrying that id's hash.
        slow.answer.release();
        QTRY_VERIFY_WITH_TIMEOUT(read, 10000);
        const QString hash = calculateSHA256(QStringLiteral("SLOW-UUID:BOARD:DISK"));
        QCOMPARE(QVAppState::instance()->systemID, hash);
        QCOMPARE(hashes(), (QStringList{QStringLiteral("probe"), hash}));
    }
};

QV_TEST_GUILESS_MAIN_WITH_ROOT_ROWS(TestStableDeviceId)
#include "test_stable_device_id.moc"
