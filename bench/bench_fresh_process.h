#pragma once
// Runs this bench program again in a fresh process (a row of its own, so
// one row's engine, caches and threads never colour the next) and hands
// back what it printed.
#include <QByteArray>
#include <QTemporaryFile>

#include <cstdio>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace bench {

// Its standard output when it exits with 0; otherwise none, and what it
// wrote to standard error is shown (the engine's own lines would bury the
// figures of a run that went well).
inline std::optional<QByteArray> runFreshProcess(const char *self, std::vector<std::string> args)
{
    int out[2];
    if (::pipe(out) != 0)
        return std::nullopt;
    QTemporaryFile errors;
    if (!errors.open()) {
        ::close(out[0]);
        ::close(out[1]);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errors.handle(), 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char *> argv{const_cast<char *>(self)};
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    QByteArray text;
    char buffer[512];
    for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        errors.seek(0);
        std::fprintf(stderr, "%s", errors.readAll().constData());
        return std::nullopt;
    }
    return text;
}

} // namespace bench
