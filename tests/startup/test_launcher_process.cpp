// The shipped launcher as a process: `--help` answered where there is no
// display, and a start as root that gets past the web engine's start, which
// Chromium ends for root with its sandbox on. Beside it, what the start
// leaves in the engine's environment as root and as any other user.
#include "launcher/app/web_engine_sandbox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// The launcher's environment without what the tests' own runs set for the engine.
QProcessEnvironment launcherEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QTWEBENGINE_DISABLE_SANDBOX", "QTWEBENGINE_CHROMIUM_FLAGS"})
        env.remove(QString::fromLatin1(name));
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", QDir(home).filePath("data"));
    env.insert("XDG_CONFIG_HOME", QDir(home).filePath("config"));
    env.insert("XDG_CACHE_HOME", QDir(home).filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", home);
    return env;
}

// Whether a web engine helper (QtWebEngineProcess, its name cut to 15
// characters by the kernel) runs as a child of `parent`.
bool hasEngineHelper(qint64 parent)
{
    QDirIterator entries(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        QFile stat(entries.next() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1).startsWith("QtWebEngine") && fields.size() > 1
            && fields.at(1).toLongLong() == parent)
            return true;
    }
    return false;
}

} // namespace

class TestLauncherProcess : public QObject
{
    Q_OBJECT

private slots:
    // `preset`: QTWEBENGINE_DISABLE_SANDBOX as the operator left it, "-" unset.
    void sandboxForTheEngine_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<QByteArray>("preset");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("said");
        QTest::newRow("root") << true << QByteArray("-") << QByteArray("1") << true;
        QTest::newRow("root, the operator's own setting") << true << QByteArray("yes") << QByteArray("yes") << true;
        QTest::newRow("another user") << false << QByteArray("-") << QByteArray("-") << false;
        QTest::newRow("another user, the operator's own setting")
            << false << QByteArray("1") << QByteArray("1") << false;
    }
    void sandboxForTheEngine()
    {
        QFETCH(bool, root);
        QFETCH(QByteArray, preset);
        QFETCH(QByteArray, after);
        QFETCH(bool, said);
        const QByteArray old = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        const bool hadOld = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
        const auto restore = qScopeGuard([&] {
            if (hadOld)
                qputenv("QTWEBENGINE_DISABLE_SANDBOX", old);
            else
                qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        });
        if (preset == "-")
            qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        else
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", preset);
        const QString notice = leaveWebSandboxForRoot(root);
        QCOMPARE(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ? qgetenv("QTWEBENGINE_DISABLE_SANDBOX")
                                                                           : QByteArray("-"),
                 after);
        QCOMPARE(!notice.isEmpty(), said);
    }

    // No DISPLAY, no platform named: the options and the routes, and exit 0.
    void helpNeedsNoDisplay()
    {
        QTemporaryDir home;
        QProcessEnvironment env = launcherEnvironment(home.path());
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        QProcess launcher;
        launcher.setProcessEnvironment(env);
        launcher.start(QStringLiteral(QV_LAUNCHER), {QStringLiteral("--help")});
        QVERIFY(launcher.waitForFinished(20000));
        const QString out = QString::fromLocal8Bit(launcher.readAllStandardOutput());
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.exitCode(), 0);
        for (const char *word : {"--route", "--web-gpu", "--help", "DevicesPage", "StartingPage"})
            QVERIFY2(out.contains(QLatin1String(word)), word);
    }

    // As root the whole launcher starts: its engine's first helper runs,
    // and the console says the sandbox is off.
    void startsAsRootPastTheWebEngine()
    {
        if (::geteuid() != 0)
            QSKIP("only a start as root meets Chromium's refusal");
        QTemporaryDir home;
        QProcessEnvironment env = launcherEnvironment(home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess launcher;
        launcher.setProcessEnvironment(env);
        launcher.setProcessChannelMode(QProcess::MergedChannels);
        launcher.start(QStringLiteral(QV_LAUNCHER), {});
        QVERIFY(launcher.waitForStarted());
        const auto stop = qScopeGuard([&launcher] {
            launcher.kill();
            launcher.waitForFinished();
        });
        QTRY_VERIFY_WITH_TIMEOUT(hasEngineHelper(launcher.processId()) || launcher.state() == QProcess::NotRunning,
                                 60000);
        const QString out = QString::fromLocal8Bit(launcher.readAll());
        QVERIFY2(launcher.state() == QProcess::Running, qPrintable(out.right(600)));
        QVERIFY2(out.contains(QLatin1String("without Chromium's sandbox")), qPrintable(out.right(600)));
    }
};

QTEST_GUILESS_MAIN(TestLauncherProcess)
#include "test_launcher_process.moc"
