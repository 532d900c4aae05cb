#pragma once
// Another local user, for the tests of what the launcher does with files,
// folders and connections of hers: a forked child that drops to "nobody" and
// runs a body of system calls only (the parent has threads). A body that
// holds something calls holdUntilKilled() once it does; the child is killed
// with this object. Switching needs root: cannotSwitch() says why not.
#include <QString>

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

// The exit code of a child (128 + the signal when one ended it), -1 when it
// cannot be waited for.
int exitCodeOf(pid_t pid);

class AnotherUser
{
public:
    AnotherUser();
    ~AnotherUser();
    AnotherUser(const AnotherUser &) = delete;
    AnotherUser &operator=(const AnotherUser &) = delete;

    // Why this machine cannot play another user; empty when it can.
    QString cannotSwitch() const { return m_why; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

    // `body(readyFd)` runs as the other user; its result is the child's exit code.
    template <typename Body>
    bool run(Body body)
    {
        int ready[2];
        if (!m_why.isEmpty() || ::pipe(ready) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0)
                ::_exit(3);
            ::_exit(body(ready[1]));
        }
        ::close(ready[1]);
        m_ready = ready[0];
        return m_pid > 0;
    }
    // True once the body holds what it holds; false when it ended first.
    bool ready() const;
    int exitCode();

private:
    QString m_why;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    pid_t m_pid = -1;
    int m_ready = -1;
};

// In the other user's child: says it is ready and waits to be killed.
[[noreturn]] void holdUntilKilled(int ready);

} // namespace testsupport
