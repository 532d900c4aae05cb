// 256 headsets x 100 reports: the launcher's headset server against a bare
// QWebSocketServer that keeps each connection's latest report as a parsed
// JSON object (the least a server that reads reports does). The agents are
// raw WebSocket clients on a thread of their own that write prepared frames,
// so their cost is the same for both servers. The clock starts when the first
// report is written and stops at the server's own signal: the bare server's
// last message, the launcher's table in which every slot shows its last report.
// While the launcher's server takes the reports, a 2 ms timer on the UI thread
// measures the longest time the UI thread could not run it, and the same timer
// with nothing else to do gives the floor of that figure on this machine now.
// Two floods by peers without the token follow (loopback, bounded in count and
// time): what an honest headset waits for its auth answer meanwhile, and how
// much the process grows. Then the places at the connection limit (half heads
// held from one address, then from many, against a headset from another) and
// the guessing brake's line (a fresh address after 3,000 dropped tries).
// Then headsets on Wi-Fi (30-200 ms between their steps) behind one address:
// 32 coming back at once, and one beside a device of that address that
// reconnects 500 times a second. Last, a bad device on a headset's address
// (half heads, silent sockets, sessions that never authenticate) and the
// 512 limit with every address holding one half head.
#include "bench/bench_figures.h"
#include "bench/devices_page_cpu.h"
#include "launcher/custom_code/device_agent_server/device_agent_server.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kAgents = 256;
constexpr int kReports = 100;
const char kToken[] = "bench-token";

using Clock = std::chrono::steady_clock;

using bench::frame;
using bench::writeAll;

bool readExactly(int fd, char *out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::recv(fd, out + done, size - done, 0);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Reads an upgrade's answer head; false when it is no 101.
bool readUpgradeAnswer(int fd)
{
    std::string head;
    char c;
    while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
        if (!readExactly(fd, &c, 1))
            return false;
        head += c;
    }
    return head.compare(0, 12, "HTTP/1.1 101") == 0;
}

// One unmasked server frame, whatever it says.
bool readFrame(int fd)
{
    unsigned char head[2];
    if (!readExactly(fd, reinterpret_cast<char *>(head), 2))
        return false;
    size_t n = head[1] & 0x7f;
    if (n == 126) {
        unsigned char ext[2];
        if (!readExactly(fd, reinterpret_cast<char *>(ext), 2))
            return false;
        n = size_t(ext[0]) << 8 | ext[1];
    } else if (n == 127) {
        return false;
    }
    std::string payload(n, '\0');
    return readExactly(fd, payload.data(), n);
}

std::string report(int agent, int sequence)
{
    return "{\"type\":\"telemetry\",\"payload\":{\"number\":" + std::to_string(agent + 1)
           + ",\"active_app\":\"com.venue.game\",\"battery\":{\"levelPct\":" + std::to_string(sequence)
           + ",\"tempC\":31.5},\"memory\":{\"availableMb\":3100,\"totalMb\":8192},\"device\":{\"manufacturer\":"
             "\"Meta\",\"model\":\"Quest 3\",\"name\":\"HS-"
           + std::to_string(agent + 1) + "\",\"osVersion\":\"14\",\"firmware\":\"v62\"}}}";
}

// The agents: connect, upgrade, authenticate and wait for the answer, then
// write every report. Sets `start` just before the first report. Each comes
// from an address of its own, as headsets on the venue network do.
class Agents
{
public:
    explicit Agents(quint16 port) : m_port(port)
    {
        for (int a = 0; a < kAgents; ++a) {
            std::string all;
            for (int r = 1; r <= kReports; ++r)
                all += frame(report(a, r));
            m_reports.push_back(std::move(all));
        }
    }
    ~Agents()
    {
        if (m_thread.joinable())
            m_thread.join();
        for (const int fd : m_fds)
            ::close(fd);
    }

    void run()
    {
        m_thread = std::thread([this] { m_ok = work(); });
    }
    Clock::time_point start() const { return m_start.load(); }
    bool ok() { if (m_thread.joinable()) m_thread.join(); return m_ok; }

private:
    bool work()
    {
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(m_port);
        for (int a = 0; a < kAgents; ++a) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            m_fds.push_back(fd);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl((127u << 24) | (1u << 16) | (unsigned(a / 200) << 8) | unsigned(a % 200 + 1));
            if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0)
                return false;
            if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
                return false;
            const std::string upgrade = "GET /agent HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                        "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                        "Sec-WebSocket-Version: 13\r\n\r\n";
            if (!writeAll(fd, upgrade))
                return false;
        }
        for (const int fd : m_fds) {
            if (!readUpgradeAnswer(fd))
                return false;
        }
        for (int a = 0; a < kAgents; ++a) {
            const std::string auth = "{\"type\":\"auth\",\"token\":\"" + std::string(kToken) + "\",\"agentId\":\"agent-"
                                     + std::to_string(a + 1) + "\",\"requestId\":\"1\"}";
            if (!writeAll(m_fds[size_t(a)], frame(auth)))
                return false;
        }
        for (const int fd : m_fds) {
            if (!readFrame(fd))
                return false;
        }
        m_start = Clock::now();
        for (int a = 0; a < kAgents; ++a) {
            if (!writeAll(m_fds[size_t(a)], m_reports[size_t(a)]))
                return false;
        }
        return true;
    }

    quint16 m_port;
    std::vector<std::string> m_reports;
    std::vector<int> m_fds;
    std::thread m_thread;
    std::atomic<Clock::time_point> m_start{};
    bool m_ok = false;
};

// Longest UI-thread stall of each launcher run, and of an idle UI thread
// just after it, in milliseconds.
std::vector<double> g_stalls;
std::vector<double> g_floors;

// The longest gap of a 2 ms timer beyond its period, with nothing else to do.
double idleFloorMs(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    Clock::time_point last = Clock::now();
    double longest = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count() - 2);
        last = now;
    });
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    tick.start(2);
    loop.exec();
    return std::max(longest, 0.0);
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Waits for `done` (set by a server signal) or 60 s; negative when it never came.
double waitFor(Agents &agents, const std::atomic<bool> &done, Clock::time_point &end)
{
    QEventLoop loop;
    QTimer poll;
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    poll.start(5);  // only ends the loop; the time is taken in the server's signal
    loop.exec();
    if (!agents.ok() || !done)
        return -1;
    return std::chrono::duration<double>(end - agents.start()).count();
}

double timeBareServer()
{
    QWebSocketServer server(QStringLiteral("bench"), QWebSocketServer::NonSecureMode);
    if (!server.listen(QHostAddress::LocalHost, 0))
        return -1;
    QHash<QWebSocket *, QJsonObject> latest;
    int reports = 0;
    std::atomic<bool> done{false};
    Clock::time_point end;
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
        while (QWebSocket *socket = server.nextPendingConnection()) {
            socket->setParent(&server);
            QObject::connect(socket, &QWebSocket::textMessageReceived, &server, [&, socket](const QString &text) {
                if (text.startsWith(QLatin1String("{\"type\":\"auth\""))) {
                    socket->sendTextMessage(QStringLiteral("{\"type\":\"authAck\"}"));
                    return;
                }
                latest[socket] = QJsonDocument::fromJson(text.toUtf8()).object();
                if (++reports == kAgents * kReports) {
                    end = Clock::now();
                    done = true;
                }
            });
        }
    });
    Agents agents(server.serverPort());
    agents.run();
    const double seconds = waitFor(agents, done, end);
    return latest.size() == kAgents ? seconds : -1;
}

double timeLauncherServer()
{
    DeviceAgentSettings settings;
    settings.token = QString::fromLatin1(kToken);
    settings.port = 0;
    DeviceAgentServer server(settings, QStringLiteral("127.0.0.1"));
    if (server.start())
        return -1;
    std::optional<Agents> agents;
    // The longest time the UI thread did not run, from the first report to
    // the complete table: a tick would come every 2 ms.
    Clock::time_point last;
    double stallMs = 0;
    auto observe = [&](Clock::time_point now) {
        const Clock::time_point reporting = agents ? agents->start() : Clock::time_point{};
        if (reporting != Clock::time_point{})
            stallMs = std::max(stallMs, std::chrono::duration<double, std::milli>(now - std::max(last, reporting)).count() - 2);
        last = now;
    };
    std::atomic<bool> done{false};
    Clock::time_point end;
    server.setOnDevicesUpdated([&](const QList<DeviceInfoStruct> &table) {
        if (done)
            return;
        for (const DeviceInfoStruct &slot : table) {
            if (slot.battery() != kReports)
                return;
        }
        end = Clock::now();
        observe(end);
        done = true;
    }, kAgents);
    agents.emplace(server.listeningPort());
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!done)
            observe(Clock::now());
    });
    tick.start(2);
    agents->run();
    const double seconds = waitFor(*agents, done, end);
    g_stalls.push_back(std::max(stallMs, 0.0));
    g_floors.push_back(idleFloorMs(std::chrono::milliseconds(std::max(200, int(seconds * 1000)))));
    return seconds;
}

// A raw client socket on loopback, upgraded, from 127.0.5.`source` (0: from
// 127.0.0.1); -1 when that failed.
int upgradedSocket(quint16 port, int receiveBuffer, int source = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (source > 0) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl((127u << 24) | (5u << 8) | unsigned(source));
        ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    }
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    timeval timeout{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    const std::string upgrade = "GET /agent HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\n\r\n";
    std::string head;
    char c;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || !writeAll(fd, upgrade)) {
        ::close(fd);
        return -1;
    }
    while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
        if (!readExactly(fd, &c, 1)) {
            ::close(fd);
            return -1;
        }
        head += c;
    }
    if (head.compare(0, 12, "HTTP/1.1 101") != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct FloodResult
{
    double honestSeconds = -1; // connect to auth answer; negative: never served
    double growthMiB = 0;      // the process's resident size, peak over start
    int open = 0;              // flooding peers still connected at the end
};

// `peers` connections without the token each write `count` copies of
// `message` (a frame) and never read, for 20 s at most. An honest headset
// connects once every peer has begun and authenticates.
FloodResult flood(int peers, int count, const std::string &message)
{
    FloodResult result;
    DeviceAgentSettings settings;
    settings.token = QString::fromLatin1(kToken);
    settings.port = 0;
    auto server = std::make_unique<DeviceAgentServer>(settings, QStringLiteral("127.0.0.1"));
    if (server->start())
        return result;
    const quint16 port = server->listeningPort();
    const long long before = bench::procStatusKiB("self", "VmRSS:");
    std::atomic<long long> peak{before};
    std::atomic<bool> finished{false};
    std::atomic<bool> counted{false};
    std::thread attack([&] {
        std::string batch;
        while (batch.size() < 64 * 1024)
            batch += message;
        const long long total = (long long)message.size() * count;
        std::vector<int> fds;
        std::vector<long long> sent;
        // Spread over addresses: one holds a few places before its auth.
        for (int i = 0; i < peers; ++i) {
            const int fd = upgradedSocket(port, 4096, i / DeviceAgentServer::kMaxPlacesPerAddress + 1);
            if (fd >= 0) {
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
                fds.push_back(fd);
                sent.push_back(0);
            }
        }
        std::thread honest;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        for (int round = 0; Clock::now() < deadline; ++round) {
            bool writing = false;
            for (size_t i = 0; i < fds.size(); ++i) {
                if (sent[i] < 0 || sent[i] >= total)
                    continue;
                const size_t offset = size_t(sent[i] % (long long)batch.size());
                const size_t want = size_t(std::min<long long>(total - sent[i], (long long)(batch.size() - offset)));
                const ssize_t n = ::send(fds[i], batch.data() + offset, want, MSG_NOSIGNAL);
                if (n > 0)
                    sent[i] += n;
                else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                    sent[i] = -1;
                writing = writing || (sent[i] >= 0 && sent[i] < total);
            }
            if (round == 0) {
                honest = std::thread([&] {
                    const Clock::time_point start = Clock::now();
                    const int fd = upgradedSocket(port, 0);
                    const std::string auth = "{\"type\":\"auth\",\"token\":\"" + std::string(kToken)
                                             + "\",\"agentId\":\"honest\"}";
                    if (fd >= 0 && writeAll(fd, frame(auth)) && readFrame(fd))
                        result.honestSeconds = secondsSince(start);
                    if (fd >= 0)
                        ::close(fd);
                });
            }
            if (!writing)
                break;
        }
        if (honest.joinable())
            honest.join();
        finished = true;
        while (!counted)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (const int fd : fds)
            ::close(fd);
    });
    QEventLoop loop;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, &loop, [&] {
        peak = std::max(peak.load(), bench::procStatusKiB("self", "VmRSS:"));
        if (finished) {
            // The server has taken in all that was sent when it answers.
            result.open = server->connectionCount();
            counted = true;
            loop.quit();
        }
    });
    sample.start(20);
    loop.exec();
    attack.join();
    server.reset();
    result.growthMiB = double(peak - before) / 1024;
    return result;
}

// A socket from `source` (a loopback address) to the server, blocking, with
// `timeoutSeconds` on each read; -1 when the connect failed.
int connectFrom(quint16 port, const std::string &source, int timeoutSeconds)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{timeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Upgrades `fd`; false when the answer is no 101.
bool upgrade(int fd)
{
    const std::string request = "GET /agent HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\n\r\n";
    if (!writeAll(fd, request))
        return false;
    return readUpgradeAnswer(fd);
}

// One server text frame's payload; empty when none came.
std::string readText(int fd)
{
    unsigned char head[2];
    if (!readExactly(fd, reinterpret_cast<char *>(head), 2))
        return {};
    size_t n = head[1] & 0x7f;
    if (n == 126) {
        unsigned char ext[2];
        if (!readExactly(fd, reinterpret_cast<char *>(ext), 2))
            return {};
        n = size_t(ext[0]) << 8 | ext[1];
    } else if (n == 127) {
        return {};
    }
    std::string payload(n, '\0');
    return readExactly(fd, payload.data(), n) ? payload : std::string();
}

const std::string kWrongAuth = "{\"type\":\"auth\",\"token\":\"guess\"}";

// An honest headset from `source`: connect, upgrade, auth; whether its
// answer was the ack within 2 s of each step.
bool honestHeadsetServed(quint16 port, const std::string &source)
{
    const int fd = connectFrom(port, source, 2);
    if (fd < 0)
        return false;
    const std::string auth = "{\"type\":\"auth\",\"token\":\"" + std::string(kToken) + "\",\"agentId\":\"honest\"}";
    const bool served = upgrade(fd) && writeAll(fd, frame(auth)) && readText(fd).find("authAck") != std::string::npos;
    ::close(fd);
    return served;
}

// `count` connections from `sources` (in turn) that send half a request head
// and connect again whenever they are dropped, 1,500 connects a second at
// most (what one attacking script reached), until `stop`.
// With `silent` they send nothing (a scanner, a broken agent), at `perSecond`;
// with `opening` they send that instead.
void holdHalfHeads(quint16 port, const std::vector<std::string> &sources, int count, const std::atomic<bool> &stop,
                   std::atomic<long long> &connects, int perSecond = 1500, bool silent = false,
                   const std::string &opening = "GET /agent HTTP/1.1\r\nHost: x\r\n")
{
    const std::string &half = opening;
    std::vector<pollfd> fds(static_cast<size_t>(count), pollfd{-1, 0, 0});
    std::vector<bool> sent(static_cast<size_t>(count));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    auto open = [&](size_t i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, sources[i % sources.size()].c_str(), &local.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
        ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        fds[i] = {fd, POLLOUT | POLLIN, 0};
        sent[i] = false;
        ++connects;
    };
    const Clock::duration perConnect = std::chrono::microseconds(1000000 / perSecond);
    Clock::time_point nextConnect = Clock::now();
    std::vector<size_t> dropped;
    for (size_t i = 0; i < fds.size(); ++i)
        dropped.push_back(i);
    while (!stop) {
        while (!dropped.empty() && Clock::now() >= nextConnect) {
            open(dropped.back());
            dropped.pop_back();
            nextConnect += perConnect;
        }
        if (dropped.empty())
            nextConnect = std::max(nextConnect, Clock::now());
        if (::poll(fds.data(), fds.size(), 1) <= 0)
            continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            const short got = fds[i].revents;
            if (!got || fds[i].fd < 0)
                continue;
            char byte;
            if ((got & (POLLHUP | POLLERR)) || ((got & POLLIN) && ::recv(fds[i].fd, &byte, 1, 0) <= 0)) {
                ::close(fds[i].fd);
                fds[i] = {-1, 0, 0};
                dropped.push_back(i);
                continue;
            }
            if ((got & POLLOUT) && !sent[i]) {
                sent[i] = silent || ::send(fds[i].fd, half.data(), half.size(), MSG_NOSIGNAL) == ssize_t(half.size());
                fds[i].events = POLLIN;
            }
        }
    }
    for (const pollfd &held : fds) {
        if (held.fd >= 0)
            ::close(held.fd);
    }
}

// 600 holders of half heads from `addresses` loopback addresses; an honest
// headset from another address tries every 0.2 s, 15 times.
// Keeps the server's loop turning while the row's threads work.
void runEventsUntil(const std::atomic<bool> &flag)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (flag)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
}

// The server the rows load, on an ephemeral loopback port; none (and a note
// on `figure`) when it cannot start.
std::unique_ptr<DeviceAgentServer> startedServer(const char *figure)
{
    DeviceAgentSettings settings;
    settings.token = QString::fromLatin1(kToken);
    settings.port = 0;
    auto server = std::make_unique<DeviceAgentServer>(settings, QStringLiteral("127.0.0.1"));
    if (server->start()) {
        bench::Figures::note(figure, "server did not start");
        return nullptr;
    }
    return server;
}

void placesAtTheLimitRow(const char *figure, int addresses)
{
    const std::unique_ptr<DeviceAgentServer> server = startedServer(figure);
    if (!server)
        return;
    const quint16 port = server->listeningPort();
    std::vector<std::string> sources;
    for (int i = 0; i < addresses; ++i)
        sources.push_back("127.0.2." + std::to_string(i + 1));
    std::atomic<bool> stop{false};
    std::atomic<long long> connects{0};
    std::atomic<int> served{0}, tried{0}, held{0};
    std::thread attack([&] { holdHalfHeads(port, sources, 600, stop, connects); });
    std::thread honest([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        held = server->connectionCount();
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < 15; ++i) {
            std::this_thread::sleep_until(start + i * std::chrono::milliseconds(200));
            ++tried;
            served += honestHeadsetServed(port, "127.0.0.1") ? 1 : 0;
        }
        stop = true;
    });
    runEventsUntil(stop);
    honest.join();
    attack.join();
    char text[192];
    std::snprintf(text, sizeof text, "%d of %d served; %d held, %lld connects (goal >= 9 of 10)", served.load(),
                  tried.load(), held.load(), connects.load());
    bench::Figures::note(figure, text);
}

// A headset on Wi-Fi from `source`: 30-200 ms between connecting, its
// upgrade and its auth. Whether it got its ack; `fd` stays open when it did.
// With `firstStepMs` its first bytes come that long after connecting.
bool wifiHeadsetTry(quint16 port, const std::string &source, std::mt19937 &random, int &fd, int firstStepMs = 0)
{
    std::uniform_int_distribution<int> step(30, 200);
    fd = connectFrom(port, source, 3);
    if (fd < 0)
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(firstStepMs > 0 ? firstStepMs : step(random)));
    bool served = upgrade(fd);
    if (served) {
        std::this_thread::sleep_for(std::chrono::milliseconds(step(random)));
        const std::string auth = "{\"type\":\"auth\",\"token\":\"" + std::string(kToken) + "\"}";
        served = writeAll(fd, frame(auth)) && readText(fd).find("authAck") != std::string::npos;
    }
    if (!served) {
        ::close(fd);
        fd = -1;
    }
    return served;
}

struct Herd
{
    int in = 0;
    int cut = 0;
    double lastInSeconds = 0;
};

// `count` Wi-Fi headsets behind one address (one router) coming back at
// once, each trying again 0.5-1.5 s after a cut: how many got in, by when,
// and the tries cut on the way (30 s at most).
Herd herdComesBack(quint16 port, const std::string &source, int count)
{
    std::atomic<int> in{0}, cut{0}, done{0};
    std::atomic<bool> finished{false};
    std::vector<int> fds(size_t(count), -1);
    std::vector<std::thread> headsets;
    const Clock::time_point start = Clock::now();
    std::atomic<long long> lastInUs{0};
    for (int h = 0; h < count; ++h) {
        headsets.emplace_back([&, h] {
            std::mt19937 random(unsigned(h) * 7919u + 17u);
            std::uniform_int_distribution<int> retry(500, 1500);
            while (Clock::now() - start < std::chrono::seconds(30)) {
                if (wifiHeadsetTry(port, source, random, fds[size_t(h)])) {
                    ++in;
                    const long long at =
                        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
                    long long seen = lastInUs.load();
                    while (seen < at && !lastInUs.compare_exchange_weak(seen, at)) {
                    }
                    break;
                }
                ++cut;
                std::this_thread::sleep_for(std::chrono::milliseconds(retry(random)));
            }
            if (++done == count)
                finished = true;
        });
    }
    runEventsUntil(finished);
    for (std::thread &headset : headsets)
        headset.join();
    for (const int fd : fds) {
        if (fd >= 0)
            ::close(fd);
    }
    return {in.load(), cut.load(), double(lastInUs.load()) / 1e6};
}

void oneAddressRow(const char *figure, int count)
{
    const std::unique_ptr<DeviceAgentServer> server = startedServer(figure);
    if (!server)
        return;
    const Herd herd = herdComesBack(server->listeningPort(), "127.0.6.1", count);
    char text[192];
    std::snprintf(text, sizeof text, "%d of %d in by %.2f s, %d tries cut (goal: all within 2.5 s, <= 3 cut)", herd.in,
                  count, herd.lastInSeconds, herd.cut);
    bench::Figures::note(figure, text);
}

// A device on the headset's address reconnecting 500 times a second, its
// sockets silent; a Wi-Fi headset from that address tries 10 times.
void reconnectorRow(const char *figure)
{
    const std::unique_ptr<DeviceAgentServer> server = startedServer(figure);
    if (!server)
        return;
    const quint16 port = server->listeningPort();
    std::atomic<bool> stop{false};
    std::atomic<long long> connects{0};
    std::atomic<int> served{0};
    long long connectsAtStart = 0;
    double seconds = 0;
    std::thread device([&] { holdHalfHeads(port, {"127.0.6.1"}, 600, stop, connects, 500, true); });
    std::thread honest([&] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        connectsAtStart = connects;
        const Clock::time_point start = Clock::now();
        std::mt19937 random(42);
        for (int i = 0; i < 10; ++i) {
            int fd = -1;
            served += wifiHeadsetTry(port, "127.0.6.1", random, fd) ? 1 : 0;
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        seconds = secondsSince(start);
        stop = true;
    });
    runEventsUntil(stop);
    honest.join();
    device.join();
    char text[192];
    std::snprintf(text, sizeof text, "%d of 10 served beside %.0f connects/s (goal >= 9 of 10)", served.load(),
                  double(connects - connectsAtStart) / seconds);
    bench::Figures::note(figure, text);
}

// The failure table filled with one wrong token from each of 4,096 addresses,
// then 3,000 rounds of connect, wrong token, leave before the answer from
// them; the time a fresh address then waits for its ack (30 s at most).
void droppedTriesRow(const char *figure)
{
    auto server = startedServer(figure);
    if (!server)
        return;
    const quint16 port = server->listeningPort();
    constexpr int kAddresses = DeviceAgentConnections::kMaxAuthFailureAddresses;
    auto source = [](int i) { return "127.3." + std::to_string(i / 250) + '.' + std::to_string(i % 250 + 1); };
    std::atomic<bool> finished{false};
    double waited = -1;
    int filled = 0, dropped = 0;  // dropped: left before their answer
    std::thread attack([&] {
        for (int i = 0; i < kAddresses; ++i) {
            const int fd = connectFrom(port, source(i), 5);
            if (fd >= 0 && upgrade(fd) && writeAll(fd, frame(kWrongAuth)) && !readText(fd).empty())
                ++filled;
            if (fd >= 0)
                ::close(fd);
        }
        for (int i = 0; i < 3000; ++i) {
            // The answer to the message after the try says it was taken in.
            const int fd = connectFrom(port, source(i % kAddresses), 5);
            if (fd >= 0 && upgrade(fd) && writeAll(fd, frame(kWrongAuth) + frame("{\"type\":\"x\"}"))
                && readText(fd).find("AUTH_REQUIRED") != std::string::npos)
                ++dropped;
            if (fd >= 0)
                ::close(fd);
        }
        const Clock::time_point start = Clock::now();
        const int fd = connectFrom(port, "127.4.0.1", 30);
        const std::string auth = "{\"type\":\"auth\",\"token\":\"" + std::string(kToken) + "\"}";
        if (fd >= 0 && upgrade(fd) && writeAll(fd, frame(auth)) && readText(fd).find("authAck") != std::string::npos)
            waited = secondsSince(start);
        if (fd >= 0)
            ::close(fd);
        finished = true;
    });
    runEventsUntil(finished);
    attack.join();
    server.reset();
    char text[192];
    if (waited < 0)
        std::snprintf(text, sizeof text, "NOT served in 30 s (%d addresses filled, %d of 3,000 dropped)", filled,
                      dropped);
    else
        std::snprintf(text, sizeof text, "served in %.3f s (%d addresses filled, %d of 3,000 dropped; goal < 2 s)",
                      waited, filled, dropped);
    bench::Figures::note(figure, text);
}

void floodRow(const char *figure, int peers, int count, const std::string &message)
{
    const FloodResult r = flood(peers, count, message);
    char text[192];
    if (r.honestSeconds < 0)
        std::snprintf(text, sizeof text, "honest headset NOT served; grew %.0f MiB; %d of %d still open",
                      r.growthMiB, r.open, peers);
    else
        std::snprintf(text, sizeof text, "honest headset served in %.3f s; grew %.0f MiB; %d of %d still open "
                      "(goal < 2 s, < 100 MB)", r.honestSeconds, r.growthMiB, r.open, peers);
    bench::Figures::note(figure, text);
}

// Waits until the server holds `count` connections, `seconds` at most.
void waitForConnections(DeviceAgentServer &server, int count, int seconds)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    while (server.connectionCount() < count && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

const std::string kUpgradeHead = "GET /agent HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                 "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                 "Sec-WebSocket-Version: 13\r\n\r\n";

// A device on a headset's address that opens `perSecond` half heads a
// second and holds them; once its address's places are full a Wi-Fi headset
// of that address (first bytes 0.2 s after connecting) tries 20 times.
void halfHeadDeviceRow(const char *figure, int perSecond, const char *goal)
{
    const std::unique_ptr<DeviceAgentServer> server = startedServer(figure);
    if (!server)
        return;
    const quint16 port = server->listeningPort();
    std::atomic<bool> stop{false};
    std::atomic<long long> connects{0};
    std::atomic<int> served{0}, tried{0}, held{0};
    std::thread device([&] { holdHalfHeads(port, {"127.0.6.1"}, 600, stop, connects, perSecond); });
    std::thread honest([&] {
        // At 13/s the places fill only as the oldest reach the handshake time-out.
        waitForConnections(*server, DeviceAgentServer::kMaxPlacesPerAddress - 8, 12);
        held = server->connectionCount();
        std::mt19937 random(7);
        for (int i = 0; i < 20; ++i) {
            int fd = -1;
            ++tried;
            served += wifiHeadsetTry(port, "127.0.6.1", random, fd, 200) ? 1 : 0;
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        stop = true;
    });
    runEventsUntil(stop);
    honest.join();
    device.join();
    char text[192];
    std::snprintf(text, sizeof text, "%d of %d served; %d held (goal %s)", served.load(), tried.load(), held.load(),
                  goal);
    bench::Figures::note(figure, text);
}

// 200 loops on the herd's address that each hold a silent socket (or, with
// `upgraded`, a session that never authenticates) and connect again when it
// is dropped, 2,000 connects a second at most; after 2 s, 32 Wi-Fi headsets
// of that address come back.
void herdBesideHoldersRow(const char *figure, bool upgraded)
{
    const std::unique_ptr<DeviceAgentServer> server = startedServer(figure);
    if (!server)
        return;
    const quint16 port = server->listeningPort();
    std::atomic<bool> stop{false};
    std::atomic<long long> connects{0};
    std::thread device([&] {
        holdHalfHeads(port, {"127.0.6.1"}, 200, stop, connects, 2000, !upgraded, upgraded ? kUpgradeHead : "");
    });
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long long connectsAtStart = connects;
    const Clock::time_point start = Clock::now();
    const Herd herd = herdComesBack(port, "127.0.6.1", 32);
    const double seconds = secondsSince(start);
    stop = true;
    device.join();
    char text[192];
    std::snprintf(text, sizeof text, "%d of 32 in by %.2f s, %d tries cut; %.0f connects/s (goal: all within 5 s)",
                  herd.in, herd.lastInSeconds, herd.cut, double(connects - connectsAtStart) / seconds);
    bench::Figures::note(figure, text);
}

// 511 addresses holding one half head each (the 512 limit), dropped ones
// coming back at once; headsets from fresh addresses try, 28 on Wi-Fi
// (first bytes 0.2 s after connecting), then 30 fast ones.
void fullLimitRow(const char *figure)
{
    const std::unique_ptr<DeviceAgentServer> server = startedServer(figure);
    if (!server)
        return;
    const quint16 port = server->listeningPort();
    std::vector<std::string> sources;
    for (int i = 0; i < DeviceAgentServer::kMaxConnections - 1; ++i)
        sources.push_back("127.0." + std::to_string(8 + i / 250) + '.' + std::to_string(i % 250 + 1));
    std::atomic<bool> stop{false};
    std::atomic<long long> connects{0};
    std::atomic<int> wifi{0}, fast{0}, held{0};
    std::thread device([&] { holdHalfHeads(port, sources, int(sources.size()), stop, connects); });
    std::thread honest([&] {
        waitForConnections(*server, int(sources.size()), 5);
        held = server->connectionCount();
        std::mt19937 random(11);
        for (int i = 0; i < 28; ++i) {
            int fd = -1;
            wifi += wifiHeadsetTry(port, "127.0.11." + std::to_string(i + 1), random, fd, 200) ? 1 : 0;
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (int i = 0; i < 30; ++i)
            fast += honestHeadsetServed(port, "127.0.12." + std::to_string(i + 1)) ? 1 : 0;
        stop = true;
    });
    runEventsUntil(stop);
    honest.join();
    device.join();
    char text[192];
    std::snprintf(text, sizeof text, "Wi-Fi %d of 28, fast %d of 30 served; %d held (goal: Wi-Fi >= 25 of 28, fast all)",
                  wifi.load(), fast.load(), held.load());
    bench::Figures::note(figure, text);
}

// A bad device on the headsets' address, and the 512 limit with every
// address holding one place.
void badDeviceRows()
{
    halfHeadDeviceRow("Wi-Fi headset beside 13 half heads/s", 13, ">= 18 of 20");
    halfHeadDeviceRow("Wi-Fi headset beside 100 half heads/s", 100, ">= 18 of 20");
    halfHeadDeviceRow("Wi-Fi headset beside 500 half heads/s", 500, ">= 10 of 20");
    halfHeadDeviceRow("Wi-Fi headset beside 2,000 half heads/s", 2000, ">= 10 of 20");
    herdBesideHoldersRow("32 Wi-Fi headsets beside 200 silent loops", false);
    herdBesideHoldersRow("32 Wi-Fi headsets beside 200 upgraded loops", true);
    fullLimitRow("511 addresses x 1 half head, fresh headsets");
    oneAddressRow("16 Wi-Fi headsets behind 1 address, at once", 16);
    oneAddressRow("64 Wi-Fi headsets behind 1 address, at once", 64);
    oneAddressRow("200 Wi-Fi headsets behind 1 address, at once", 200);
}

// `count` Wi-Fi headsets behind one address that vanish without a word (a
// router restarted: their sockets stay open and silent) and come back under
// their ids (or, without `withIds`, as new agents), `rounds` times. Per
// round the share in and the time until the last was in; then the server's
// connections after the last round and after the let-go time, which is made
// short for the row.
void vanishingHeadsetsRow(const char *figure, int count, int rounds, bool withIds)
{
    const std::unique_ptr<DeviceAgentServer> server = startedServer(figure);
    if (!server)
        return;
    constexpr int kPingAfterMs = 500;
    constexpr int kLetGoAfterMs = 1500;
    server->setSilenceLimits(kPingAfterMs, kLetGoAfterMs);
    const quint16 port = server->listeningPort();
    std::vector<int> vanished;
    std::string perRound;
    std::atomic<bool> finished{false};
    int afterLast = 0, afterLetGo = 0;
    std::thread herd([&] {
        for (int round = 1; round <= rounds; ++round) {
            std::vector<int> fds(size_t(count), -1);
            // When each got in, in seconds from the round's start; -1 for not.
            std::vector<double> inAt(size_t(count), -1);
            std::vector<std::thread> headsets;
            const Clock::time_point start = Clock::now();
            for (int h = 0; h < count; ++h) {
                headsets.emplace_back([&, h] {
                    std::mt19937 random(unsigned(round * 1000 + h));
                    std::uniform_int_distribution<int> step(30, 200), retry(500, 1500);
                    const std::string id = withIds ? ",\"agentId\":\"quest-" + std::to_string(h + 1) + "\"" : "";
                    const std::string auth = "{\"type\":\"auth\",\"token\":\"" + std::string(kToken) + "\"" + id + "}";
                    while (Clock::now() - start < std::chrono::seconds(20)) {
                        int &fd = fds[size_t(h)];
                        fd = connectFrom(port, "127.0.7.1", 3);
                        std::this_thread::sleep_for(std::chrono::milliseconds(step(random)));
                        bool served = fd >= 0 && upgrade(fd);
                        if (served) {
                            std::this_thread::sleep_for(std::chrono::milliseconds(step(random)));
                            served = writeAll(fd, frame(auth)) && readText(fd).find("authAck") != std::string::npos;
                        }
                        if (served) {
                            inAt[size_t(h)] = secondsSince(start);
                            return;
                        }
                        if (fd >= 0)
                            ::close(fd);
                        fd = -1;
                        std::this_thread::sleep_for(std::chrono::milliseconds(retry(random)));
                    }
                });
            }
            for (std::thread &headset : headsets)
                headset.join();
            // They vanish: their sockets stay open, and nothing more is read
            // or written on them.
            for (const int fd : fds) {
                if (fd >= 0)
                    vanished.push_back(fd);
            }
            const auto in = std::count_if(inAt.cbegin(), inAt.cend(), [](double at) { return at >= 0; });
            char text[64];
            std::snprintf(text, sizeof text, "%s%d %.1fs", round > 1 ? ", " : "", int(in),
                          *std::max_element(inAt.cbegin(), inAt.cend()));
            perRound += text;
        }
        afterLast = server->connectionCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(kLetGoAfterMs + 1000));
        afterLetGo = server->connectionCount();
        finished = true;
    });
    runEventsUntil(finished);
    herd.join();
    for (const int fd : vanished)
        ::close(fd);
    char text[256];
    std::snprintf(text, sizeof text,
                  "in per round of %d: %s; %d connections after the last, %d after the let-go (%.1f s here); "
                  "goal: all in each round, 0 after",
                  count, perRound.c_str(), afterLast, afterLetGo, kLetGoAfterMs / 1000.0);
    bench::Figures::note(figure, text);
}

// Back under their ids the old sessions are replaced; as new agents only the
// let-go frees their places.
void vanishingHeadsetsRows()
{
    vanishingHeadsetsRow("100 headsets behind 1 address vanish x6", 100, 6, true);
    vanishingHeadsetsRow("the same, back under new ids", 100, 6, false);
}

// The devices page beside 32 headsets, steady and with 20 power-cycling:
// the launcher's CPU in each window, side by side.
void devicesPageRows(const QString &launcher)
{
    const char *steady = "devices page, 32 headsets steady";
    const char *cycling = "devices page, 32 headsets, 20 power-cycling";
    if (launcher.isEmpty()) {
        bench::Figures::note(steady, "not run: give the launcher's screenshot program");
        return;
    }
    auto headsetIn = [](quint16 port, int h, const std::string &token) {
        const int fd = upgradedSocket(port, 0, 101 + h);
        const std::string auth =
            "{\"type\":\"auth\",\"token\":\"" + token + "\",\"agentId\":\"quest-" + std::to_string(h + 1) + "\"}";
        if (fd >= 0 && writeAll(fd, frame(auth)) && readText(fd).find("authAck") != std::string::npos)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    };
    const bench::DevicesPageCpu cpu = bench::devicesPageCpu(launcher, headsetIn, 3, std::chrono::seconds(15));
    if (!cpu.error.empty()) {
        bench::Figures::note(steady, ("not measured: " + cpu.error).c_str());
        return;
    }
    auto list = [](const std::vector<double> &values) {
        std::string text;
        for (const double value : values) {
            char one[32];
            std::snprintf(one, sizeof one, "%s%.1f", text.empty() ? "" : ", ", value);
            text += one;
        }
        return text;
    };
    const double ratio = bench::median(cpu.cycling) / std::max(bench::median(cpu.steady), 0.01);
    char text[256];
    std::snprintf(text, sizeof text, "%.1f %% of a core median (%s), load %s", bench::median(cpu.steady),
                  list(cpu.steady).c_str(), bench::loadAverage().c_str());
    bench::Figures::note(steady, text);
    std::snprintf(text, sizeof text, "%.1f %% of a core median (%s), %.2fx steady (goal <= 1.5x), load %s",
                  bench::median(cpu.cycling), list(cpu.cycling).c_str(), ratio, bench::loadAverage().c_str());
    bench::Figures::note(cycling, text);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(msg));
    });
    bench::Figures figures;
    figures.add("256 headsets x 100 reports", "bare QWebSocketServer, latest JSON", ">= 95%", timeBareServer,
                timeLauncherServer);
    std::sort(g_stalls.begin(), g_stalls.end());
    std::sort(g_floors.begin(), g_floors.end());
    char stall[192];
    std::snprintf(stall, sizeof stall,
                  "%.0f ms median, %.0f ms worst of %zu runs; idle floor %.0f ms median, %.0f ms worst (goal < 16 ms)",
                  bench::median(g_stalls), g_stalls.empty() ? 0.0 : g_stalls.back(), g_stalls.size(),
                  bench::median(g_floors), g_floors.empty() ? 0.0 : g_floors.back());
    bench::Figures::note("UI thread's longest stall, 256 reporting", stall);
    const std::string message = frame("{\"type\":\"x\",\"requestId\":\"" + std::string(128, 'R') + "\"}");
    floodRow("400 without token x 4,000 messages", 400, 4000, message);
    floodRow("1 without token x 400,000 pings", 1, 400000, frame(std::string(125, 'p'), 0x9));
    placesAtTheLimitRow("600 half heads from 1 address, headset", 1);
    placesAtTheLimitRow("600 half heads from 100 addresses, headset", 100);
    droppedTriesRow("fresh address after 3,000 dropped tries");
    oneAddressRow("32 Wi-Fi headsets behind 1 address, at once", 32);
    reconnectorRow("Wi-Fi headset beside a 500/s reconnector");
    badDeviceRows();
    vanishingHeadsetsRows();
    devicesPageRows(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    return figures.failed() ? 1 : 0;
}
