// Start-up to first window: the launcher's start-up and window on a page
// without web content (the screenshot program: --route, --out with no delay,
// offscreen platform, a private HOME) against a one-QWidget program doing the
// same, timed from spawn to exit, with the peak memory (ru_maxrss) of each.
#include "bench/bench_figures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

struct Run
{
    double seconds = -1;
    long maxRssKiB = 0;
};

Run spawnAndWait(const QByteArray &program, const QList<QByteArray> &args, const QList<QByteArray> &env)
{
    std::vector<QByteArray> held(env.begin(), env.end());
    std::vector<char *> envp;
    for (char **e = environ; *e; ++e)
        envp.push_back(*e);
    for (QByteArray &e : held)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<QByteArray> heldArgs(args.begin(), args.end());
    std::vector<char *> argv{const_cast<char *>(program.constData())};
    for (QByteArray &a : heldArgs)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    Run run;
    // The programs' own log lines would bury the figures.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    const double seconds = t.nsecsElapsed() / 1e9;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run.seconds = seconds;
    run.maxRssKiB = usage.ru_maxrss;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <launcher> <anchor>\n", argv[0]);
        return 2;
    }
    const QByteArray launcher = argv[1], anchor = argv[2];
    QTemporaryDir home;
    const QByteArray h = QFile::encodeName(home.path());
    const QByteArray shot = h + "/shot.png";
    const QList<QByteArray> env = {"HOME=" + h, "XDG_CONFIG_HOME=" + h + "/.config",
                                   "XDG_DATA_HOME=" + h + "/.local/share", "XDG_CACHE_HOME=" + h + "/.cache",
                                   "QT_QPA_PLATFORM=offscreen"};
    const QList<QByteArray> args = {"--route", "VersionsPage", "--out", shot, "--delay", "0"};
    long anchorRss = 0, launcherRss = 0;
    auto timed = [&](const QByteArray &program, long *rss) {
        QFile::remove(QString::fromLocal8Bit(shot));
        const Run run = spawnAndWait(program, args, env);
        *rss = std::max(*rss, run.maxRssKiB);
        if (run.seconds < 0 || !QFile::exists(QString::fromLocal8Bit(shot))) {
            std::fprintf(stderr, "%s did not show its first window\n", program.constData());
            return -1.0;
        }
        return run.seconds;
    };
    bench::Figures figures;
    figures.add("start-up to first window", "one-QWidget program", "< 0.15 s calm",
                [&] { return timed(anchor, &anchorRss); }, [&] { return timed(launcher, &launcherRss); });
    bench::Figures::note("start-up peak memory (ru_maxrss)",
                         "anchor " + std::to_string(anchorRss / 1024) + " MiB, launcher "
                             + std::to_string(launcherRss / 1024) + " MiB (goal < 50 MiB)");
    return figures.failed() ? 1 : 0;
}
