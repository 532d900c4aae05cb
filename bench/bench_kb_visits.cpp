// Knowledge-base visits in the launcher's own window (signed in with the
// screenshot program's sample state; on the X display when there is one), against one loopback backend that
// serves the launcher's calls and the library's alike, as one service does,
// on threads of its own. Two rows, each in a process of its own:
// - slow lists: every knowledge list is answered 20 s late; the operator
//   goes Knowledge Base / News five times, a click every 1.5 s; printed is
//   how long after each News click the first other call reached the backend
//   (the host takes six connections at once).
// - visits: 100 knowledge-base visits (each until its cards show, then
//   News) after 5 to warm up; printed is the resident memory's growth over
//   the 100, and what malloc_trim leaves of it (what is still held).
// - visits in flight: the same with every list answered 20 s late, each
//   visit left 0.5 s after its click, its lists still on their way.
// - visits with pictures: as the visits, each item with a picture of its own.
// Printed, never asserted.
#include "bench/bench_figures.h"
#include "bench/bench_sample_window.h"
#include "bench/bench_support.h"
#include "knowledge_base_oijrvm/pages/kb_page_widget/kb_page_widget_widget.h"
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "launcher/app/my_app.h"
#include "launcher/app/screenshot/sample_backend.h"
#include "launcher/environment_values.h"
#include "launcher/pages/wiki_page/wiki_page_widget.h"
#include "launcher/widgets/side_nav/side_nav_entry.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kOtherCallGoalMs = 2000;
constexpr qint64 kGrowthGoalMB = 5;
constexpr int kSlowListMs = 20000;
constexpr char kListPath[] = "/functions/v1/get_knowledges_v1";

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The backend: the sample's answers by path, the knowledge lists `listDelayMs`
// late (a list whose caller hangs up meanwhile is answered no more); each
// request's path and arrival are kept.
class VisitsBackend
{
public:
    VisitsBackend(QHash<QString, QByteArray> answers, int listDelayMs)
        : m_answers(std::move(answers)), m_listDelayMs(listDelayMs)
    {
    }

    // Serves what `listener` (on `port`) accepts.
    void start(int listener, int port)
    {
        m_listener = listener;
        m_port = port;
        std::thread([this] { bench::serveEachConnection(m_listener, [this](int fd) { serve(fd); }); }).detach();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    // The first call other than a knowledge list that arrived at or after `since`.
    qint64 firstOtherAfter(qint64 since) const
    {
        std::lock_guard lock(m_mutex);
        for (const auto &[path, at] : m_arrivals)
            if (at >= since && path != kListPath)
                return at;
        return -1;
    }

    // How many requests asked for a path that starts with `prefix`.
    int askedFor(const std::string &prefix) const
    {
        std::lock_guard lock(m_mutex);
        return int(std::count_if(m_arrivals.begin(), m_arrivals.end(),
                                 [&](const auto &arrival) { return arrival.first.starts_with(prefix); }));
    }

private:
    void serve(int fd)
    {
        std::string buffer, head;
        while (bench::nextRequestHead(fd, buffer, &head)) {
            const size_t space = head.find(' ');
            std::string path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
            path = path.substr(0, path.find('?'));
            {
                std::lock_guard lock(m_mutex);
                m_arrivals.emplace_back(path, nowMs());
            }
            const QByteArray lower = QByteArray::fromStdString(head).toLower();
            const qsizetype at = lower.indexOf("content-length:");
            const size_t length = at < 0 ? 0 : size_t(std::atoll(lower.constData() + at + 15));
            char chunk[8192];
            while (buffer.size() < length) {
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0)
                    break;
                buffer.append(chunk, size_t(n));
            }
            buffer.erase(0, std::min(length, buffer.size()));
            if (path == kListPath && m_listDelayMs > 0 && hangsUpWithin(fd, m_listDelayMs))
                break;
            const auto answer = m_answers.constFind(QString::fromStdString(path));
            const QByteArray body = answer == m_answers.constEnd() ? QByteArray("{\"error\":\"Not found\"}") : *answer;
            const QByteArray reply = (answer == m_answers.constEnd() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK")
                                     + QByteArray("\r\nContent-Type: ")
                                     + (path.ends_with(".png") ? "image/png" : "application/json")
                                     + "\r\nContent-Length: "
                                     + QByteArray::number(body.size()) + "\r\n\r\n" + body;
            if (::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL) != reply.size())
                break;
        }
        ::close(fd);
    }

    // Waits up to `ms`; true when the client closed meanwhile.
    static bool hangsUpWithin(int fd, int ms)
    {
        const qint64 until = nowMs() + ms;
        for (qint64 left = ms; left > 0; left = until - nowMs()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, int(left)) > 0) {
                char byte;
                if (::recv(fd, &byte, 1, MSG_PEEK) <= 0)
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return false;
    }

    QHash<QString, QByteArray> m_answers;
    int m_listDelayMs;
    int m_listener = -1;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, qint64>> m_arrivals;
};

// Each knowledge item of the list gets a picture of its own, served at `base`.
void givePictures(QHash<QString, QByteArray> *answers, const QString &base)
{
    const QString listPath = QString::fromLatin1(kListPath);
    QJsonArray items = QJsonDocument::fromJson(answers->value(listPath)).array();
    for (int i = 0; i < items.size(); ++i) {
        QImage picture(640, 360, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv((i * 47) % 360, 160, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        const QString path = QStringLiteral("/pictures/%1.png").arg(i);
        answers->insert(path, png);
        QJsonObject item = items.at(i).toObject();
        item.insert(QStringLiteral("image_url"), base + path);
        items.replace(i, item);
    }
    answers->insert(listPath, QJsonDocument(items).toJson(QJsonDocument::Compact));
}

void turnFor(qint64 ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool click(QWidget *window, const QString &route)
{
    SideNavEntry *entry = bench::shownRailEntry(window, route);
    if (!entry)
        return false;
    QTest::mouseClick(entry, Qt::LeftButton);
    return true;
}

// The resident memory as it is, and after malloc_trim: what is still held.
std::pair<qint64, qint64> residentKiB()
{
    turnFor(1000);
    const qint64 raw = bench::procStatusKiB("self", "VmRSS:");
    ::malloc_trim(0);
    return {raw, bench::procStatusKiB("self", "VmRSS:")};
}

// Until the knowledge base shows its cards, 5 s at most.
bool cardsShown(QWidget *window)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        if (auto *wiki = window->findChild<WikiPageWidget *>())
            if (wiki->browser() && !wiki->browser()->shownCards().isEmpty())
                return true;
        turnFor(20);
    }
    return false;
}

bool runRow(int row, int argc, char **argv)
{
    QTemporaryDir home;
    const bool display = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    bench::useLauncherProcess(home.path(), display);
    QCoreApplication::setOrganizationName(QStringLiteral("Holvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    if (!bench::startSampleLauncher(&app, QStringLiteral(QV_ASSETS_DIR "/../tools/screenshot-state.json")))
        return false;
    const bool slow = row == 0 || row == 2;
    const bool inFlight = row == 2;
    const bool pictures = row == 3;
    QHash<QString, QByteArray> answers = sampleBackendAnswers();
    int port = 0;
    const int listener = bench::listenOnLoopback(&port);
    if (listener < 0)
        return false;
    if (pictures)
        givePictures(&answers, QStringLiteral("http://127.0.0.1:%1").arg(port));
    VisitsBackend backend(std::move(answers), slow ? kSlowListMs : 0);
    backend.start(listener, port);
    QVDevEnvironmentValues::instance().serviceAPIUrl = backend.baseUrl();
    QVLibraryValues::instance().backendUrl = backend.baseUrl();

    QElapsedTimer clock;
    clock.start();
    MyApp root(nullptr, QStringLiteral("VersionsPage"));
    root.setQuitOnClose(false);
    while (!root.isVisible() && clock.elapsed() < 20000)
        turnFor(50);
    turnFor(1500);

    if (slow && !inFlight) {
        QList<qint64> newsClicks;
        for (int i = 0; i < 5; ++i) {
            if (!click(&root, QStringLiteral("WikiPage")))
                return false;
            turnFor(1500);
            if (!click(&root, QStringLiteral("NewsPage")))
                return false;
            newsClicks << nowMs();
            turnFor(1500);
        }
        turnFor(3000);
        QStringList waits;
        qint64 longest = 0;
        for (const qint64 at : std::as_const(newsClicks)) {
            const qint64 reached = backend.firstOtherAfter(at);
            const qint64 wait = reached < 0 ? -1 : reached - at;
            waits << (wait < 0 ? QStringLiteral("none") : QString::number(wait / 1000.0, 'f', 2));
            longest = wait < 0 ? std::numeric_limits<qint64>::max() : std::max(longest, wait);
        }
        std::printf("| %-46s | %-34s | %-16s | %-17s |\n", "slow lists: 5 x Knowledge Base / News, 1.5 s",
                    qPrintable(waits.join(QStringLiteral(" / ")) + QStringLiteral(" s")),
                    longest < kOtherCallGoalMs ? "met (< 2 s)" : "MISSED (< 2 s)", bench::loadAverage().c_str());
        std::fflush(stdout);
        return true;
    }

    const auto visit = [&] {
        if (!click(&root, QStringLiteral("WikiPage")))
            return false;
        if (inFlight)
            turnFor(500);
        else if (!cardsShown(&root))
            return false;
        if (!click(&root, QStringLiteral("NewsPage")))
            return false;
        turnFor(200);
        return true;
    };
    for (int i = 0; i < 5; ++i)
        if (!visit())
            return false;
    const auto [before, beforeHeld] = residentKiB();
    for (int i = 0; i < 100; ++i)
        if (!visit())
            return false;
    const auto [after, afterHeld] = residentKiB();
    const double grownMB = (after - before) * 1024 / 1e6;
    std::printf("| %-46s | %-34s | %-16s | %-17s |\n",
                inFlight   ? "100 visits, lists in flight: growth"
                : pictures ? "100 visits, items with pictures: growth"
                           : "100 knowledge-base visits: growth",
                qPrintable(QStringLiteral("%1 MB (%2 -> %3), held %4 MB%5")
                               .arg(grownMB, 0, 'f', 1)
                               .arg(before * 1024 / 1000000)
                               .arg(after * 1024 / 1000000)
                               .arg((afterHeld - beforeHeld) * 1024 / 1e6, 0, 'f', 1)
                               .arg(pictures ? QStringLiteral(", %1 pictures asked").arg(backend.askedFor("/pictures/"))
                                             : QString())),
                grownMB < kGrowthGoalMB ? "met (< 5 MB)" : "MISSED (< 5 MB)", bench::loadAverage().c_str());
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc == 3 && std::strcmp(argv[1], "--row") == 0)
        return runRow(std::atoi(argv[2]), argc, argv) ? 0 : 1;
    std::printf("\nKnowledge-base visits in the launcher's window, one loopback backend for every call; slow lists: "
                "each knowledge list answered 20 s late, the wait from each News click until the first other call "
                "reached the backend; visits: resident memory over 100 visits (held: after malloc_trim), with the "
                "lists answered, then each visit left 0.5 s after its click with its lists (20 s late) in flight, "
                "then with a picture on each item; "
                "each row in a process of its own\n\n");
    std::printf("| %-46s | %-34s | %-16s | %-17s |\n", "row", "figure", "goal", "load (1/5/15)");
    std::printf("|%s|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(36, '-').c_str(),
                std::string(18, '-').c_str(), std::string(19, '-').c_str());
    std::fflush(stdout);
    const std::string only = std::getenv("BENCH_ONLY") ? std::getenv("BENCH_ONLY") : "";
    bool failed = false;
    for (int row = 0; row < 4; ++row) {
        if (!only.empty() && only != std::to_string(row))
            continue;
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string number = std::to_string(row);
            char *arguments[] = {argv[0], const_cast<char *>("--row"), const_cast<char *>(number.c_str()), nullptr};
            ::execv("/proc/self/exe", arguments);
            std::_Exit(127);
        }
        int status = 0;
        failed = failed || child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)
                 || WEXITSTATUS(status) != 0;
    }
    return failed ? 1 : 0;
}
