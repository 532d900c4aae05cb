/*
 * Forks a child that drops from root to "nobody" and runs a test body there. The parent learns
 * through a pipe when the body holds its resource, and reaps the child by pid.
 */
#include "tests/support/another_user.h"

#include <csignal>
#include <pwd.h>
#include <sys/wait.h>

namespace testsupport {

int exitCodeOf(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    // A child ended by a signal maps to 128 plus the signal, so SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

AnotherUser::AnotherUser()
{
    if (::getuid() != 0) {
        m_why = QStringLiteral("switching to another user needs root; the test runs as uid %1").arg(::getuid());
        return;
    }
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0) {
        m_why = QStringLiteral("this machine has no user \"nobody\" to switch to");
        return;
    }
    m_uid = nobody->pw_uid;
    m_gid = nobody->pw_gid;
}

AnotherUser::~AnotherUser()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        exitCodeOf(m_pid);
    }
    if (m_ready >= 0)
        ::close(m_ready);
}

bool AnotherUser::ready() const
{
    char byte = 0;
    // Blocks until the child writes its byte; if the child exits first, the write end closes and
    // read returns 0, giving false.
    return ::read(m_ready, &byte, 1) == 1;
}

int AnotherUser::exitCode()
{
    const int code = exitCodeOf(m_pid);
    // Clearing the pid keeps the destructor from killing a child that was already reaped.
    m_pid = -1;
    return code;
}

void holdUntilKilled(int ready)
{
    const char byte = 'r';
    if (::write(ready, &byte, 1) != 1)
        ::_exit(5);
    for (;;)
        ::pause();
}

} // namespace testsupport
