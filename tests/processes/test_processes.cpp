// Game scripts and the host checks, run for real: shell scripts under the
// version folder's Windows names, and a copy of `sleep` as the game server.
#include "launcher/custom_code/actions/host_checks.h"
#include "launcher/custom_code/actions/launch_process.h"
#include "tests/support/script_files.h"

#include <QDir>
#include <QNetworkInterface>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct RunResult
{
    QStringList output;
    QStringList errors;
    int exitCode = -100;
};

RunResult run(const QString &path, const QString &arguments)
{
    RunResult result;
    bool finished = false;
    QObject context;
    launchProcess(
        path, arguments, &context, [&](const QString &text) { result.output << text; },
        [&](const QString &text) { result.errors << text; },
        [&](int code) {
            result.exitCode = code;
            finished = true;
        });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(finished, 10000); }();
    return result;
}

} // namespace

class TestProcesses : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_version;

    // A script in the style of the version folder: not executable, so it runs
    // with /bin/sh, as a Windows batch file runs with cmd.exe.
    QString writeScript(const QString &relativePath, const QByteArray &body, bool executable = false)
    {
        const QString path = m_version.filePath(relativePath);
        testsupport::writeScriptFile(path, body, executable);
        return path;
    }

private slots:
    void launchProcess_reportsOutputAndExitCode_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("joinedOutput");
        QTest::addColumn<int>("exitCode");

        QTest::newRow("trimmed line") << QByteArray("printf '   ready to serve  \\n'\n") << QString()
                                      << "ready to serve" << 0;
        QTest::newRow("several lines in one chunk") << QByteArray("printf 'one\\ntwo\\n'\n") << QString()
                                                    << "one\ntwo" << 0;
        QTest::newRow("standard error") << QByteArray("echo '  port in use ' >&2\nexit 2\n") << QString()
                                        << "ERROR: port in use" << 2;
        QTest::newRow("exit code") << QByteArray("exit 7\n") << QString() << "" << 7;
        QTest::newRow("one argument") << QByteArray("printf '%s|' \"$@\"; printf '%d' $#\n")
                                      << "logDisabled" << "logDisabled|1" << 0;
        QTest::newRow("no arguments") << QByteArray("printf '%d' $#\n") << "" << "0" << 0;
        QTest::newRow("double blank gives empty argument")
            << QByteArray("printf '%s|' \"$@\"; printf '%d' $#\n") << "a  b" << "a||b|3" << 0;
        QTest::newRow("bad byte replaced") << QByteArray("printf 'Сервер \\377 ok'\n") << QString()
                                           << QString::fromUtf8("Сервер \xEF\xBF\xBD ok") << 0;
        QTest::newRow("crash") << QByteArray("echo before\nkill -SEGV $$\n") << QString() << "before" << -1;
    }

    void launchProcess_reportsOutputAndExitCode()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, arguments);
        QFETCH(QString, joinedOutput);
        QFETCH(int, exitCode);

        const QString path = writeScript(QStringLiteral("Windows_Server/Run.bat"), script);
        const RunResult result = run(path, arguments);
        QCOMPARE(result.errors, QStringList());
        QCOMPARE(result.output.join(u'\n'), joinedOutput);
        QCOMPARE(result.exitCode, exitCode);
    }

    void launchProcess_runsExecutableDirectly()
    {
        const QString path = writeScript(QStringLiteral("Windows_Admin/HolvaneGamesClient.exe"),
                                         "#!/bin/sh\necho \"client $1\"\nexit 0\n", true);
        const RunResult result = run(path, QStringLiteral("x"));
        QCOMPARE(result.output, QStringList{QStringLiteral("client x")});
        QCOMPARE(result.exitCode, 0);
    }

    // Arguments reach the program as they are: no shell ever reads them.
    void launchProcess_neverInterpretsArguments()
    {
        const QString marker = m_version.filePath(QStringLiteral("pwned"));
        const QString path = writeScript(QStringLiteral("install.bat"), "printf '%s' \"$1\"\n");
        const QString argument = QStringLiteral("$(touch%1)").arg(marker);
        const RunResult result = run(path, argument);
        QCOMPARE(result.output, QStringList{argument});
        QVERIFY(!QFile::exists(marker));
    }

    // The system's reason alone ("execvp: Permission denied") does not tell
    // the support line which program would not start.
    void launchProcess_programThatCannotStart_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("onDisk");
        QTest::newRow("missing script") << "Windows_Server/Kill_missing.bat" << false;
        QTest::newRow("client not executable") << "Windows_Admin/HolvaneGamesClient.exe" << true;
    }
    void launchProcess_programThatCannotStart()
    {
        QFETCH(QString, program);
        QFETCH(bool, onDisk);
        const QString path = onDisk ? writeScript(program, "#!/bin/sh\nexit 0\n", false) : m_version.filePath(program);
        const RunResult result = run(path, QStringLiteral("logDisabled"));
        QCOMPARE(result.exitCode, -1);
        QCOMPARE(result.output, QStringList());
        QCOMPARE(result.errors.size(), 1);
        const QString error = result.errors.first();
        QVERIFY2(error.startsWith(QLatin1String("Error: ")), qPrintable(error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
        if (onDisk)
            QVERIFY2(error.contains(QLatin1String("Permission denied")), qPrintable(error));
    }

    // A screen that closed while its script ran gets nothing afterwards.
    void launchProcess_dropsResultsForGoneContext()
    {
        const QString path = writeScript(QStringLiteral("slow.bat"), "sleep 0.3\necho late\n");
        int calls = 0;
        auto *context = new QObject;
        launchProcess(
            path, {}, context, [&](const QString &) { ++calls; }, [&](const QString &) { ++calls; },
            [&](int) { ++calls; });
        delete context;
        QProcess witness;
        witness.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.6")});
        QVERIFY(witness.waitForFinished(5000));
        QTest::qWait(100);
        QCOMPARE(calls, 0);
    }

    void checkGameServerRun_findsServerByProgramName()
    {
        const QString sleepPath = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!sleepPath.isEmpty());

        auto check = [] {
            std::optional<GameServerCheckResult> answer;
            QObject context;
            checkGameServerRun(&context, [&](GameServerCheckResult result) { answer = result; });
            [&] { QTRY_VERIFY(answer.has_value()); }();
            return answer.value_or(GameServerCheckResult{false, QStringLiteral("no answer")});
        };

        GameServerCheckResult before = check();
        QCOMPARE(before.error, QString());
        QVERIFY(!before.isRunning);

        // Another letter case of the name is another program.
        const QString wrongCase = m_version.filePath(QStringLiteral("holvanegamesserver.exe"));
        QVERIFY(QFile::copy(sleepPath, wrongCase));
        QProcess other;
        other.start(wrongCase, {QStringLiteral("30")});
        QVERIFY(other.waitForStarted());
        QVERIFY(!check().isRunning);

        const QString serverPath = m_version.filePath(QStringLiteral("Windows_Server/HolvaneGamesServer.exe"));
        QDir().mkpath(QFileInfo(serverPath).path());
        QVERIFY(QFile::copy(sleepPath, serverPath));
        QProcess server;
        server.start(serverPath, {QStringLiteral("30")});
        QVERIFY(server.waitForStarted());
        const GameServerCheckResult running = check();
        QCOMPARE(running.error, QString());
        QVERIFY(running.isRunning);

        server.kill();
        QVERIFY(server.waitForFinished());
        QVERIFY(!check().isRunning);
        other.kill();
        other.waitForFinished();
    }

    void getNetworkAdaptersCount_answers()
    {
        // The adapters that are up, running and not the loopback, as the
        // system lists them.
        int expected = 0;
        for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
            const auto flags = interface.flags();
            expected += flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
                && !flags.testFlag(QNetworkInterface::IsLoopBack);
        }
        int count = -1;
        QObject context;
        getNetworkAdaptersCount(&context, [&](int value) { count = value; });
        QTRY_VERIFY(count != -1);
        QCOMPARE(count, expected);
    }
};

QTEST_GUILESS_MAIN(TestProcesses)
#include "test_processes.moc"
