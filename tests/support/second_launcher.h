#pragma once
// The shipped launcher started beside a test's own first one: its home is
// `home`, its data under home/data, on the offscreen platform. Waits for it
// to end (20 s at most).
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

struct LauncherRun
{
    bool finished = false;
    int exitCode = -1;
    QString output; // standard error, then standard output
};

inline LauncherRun runSecondLauncher(const QString &launcher, const QString &home, const QStringList &arguments)
{
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", QDir(home).filePath("data"));
    env.insert("XDG_CONFIG_HOME", QDir(home).filePath("config"));
    env.insert("XDG_CACHE_HOME", QDir(home).filePath("cache"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(home);
    second.start(launcher, arguments);
    LauncherRun run;
    run.finished = second.waitForFinished(20000);
    run.exitCode = second.exitCode();
    run.output = QString::fromLocal8Bit(second.readAllStandardError() + second.readAllStandardOutput());
    return run;
}

} // namespace testsupport
