#pragma once
// Small pieces the benches share: a home of their own for the launcher code
// they run, and the listening socket and request reader of their loopback HTTP servers.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace bench {

// The fields of /proc/<pid>/stat after the command's name (the state
// first); none when the process is gone.
inline std::optional<std::istringstream> statFields(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name may hold spaces and parentheses: it ends at the last ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 > text.size())
        return std::nullopt;
    return std::istringstream(text.substr(close + 2));
}

// A masked frame, as a client must send it: text, or a ping (opcode 0x9).
inline std::string frame(const std::string &text, int opcode = 0x1)
{
    std::string out;
    out += char(0x80 | opcode);
    const size_t n = text.size();
    if (n < 126) {
        out += char(0x80 | n);
    } else {
        out += char(0x80 | 126);
        out += char(n >> 8);
        out += char(n & 0xff);
    }
    const unsigned char mask[4] = {0x5a, 0x17, 0xc3, 0x9e};
    out.append(reinterpret_cast<const char *>(mask), 4);
    for (size_t i = 0; i < n; ++i)
        out += char(text[i] ^ mask[i % 4]);
    return out;
}

inline bool writeAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The pages write preferences, caches and the day log: all of it under `home`.
inline void useHome(const QString &home)
{
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QFile::encodeName(home));
}

// The environment of a child process whose files all go under `home`.
inline QProcessEnvironment homeEnvironment(const QString &home)
{
    const QDir dir(home);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral(".cache")));
    return environment;
}

// A bench process that plays the launcher: its files under `home`, on the X
// display when `onDisplay`. The engine refuses its sandbox to root (a bench
// machine's user); its GPU path stays the shipped one. Before the
// application object is made.
inline void useLauncherProcess(const QString &home, bool onDisplay = true)
{
    useHome(home);
    if (onDisplay) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home));
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// A socket listening on a free port of 127.0.0.1, its port in `port`.
inline int listenOnLoopback(int *port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(listener, 64);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return listener;
}

// Listens on a free loopback port and writes its number to reportFd.
inline int listenAndReport(int reportFd)
{
    int port = 0;
    const int listener = listenOnLoopback(&port);
    (void)!::write(reportFd, &port, sizeof port);
    ::close(reportFd);
    return listener;
}

// Forks `serve` with a pipe for the port it listens on: serve(reportFd)
// runs in the child and never returns. -1 when no port came back.
template<typename Serve>
pid_t forkServer(int *port, Serve serve)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        serve(fds[1]);
    }
    ::close(fds[1]);
    const bool read = ::read(fds[0], port, sizeof *port) == sizeof *port;
    ::close(fds[0]);
    return read ? pid : -1;
}

// Serves each connection of `listener` on a thread of its own: serve(fd).
template<typename Serve>
[[noreturn]] void serveEachConnection(int listener, Serve serve)
{
    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        // Without it a small answer can wait for the client's delayed ACK (40 ms).
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::thread(serve, fd).detach();
    }
}

// The head of the next request on a kept-alive connection (without its blank
// line), the rest left in `buffer`; false once the peer has closed.
inline bool nextRequestHead(int fd, std::string &buffer, std::string *head)
{
    char chunk[8192];
    size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, size_t(n));
    }
    *head = buffer.substr(0, end);
    buffer.erase(0, end + 4);
    return true;
}

} // namespace bench
