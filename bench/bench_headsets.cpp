// 256 headsets x 100 reports: the launcher's headset server against a bare
// QWebSocketServer that keeps each connection's latest report as a parsed
// JSON object (the least a server that reads reports does). The agents are
// raw WebSocket clients on a thread of their own that write prepared frames,
// so their cost is the same for both servers. The clock starts when the first
// report is written and stops at the server's own signal: the bare server's
// last message, the launcher's table in which every slot shows its last report.
// While the launcher's server takes the reports, a 2 ms timer on the UI thread
// measures the longest time the UI thread could not run it.
#include "bench/bench_figures.h"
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
#include <netinet/in.h>
#include <optional>
#include <netinet/tcp.h>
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

// A masked text frame, as a client must send it.
std::string frame(const std::string &text)
{
    std::string out;
    out += char(0x81);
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

bool writeAll(int fd, const std::string &bytes)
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
// write every report. Sets `start` just before the first report.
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
            if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
                return false;
            const std::string upgrade = "GET /agent HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                        "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                        "Sec-WebSocket-Version: 13\r\n\r\n";
            if (!writeAll(fd, upgrade))
                return false;
        }
        for (const int fd : m_fds) {
            std::string head;
            char c;
            while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
                if (!readExactly(fd, &c, 1))
                    return false;
                head += c;
            }
            if (head.compare(0, 12, "HTTP/1.1 101") != 0)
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

// Longest UI-thread stall of each launcher run, in milliseconds.
std::vector<double> g_stalls;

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
    return seconds;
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
    figures.add("256 headsets x 100 reports", "bare QWebSocketServer, latest JSON", ">= 85%", timeBareServer,
                timeLauncherServer);
    std::sort(g_stalls.begin(), g_stalls.end());
    char stall[128];
    std::snprintf(stall, sizeof stall, "%.0f ms median, %.0f ms worst of %zu runs (goal < 16 ms)",
                  bench::median(g_stalls), g_stalls.empty() ? 0.0 : g_stalls.back(), g_stalls.size());
    bench::Figures::note("UI thread's longest stall, 256 reporting", stall);
    return figures.failed() ? 1 : 0;
}
