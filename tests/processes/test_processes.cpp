// Game scripts and the host checks, run for real: shell scripts under the
// version folder's Windows names, and a copy of `sleep` as the game server.
#include "launcher/custom_code/actions/host_checks.h"
#include "launcher/custom_code/actions/process_job.h"
#include "launcher/custom_code/platform/process_list.h"
#include "tests/support/live_processes.h"
#include "tests/support/script_files.h"

#include <QDir>
#include <QNetworkInterface>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct RunResult
{
    QStringList output;
    // "output" and "finished" in the order they came.
    QStringList events;
    int exitCode = -100;
    QString error;
};

// Runs the job until it has gone: it deletes itself once it has ended, so
// whatever it emitted is in the result.
RunResult run(const QString &path, const QString &arguments)
{
    RunResult result;
    auto *job = new ProcessJob(ProcessInput{path, arguments, QString()});
    QObject::connect(job, &ProcessJob::output, [&](const QString &text) {
        result.output << text;
        result.events << QStringLiteral("output");
    });
    QObject::connect(job, &ProcessJob::finished, [&](const ProcessResult &end) {
        result.exitCode = end.exitCode;
        result.error = end.error;
        result.events << QStringLiteral("finished");
    });
    QSignalSpy gone(job, &QObject::destroyed);
    job->start();
    if (!gone.wait(10000))
        qWarning("the job did not end");
    return result;
}

using testsupport::isAlive;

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
    void processJob_reportsOutputAndExitCode_data()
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
        QTest::newRow("output spread over time") << QByteArray("printf a\nsleep 0.2\nprintf b\nexit 4\n") << QString()
                                                 << "ab" << 4;
    }

    void processJob_reportsOutputAndExitCode()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, arguments);
        QFETCH(QString, joinedOutput);
        QFETCH(int, exitCode);

        const QString path = writeScript(QStringLiteral("Windows_Server/Run.bat"), script);
        const RunResult result = run(path, arguments);
        QCOMPARE(result.error, QString());
        // Chunks are the program's writes as the pipe gives them: two quick
        // writes may come as one chunk or as two.
        QCOMPARE(result.output.join(QString()), joinedOutput);
        QCOMPARE(result.exitCode, exitCode);
        // Every output before the one end.
        QCOMPARE(result.events.count(QStringLiteral("finished")), 1);
        QCOMPARE(result.events.last(), QStringLiteral("finished"));
    }

    void processJob_runsExecutableDirectly()
    {
        const QString path = writeScript(QStringLiteral("Windows_Admin/HolvaneGamesClient.exe"),
                                         "#!/bin/sh\necho \"client $1\"\nexit 0\n", true);
        const RunResult result = run(path, QStringLiteral("x"));
        QCOMPARE(result.output, QStringList{QStringLiteral("client x")});
        QCOMPARE(result.exitCode, 0);
    }

    // Arguments reach the program as they are: no shell ever reads them.
    void processJob_neverInterpretsArguments()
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
    void processJob_programThatCannotStart_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("onDisk");
        QTest::newRow("missing script") << "Windows_Server/Kill_missing.bat" << false;
        QTest::newRow("client not executable") << "Windows_Admin/HolvaneGamesClient.exe" << true;
    }
    void processJob_programThatCannotStart()
    {
        QFETCH(QString, program);
        QFETCH(bool, onDisk);
        const QString path = onDisk ? writeScript(program, "#!/bin/sh\nexit 0\n", false) : m_version.filePath(program);
        const RunResult result = run(path, QStringLiteral("logDisabled"));
        QCOMPARE(result.events, QStringList{QStringLiteral("finished")});
        QCOMPARE(result.exitCode, -1);
        QVERIFY2(result.error.startsWith(QLatin1String("Error: could not start ")), qPrintable(result.error));
        QVERIFY2(result.error.contains(QDir::toNativeSeparators(path)), qPrintable(result.error));
        if (onDisk)
            QVERIFY2(result.error.contains(QLatin1String("Permission denied")), qPrintable(result.error));
    }

    // A killed job ends its script and what the script started, and tells
    // nothing more than that it was stopped: not the trap's last words, not
    // the script's code. Deleting a running job (its owner going) ends them
    // at once.
    void processJob_killLeavesNothingBehind_data()
    {
        QTest::addColumn<QByteArray>("onTerm");
        QTest::addColumn<QByteArray>("child");
        QTest::addColumn<bool>("deleteJob");
        const QByteArray sleeper = "sleep 30 &\n";
        QTest::newRow("ends on TERM") << QByteArray("trap 'echo late; exit 3' TERM\n") << sleeper << false;
        QTest::newRow("ignores TERM") << QByteArray("trap '' TERM\n") << sleeper << false;
        QTest::newRow("job deleted") << QByteArray("trap '' TERM\n") << sleeper << true;
        // The script ends on TERM and leaves a child that ignores it: only
        // what the job does after the script's end can reach that child.
        QTest::newRow("ends on TERM, child stays") << QByteArray("trap 'exit 3' TERM\n")
                                                   << QByteArray("(trap '' TERM; exec sleep 30) &\n") << false;
    }
    void processJob_killLeavesNothingBehind()
    {
        QFETCH(QByteArray, onTerm);
        QFETCH(QByteArray, child);
        QFETCH(bool, deleteJob);
        const QString path = writeScript(QStringLiteral("install.bat"),
                                         onTerm + child + "echo \"$$ $!\"\nwait\necho late\nexit 5\n");
        auto *job = new ProcessJob(ProcessInput{path, QString(), QString()});
        QSignalSpy output(job, &ProcessJob::output);
        QSignalSpy finished(job, &ProcessJob::finished);
        QSignalSpy gone(job, &QObject::destroyed);
        job->start();
        QVERIFY(output.wait(10000));
        const QStringList pids = output.first().first().toString().split(u' ');
        QCOMPARE(pids.size(), 2);
        const qint64 script = pids[0].toLongLong();
        const qint64 sleeper = pids[1].toLongLong();
        QCOMPARE(job->processId(), script);

        if (deleteJob) {
            delete job;
        } else {
            job->kill();
            // The job goes only once its program has ended; after that
            // nothing of it can arrive.
            QVERIFY(gone.wait(10000));
        }
        QVERIFY(!isAlive(script));
        QTRY_VERIFY_WITH_TIMEOUT(!isAlive(sleeper), 5000);
        // No output after the kill ("late"); a kill ends with one finished,
        // stopped, without the script's own code; a deleted job says nothing.
        QCOMPARE(output.size(), 1);
        QCOMPARE(finished.size(), deleteJob ? 0 : 1);
        if (!deleteJob) {
            const auto result = finished.first().first().value<ProcessResult>();
            QVERIFY(result.stopped);
            QVERIFY(result.error.isEmpty());
            QCOMPARE(result.exitCode, -1);
        }
    }

    void processJob_runsInItsWorkingFolder()
    {
        const QString path = writeScript(QStringLiteral("where.bat"), "pwd\n");
        const QString folder = m_version.filePath(QStringLiteral("Windows_Server"));
        QDir().mkpath(folder);
        auto *job = new ProcessJob(ProcessInput{path, QString(), folder});
        QSignalSpy output(job, &ProcessJob::output);
        QSignalSpy finished(job, &ProcessJob::finished);
        job->start();
        QVERIFY(finished.wait(10000));
        QCOMPARE(output.size(), 1);
        QCOMPARE(QFileInfo(output.first().first().toString()).canonicalFilePath(), QFileInfo(folder).canonicalFilePath());
    }

    // The lookup by program name, with a name of this test's own: a game
    // server that really runs on this PC must not decide it. The check the
    // page uses finds the real name too.
    void checkGameServerRun_findsServerByProgramName()
    {
        const QString sleepPath = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!sleepPath.isEmpty());
        const QString unique = QStringLiteral("HolvaneGamesServer-%1.exe").arg(QCoreApplication::applicationPid());

        auto find = [](const QString &name) {
            std::optional<process_list::SearchResult> answer;
            QObject context;
            process_list::findProcessByImageName(name, &context,
                                                 [&](process_list::SearchResult result) { answer = result; });
            [&] { QTRY_VERIFY(answer.has_value()); }();
            return answer.value_or(process_list::SearchResult{false, QStringLiteral("no answer")});
        };

        const process_list::SearchResult before = find(unique);
        QCOMPARE(before.error, QString());
        QVERIFY(!before.found);

        // Another letter case of the name is another program.
        const QString wrongCase = m_version.filePath(unique.toLower());
        QVERIFY(QFile::copy(sleepPath, wrongCase));
        QProcess other;
        other.start(wrongCase, {QStringLiteral("30")});
        QVERIFY(other.waitForStarted());
        QVERIFY(!find(unique).found);

        const QString serverPath = m_version.filePath(QStringLiteral("Windows_Server/") + unique);
        QDir().mkpath(QFileInfo(serverPath).path());
        QVERIFY(QFile::copy(sleepPath, serverPath));
        QProcess server;
        server.start(serverPath, {QStringLiteral("30")});
        QVERIFY(server.waitForStarted());
        const process_list::SearchResult running = find(unique);
        QCOMPARE(running.error, QString());
        QVERIFY(running.found);

        server.kill();
        QVERIFY(server.waitForFinished());
        QVERIFY(!find(unique).found);
        other.kill();
        other.waitForFinished();

        // What the page asks for: the game server's own name.
        const QString realName = m_version.filePath(QStringLiteral("Windows_Server/") + kGameServerImageName);
        QVERIFY(QFile::copy(sleepPath, realName));
        QProcess real;
        real.start(realName, {QStringLiteral("30")});
        QVERIFY(real.waitForStarted());
        std::optional<GameServerCheckResult> answer;
        QObject context;
        checkGameServerRun(&context, [&](GameServerCheckResult result) { answer = result; });
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(answer->error, QString());
        QVERIFY(answer->isRunning);
        real.kill();
        real.waitForFinished();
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
