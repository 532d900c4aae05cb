// Start-up to first window on an X display (run under Xvfb by tools/bench):
// the shipped launcher, signed out (a fresh home) and signed in (a home whose
// store the screenshot program filled from the sample state), against a
// one-QWidget program. Each is timed from spawn to the X server's MapNotify of
// its first top-level window, and its peak memory (VmHWM) read at that moment;
// then it is killed. The offscreen platform would hide what a real display
// costs (the GL and X client libraries). A third row starts the launcher with
// the GPU path forced (`--web-gpu on`; Xvfb's OpenGL is Mesa's llvmpipe): what
// a start on a PC with a GPU pays, with no bound of its own.
#include "bench/bench_figures.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

struct Run
{
    double seconds = -1;
    long peakKiB = 0;
};

pid_t spawn(const QByteArray &program, const QList<QByteArray> &args, const QList<QByteArray> &env)
{
    // The given entries replace the parent's of the same name (getenv takes
    // the first one it finds).
    std::vector<QByteArray> held(env.begin(), env.end());
    auto overridden = [&held](const char *entry) {
        const QByteArrayView text(entry);
        return std::any_of(held.begin(), held.end(), [&](const QByteArray &e) {
            return text.startsWith(e.left(e.indexOf('=') + 1));
        });
    };
    std::vector<char *> envp;
    for (char **e = environ; *e; ++e)
        if (!overridden(*e))
            envp.push_back(*e);
    for (QByteArray &e : held)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<QByteArray> heldArgs(args.begin(), args.end());
    std::vector<char *> argv{const_cast<char *>(program.constData())};
    for (QByteArray &a : heldArgs)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The programs' own log lines would bury the figures.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Spawns the program and waits for the first window mapped on the screen.
Run timeToFirstWindow(xcb_connection_t *x, const QByteArray &program, const QList<QByteArray> &env,
                      const QList<QByteArray> &args = {})
{
    Run run;
    // What an earlier program did is read and dropped first (a round trip
    // makes the server hand over everything before it), and only a window
    // created after the spawn counts.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    while (xcb_generic_event_t *event = xcb_poll_for_event(x))
        std::free(event);
    QElapsedTimer t;
    t.start();
    const pid_t pid = spawn(program, args, env);
    if (pid < 0)
        return run;
    pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
    std::set<xcb_window_t> created;
    bool mapped = false;
    while (!mapped && t.elapsed() < 30000) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(x)) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY)
                created.insert(reinterpret_cast<xcb_create_notify_event_t *>(event)->window);
            else if (type == XCB_MAP_NOTIFY)
                mapped = mapped || created.count(reinterpret_cast<xcb_map_notify_event_t *>(event)->window) > 0;
            std::free(event);
        }
        if (mapped)
            break;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return run;  // ended without a window
        ::poll(&fd, 1, 5);
    }
    if (mapped) {
        run.seconds = t.nsecsElapsed() / 1e9;
        run.peakKiB = long(std::max(0LL, bench::procStatusKiB(std::to_string(pid), "VmHWM:")));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return run;
}

QList<QByteArray> homeEnvironment(const QByteArray &home)
{
    return {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local/share",
            "XDG_CACHE_HOME=" + home + "/.cache", "XDG_RUNTIME_DIR=" + home, "QT_QPA_PLATFORM=xcb"};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <launcher> <screenshot program> <sample state> <anchor>\n", argv[0]);
        return 2;
    }
    const QByteArray launcher = argv[1], screenshot = argv[2], state = argv[3], anchor = argv[4];
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no X display: run under Xvfb (tools/bench does)\n");
        return 2;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    QTemporaryDir signedIn;
    const QList<QByteArray> inEnv = homeEnvironment(QFile::encodeName(signedIn.path()));
    {
        // The screenshot program stores the sample state (zone, device,
        // versions) the way a signed-in launcher left it.
        const QByteArray shot = QFile::encodeName(signedIn.path()) + "/state.png";
        QList<QByteArray> env = inEnv;
        env.replace(env.indexOf("QT_QPA_PLATFORM=xcb"), "QT_QPA_PLATFORM=offscreen");
        const pid_t pid = spawn(screenshot, {"--route", "GamesPage", "--state", state, "--out", shot, "--delay", "0"}, env);
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "the signed-in store could not be made\n");
            return 1;
        }
    }

    long anchorPeak = 0, outPeak = 0, inPeak = 0, gpuPeak = 0;
    auto timed = [&](const QByteArray &program, const QList<QByteArray> &env, long *peak,
                     const QList<QByteArray> &args = {}) {
        const Run run = timeToFirstWindow(x, program, env, args);
        *peak = std::max(*peak, run.peakKiB);
        if (run.seconds < 0)
            std::fprintf(stderr, "%s showed no window\n", program.constData());
        return run.seconds;
    };
    // Signed out is a first start: each round gets a home of its own, so no
    // round finds what an earlier one left (store, caches, day log).
    auto timedInFreshHome = [&](const QByteArray &program, long *peak) {
        QTemporaryDir home;
        if (!home.isValid()) {
            std::fprintf(stderr, "no fresh home: %s\n", qPrintable(home.errorString()));
            return -1.0;
        }
        return timed(program, homeEnvironment(QFile::encodeName(home.path())), peak);
    };
    bench::Figures figures;
    figures.add("start-up to first window, signed out", "one-QWidget program", "< 0.10 s calm",
                [&] { return timedInFreshHome(anchor, &anchorPeak); },
                [&] { return timedInFreshHome(launcher, &outPeak); });
    figures.add("start-up to first window, signed in", "one-QWidget program", "< 0.10 s calm",
                [&] { return timed(anchor, inEnv, &anchorPeak); }, [&] { return timed(launcher, inEnv, &inPeak); });
    figures.add("start-up to first window, GPU forced", "one-QWidget program", "(none: loads OpenGL)",
                [&] { return timed(anchor, inEnv, &anchorPeak); },
                [&] { return timed(launcher, inEnv, &gpuPeak, {"--web-gpu", "on"}); });
    bench::Figures::note("start-up peak memory at first window",
                         "anchor " + std::to_string(anchorPeak / 1024) + ", signed out "
                             + std::to_string(outPeak / 1024) + ", signed in " + std::to_string(inPeak / 1024)
                             + " MiB (goal < 40); GPU path forced " + std::to_string(gpuPeak / 1024) + " MiB");
    xcb_disconnect(x);
    return figures.failed() ? 1 : 0;
}
