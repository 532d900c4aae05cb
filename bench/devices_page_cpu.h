#pragma once
// The devices page's cost beside a venue's headsets: the launcher (its
// screenshot program, on the devices page, offscreen) with 32 headsets that
// report every second, each from an address of its own, and the CPU the
// launcher process uses meanwhile. Steady, they keep their connections and
// report together; power-cycling, 20 of them vanish silently
// (their sockets stay open, as a headset switched off leaves them), come back
// 1-3 s later under the same id, and report from then on at the moment in
// the second they came back at, so the launcher gets up to 21 tables a
// second in place of one. A venue power-cycles 20 headsets every 5 minutes; here each
// of the 20 cycles once a window, 20 times as often, so the row is the worse
// side of it.
#include "bench/bench_support.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <netinet/in.h>
#include <optional>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench {

struct DevicesPageCpu
{
    // CPU of the launcher process in per cent of one core, one per window.
    std::vector<double> steady;
    std::vector<double> cycling;
    std::string error;
};

namespace devices_page {

using Clock = std::chrono::steady_clock;

// User plus system time of `pid` in seconds; negative when it is gone.
inline double cpuSeconds(pid_t pid)
{
    const std::optional<std::istringstream> fields = statFields(pid);
    if (!fields)
        return -1;
    std::istringstream in(fields->str());
    std::string skip;
    // After the name: state, then fields 4-13, then utime and stime.
    for (int i = 0; i < 11; ++i)
        in >> skip;
    double user = 0, system = 0;
    in >> user >> system;
    return (user + system) / double(::sysconf(_SC_CLK_TCK));
}

inline std::string report(int h, int sequence)
{
    return "{\"type\":\"telemetry\",\"payload\":{\"number\":" + std::to_string(h + 1) + ",\"active_app\":\"com.venue.game\","
           "\"battery\":{\"levelPct\":" + std::to_string(40 + sequence % 60) + ",\"tempC\":" + std::to_string(30 + sequence % 7)
           + ".5},\"memory\":{\"availableMb\":" + std::to_string(3000 + sequence % 100) + ",\"totalMb\":8192},"
           "\"device\":{\"manufacturer\":\"Meta\",\"model\":\"Quest 3\",\"name\":\"HS-" + std::to_string(h + 1)
           + "\",\"osVersion\":\"14\",\"firmware\":\"v62\"}}}";
}

} // namespace devices_page

// A connection of headset `h` (0-31) to the launcher's port, upgraded and
// authenticated with `token` as quest-<h + 1> from an address of its own;
// -1 when any step failed.
using HeadsetIn = std::function<int(quint16 port, int h, const std::string &token)>;

// Runs the launcher at `launcher` (the screenshot program) on the devices
// page with 32 slots and times `rounds` pairs of windows of `window` each,
// steady then power-cycling.
inline DevicesPageCpu devicesPageCpu(const QString &launcher, const HeadsetIn &headsetIn, int rounds,
                                     std::chrono::seconds window)
{
    using namespace devices_page;
    constexpr int kHeadsets = 32;
    constexpr int kCycling = 20;
    const std::string token = "bench-devices-token";
    DevicesPageCpu result;
    QTemporaryDir home;
    // Below the range the kernel hands out, where a port found free stays
    // free until the launcher binds it.
    quint16 port = 0;
    for (int i = 0; i < 8000 && port == 0; ++i) {
        const auto candidate = quint16(20000 + (::getpid() + i * 7) % 8000);
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(candidate);
        if (::bind(probe, reinterpret_cast<sockaddr *>(&any), sizeof any) == 0)
            port = candidate;
        ::close(probe);
    }
    const QString config = home.filePath(QStringLiteral(".config/Holvane/Launcher"));
    const QString data = home.filePath(QStringLiteral(".local/share/Holvane/Launcher"));
    QDir().mkpath(config);
    QDir().mkpath(data);
    QFile settings(QDir(config).filePath(QStringLiteral("device_agent.json")));
    QFile store(QDir(data).filePath(QStringLiteral("shared_preferences.json")));
    if (!settings.open(QIODevice::WriteOnly) || !store.open(QIODevice::WriteOnly)) {
        result.error = "cannot write the launcher's files";
        return result;
    }
    settings.write(QStringLiteral("{\"token\":\"%1\",\"packageName\":\"com.venue.game\",\"port\":%2}")
                       .arg(QString::fromStdString(token))
                       .arg(port)
                       .toUtf8());
    store.write(QByteArrayLiteral("{\"qv_headsetsCount\": {\"type\": \"int\", \"value\": \"32\"}}"));
    settings.close();
    store.close();

    QProcess process;
    QProcessEnvironment environment = homeEnvironment(home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(launcher, {QStringLiteral("--route"), QStringLiteral("DevicesPage"), QStringLiteral("--out"),
                             home.filePath(QStringLiteral("unused.png")), QStringLiteral("--delay"),
                             QStringLiteral("3600000")});
    if (!process.waitForStarted(10000)) {
        result.error = "the launcher did not start";
        return result;
    }
    const pid_t pid = pid_t(process.processId());
    std::vector<int> fds(kHeadsets, -1);
    // The launcher listens once its page is up; a loaded machine takes a while.
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(60);
    for (int h = 0; h < kHeadsets && Clock::now() < giveUp; ++h) {
        while (fds[size_t(h)] < 0 && Clock::now() < giveUp) {
            fds[size_t(h)] = headsetIn(port, h, token);
            if (fds[size_t(h)] < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (std::find(fds.cbegin(), fds.cend(), -1) != fds.cend()) {
        result.error = "the headsets did not get in";
        process.kill();
        process.waitForFinished();
        return result;
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> offAt(0, int(window.count() * 1000) / 2), offFor(1000, 3000);
    std::vector<Clock::time_point> next(kHeadsets);
    // Steady, they report in one phase, as headsets switched on together
    // do: the launcher reads each second's reports as one table.
    auto inStep = [&] {
        const Clock::time_point now = Clock::now() + std::chrono::milliseconds(100);
        for (Clock::time_point &at : next)
            at = now;
    };
    inStep();
    std::vector<int> vanished;
    int sequence = 0;
    bool ok = true;
    // Reports until `end`; with `cycles`, the first 20 vanish and come back once.
    auto run = [&](Clock::time_point end, bool cycles) {
        const Clock::time_point start = Clock::now();
        std::vector<std::optional<Clock::time_point>> off(kHeadsets), back(kHeadsets);
        // A headset coming back waits for its authAck on a thread of its own:
        // the server may first ask its silent older session for a sign of
        // life, and the others go on reporting meanwhile.
        std::vector<std::future<int>> coming(kHeadsets);
        if (cycles) {
            for (int h = 0; h < kCycling; ++h) {
                off[size_t(h)] = start + std::chrono::milliseconds(offAt(random));
                back[size_t(h)] = *off[size_t(h)] + std::chrono::milliseconds(offFor(random));
            }
        }
        char drain[4096];
        while (ok && Clock::now() < end) {
            const Clock::time_point now = Clock::now();
            Clock::time_point wake = end;
            for (int h = 0; h < kHeadsets; ++h) {
                const auto i = size_t(h);
                if (off[i] && now >= *off[i]) {
                    vanished.push_back(fds[i]);
                    fds[i] = -1;
                    off[i].reset();
                }
                if (fds[i] < 0 && back[i] && now >= *back[i]) {
                    coming[i] = std::async(std::launch::async, headsetIn, port, h, token);
                    back[i].reset();
                }
                if (coming[i].valid() && coming[i].wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                    fds[i] = coming[i].get();
                    ok = fds[i] >= 0;
                    next[i] = Clock::now();
                }
                if (fds[i] >= 0 && Clock::now() >= next[i]) {
                    ok = ok && writeAll(fds[i], frame(report(h, ++sequence)));
                    next[i] += std::chrono::seconds(1);
                    while (::recv(fds[i], drain, sizeof drain, MSG_DONTWAIT) > 0) {
                    }
                }
                for (const auto &at : {std::optional<Clock::time_point>(fds[i] >= 0 ? next[i] : end), off[i], back[i]})
                    if (at)
                        wake = std::min(wake, *at);
                if (coming[i].valid())
                    wake = std::min(wake, Clock::now() + std::chrono::milliseconds(20));
            }
            std::this_thread::sleep_until(wake);
        }
        for (int h = 0; h < kHeadsets; ++h) {
            const auto i = size_t(h);
            if (coming[i].valid()) {
                fds[i] = coming[i].get();
                ok = ok && fds[i] >= 0;
                next[i] = Clock::now();
            }
        }
    };
    auto measured = [&](bool cycles) {
        const double before = cpuSeconds(pid);
        const Clock::time_point start = Clock::now();
        run(start + window, cycles);
        const double after = cpuSeconds(pid);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        return before < 0 || after < 0 ? -1.0 : 100.0 * (after - before) / wall;
    };
    // The page settles with every card live.
    run(Clock::now() + std::chrono::seconds(5), false);
    for (int round = 0; round < rounds && ok; ++round) {
        inStep();
        result.steady.push_back(measured(false));
        result.cycling.push_back(measured(true));
    }
    if (!ok)
        result.error = "a headset lost its connection";
    for (const int fd : fds)
        if (fd >= 0)
            ::close(fd);
    for (const int fd : vanished)
        ::close(fd);
    process.kill();
    process.waitForFinished();
    return result;
}

} // namespace bench
