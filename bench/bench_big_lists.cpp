// Long lists on the news and games pages: 10,000 news items (without and with
// pictures), of which the page shows its first 200, and 2,000 games with
// pictures, all of them shown; the cards are built in short passes, and the
// games page holds the pictures of the cards near its view only. Each row
// runs in a process of its own (so its memory high-water mark is its own) and
// opens its page in a window of 1920 x 1080 against a loopback backend served
// from a thread of its own, and prints the UI thread's longest gap from the
// list's answer until its cards are built and their pictures shown, beside
// the idle floor: the same window with a new shell of the same page whose
// list is asked for and never answered, over the same span, after the row.
// Goal: the gap under 50 ms beyond that floor. On an X display (tools/bench
// runs it under Xvfb), so the window paints and flushes as an operator's
// does; without one, offscreen. The games row then drags the list to its end
// and back, with the gaps of that timed apart, counts the pictures shown on
// the cards in view each time, and prints the process's peak memory.
// Printed, never asserted; a page that does not end with all its cards fails
// the run. The knowledge-base rows ask four big lists at once through the
// library's cache (two pairs of askers) and print the process's peak memory
// over its floor; then the page itself in the launcher's own window, opened
// from the rail, prints the whole process's peak against the launcher's
// 400 MB, and so does the page with ten folders of its tree opened at once.
#include "bench/bench_figures.h"
#include "bench/bench_sample_window.h"
#include "bench/bench_support.h"
#include "knowledge_base_oijrvm/backend/api_requests/service_api_group.h"
#include "knowledge_base_oijrvm/quorvin/library_app_state.h"
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "launcher/app_state.h"
#include "launcher/environment_values.h"
#include "launcher/pages/games_page/game_card_widget.h"
#include "launcher/pages/games_page/games_page_widget.h"
#include "launcher/pages/news_page/news_page_widget.h"
#include "launcher/pages/wiki_page/wiki_page_widget.h"
#include "launcher/app/my_app.h"
#include "launcher/app/start_up.h"
#include "launcher/widgets/side_nav/side_nav_entry.h"
#include "knowledge_base_oijrvm/pages/kb_page_widget/kb_page_widget_widget.h"
#include "knowledge_base_oijrvm/widgets/kb_cell_widget/kb_cell_widget_widget.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/network_image_view.h"
#include "qv_commons/bounded_picture.h"
#include "qv_commons/display_text.h"
#include "qv_commons/timed_passes.h"
#include "qv_theme/quorvin_theme.h"
#include "tests/support/fake_backend.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

using testsupport::FakeBackend;
using testsupport::FakeReply;

namespace {

constexpr int kNewsItems = 10000;
constexpr int kGames = 2000;
constexpr double kGapGoalMs = 50;  // beyond the idle floor
constexpr double kLongGapMs = 50;  // the gaps counted
constexpr qint64 kMemoryGoalMiB = 400;  // games, 2,000 with pictures
// Four big knowledge lists at once, over the process's floor: the launcher on
// the knowledge-base page holds about 250 MiB before them, its goal is 400 MiB.
constexpr qint64 kKnowledgeListsGoalMiB = 150;
// The launcher's own goal on the knowledge-base page: the whole process's peak.
constexpr qint64 kKnowledgePageGoalMB = 400;
// Folders of the tree a row opens at once.
constexpr int kOpenFolders = 10;
// The list dragged to its end and back: a frame's step each way, as a thumb
// dragged through the list in about a second.
constexpr int kDragSteps = 60;
// A list asked for and never answered times out after 30 s of silence, so
// the idle floor is measured over at most this.
constexpr qint64 kLongestFloorNs = 25'000'000'000;

// The longest gap of a span and the gaps over kLongGapMs in it.
struct Phase
{
    double seconds = 0;
    double longestMs = 0;
    int longGaps = 0;
};

// Gaps between the ticks of a 5 ms timer on the UI thread, each with the time
// it ended, so the gaps of a span can be told.
class GapMeter
{
public:
    GapMeter()
    {
        m_ticks.setTimerType(Qt::PreciseTimer);
        m_ticks.setInterval(5);
        QObject::connect(&m_ticks, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_ticks.start();
    }
    qint64 nowNs() const { return m_clock.nsecsElapsed(); }
    // The gaps that ended at `fromNs` or later, the one open now counted:
    // asked at a span's end, its gaps.
    Phase since(qint64 fromNs) const
    {
        const qint64 now = m_clock.nsecsElapsed();
        Phase out;
        out.seconds = (now - fromNs) / 1e9;
        auto count = [&](qint64 length) {
            out.longestMs = std::max(out.longestMs, length / 1e6);
            out.longGaps += length / 1e6 > kLongGapMs ? 1 : 0;
        };
        for (const auto &[end, length] : m_gaps)
            if (end >= fromNs)
                count(length);
        count(now - m_lastTick);
        return out;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        if (now - m_lastTick > 10'000'000)
            m_gaps.append({now, now - m_lastTick});
        m_lastTick = now;
    }
    QTimer m_ticks;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    QList<std::pair<qint64, qint64>> m_gaps;
};

// A preview as the backend serves one: 1280 x 720, a gradient under a few
// shapes, about 60 KB as JPEG.
QImage previewImage()
{
    const LightModeTheme theme = QuorvinTheme::of();
    QImage image(1280, 720, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, image.width(), image.height());
    fill.setColorAt(0, theme.primary);
    fill.setColorAt(1, theme.primaryBackground);
    painter.fillRect(image.rect(), fill);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(i % 2 ? theme.info : theme.simon);
        painter.drawEllipse(QPoint((i * 151) % 1280, (i * 97) % 720), 20 + i * 3, 14 + i * 2);
    }
    return image;
}

struct Row
{
    const char *name;
    bool games = false;
    bool pictures = false;
    int count = 0;
};

// The cards a row's page ends with: every game, the news page's first 200.
int expectedCards(const Row &row)
{
    return row.games ? row.count : std::min(row.count, qv::kListCards);
}

// Where the row's list is asked for.
QString listPath(const Row &row)
{
    return row.games ? QStringLiteral("/functions/v1/get_games_v3") : QStringLiteral("/rest/v1/news");
}

// The backend's answers for a row; the picture of the cards shown is written
// to `pictures`, and served for every card under `/<prefix>/` (a prefix per
// row, so no first fetch is a cache hit).
QHash<QString, QByteArray> answersFor(const Row &row, const QString &base, const QString &prefix,
                                      const QString &pictures)
{
    QDir().mkpath(pictures);
    const QString first = QDir(pictures).filePath(QStringLiteral("1.jpg"));
    previewImage().save(first, "JPEG", 85);
    auto pictureUrl = [&](int i) {
        return QStringLiteral("%1/%2/%3.jpg").arg(base, prefix).arg(i);
    };
    QJsonArray list;
    const int count = row.count;
    for (int i = 1; i <= count; ++i) {
        QJsonObject item{{QStringLiteral("id"), i}, {QStringLiteral("title"), QStringLiteral("Item %1 · Новость 新闻").arg(i)}};
        if (row.games) {
            item.insert(QStringLiteral("is_available"), true);
            item.insert(QStringLiteral("genre_title"), QStringLiteral("Шутер"));
            item.insert(QStringLiteral("description"), QStringLiteral("A match for eight players in the northern port."));
            item.insert(QStringLiteral("preview_img_url"), pictureUrl(i));
        } else {
            item.insert(QStringLiteral("content"), QStringLiteral("The new arena opens on **Friday**."));
            if (row.pictures)
                item.insert(QStringLiteral("image_url"), pictureUrl(i));
        }
        list.append(item);
    }
    const QByteArray body = (row.games ? QJsonDocument(QJsonObject{{QStringLiteral("games"), list}}) : QJsonDocument(list))
                                .toJson(QJsonDocument::Compact);
    QHash<QString, QByteArray> answers{{QStringLiteral("/functions/v1/get_launcher_device_v1"), "[]"},
                                       {QStringLiteral("/functions/v1/get_versions_v5"), "[]"},
                                       {QStringLiteral("/functions/v1/get_games_v3"), R"({"games":[]})"},
                                       {QStringLiteral("/rest/v1/news"), "[]"}};
    answers.insert(listPath(row), body);
    return answers;
}

// Cards in a games page's view, and of them those showing their picture.
struct InView
{
    int cards = 0;
    int pictures = 0;
};

struct Figures
{
    int cards = 0;
    int pictures = 0;  // shown
    InView atEnd;      // games: after a drag to the list's end
    InView backAtTop;  // and back to its top
    qint64 heldBytes = 0;  // at the end of the row
    qint64 peakHeldBytes = 0;
    int passes = 0;
    qint64 longestPassMs = 0;
    double buildSeconds = 0;  // from the first card to the last
    double openSeconds = 0;   // from the page's opening until settled
    Phase building;  // from the list's answer until settled
    Phase scrolling;  // games: the drag to the end and back, until settled
    Phase idle;       // the floor: a new shell of the page, nothing arriving
    qint64 peakKiB = -1;  // the process's high-water mark, before the floor
    bool settled = false;
};

// Turns the event loop until `busy` has been false for half a second, or
// until `limitMs` have passed since `since` started.
void waitUntilQuiet(const std::function<bool()> &busy, const QElapsedTimer &since, qint64 limitMs)
{
    QEventLoop loop;
    QElapsedTimer quiet;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (busy())
            quiet.invalidate();
        else if (!quiet.isValid())
            quiet.start();
        if ((quiet.isValid() && quiet.elapsed() > 500) || since.elapsed() > limitMs)
            loop.quit();
    });
    watch.start();
    loop.exec();
}

// Turns the event loop for `ms`.
void turnFor(qint64 ms)
{
    QEventLoop loop;
    // Precise: a coarse timer may end a long span 5 % early.
    QTimer::singleShot(std::max<qint64>(ms, 0), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Drags the bar from where it is to `to` in kDragSteps frames of 16 ms.
void dragTo(QScrollBar *bar, int to)
{
    const int from = bar->value();
    QEventLoop loop;
    QTimer frame;
    frame.setTimerType(Qt::PreciseTimer);
    frame.setInterval(16);
    int step = 0;
    QObject::connect(&frame, &QTimer::timeout, [&] {
        ++step;
        bar->setValue(from + int(qint64(to - from) * step / kDragSteps));
        if (step == kDragSteps)
            loop.quit();
    });
    frame.start();
    loop.exec();
}

InView countInView(GamesPageWidget *page)
{
    InView out;
    const QWidget *viewport = page->scrollArea()->viewport();
    for (GameCardWidget *card : page->cards()) {
        if (!viewport->rect().intersects(QRect(card->mapTo(viewport, QPoint()), card->size())))
            continue;
        ++out.cards;
        out.pictures += card->pictureView() && !card->pictureView()->image().isNull() ? 1 : 0;
    }
    return out;
}

QWidget *newPage(const Row &row)
{
    return row.games ? static_cast<QWidget *>(new GamesPageWidget) : new NewsPageWidget;
}

// The idle floor: in the same window a new shell of the row's page whose list
// is asked for and never answered; from half a second after the ask, the gaps
// of `spanNs` with nothing arriving.
Phase idleFloor(const Row &row, QWidget &window, FakeBackend *backend, const GapMeter &meter, qint64 spanNs)
{
    QVAppState::instance()->reset();
    const QString path = listPath(row);
    QMetaObject::invokeMethod(backend, [&] { backend->setReply(path, FakeReply::hang()); },
                              Qt::BlockingQueuedConnection);
    QEventLoop asked;
    QObject::connect(backend, &FakeBackend::requestReceived, &asked, [&](const QString &to) {
        if (to == path)
            asked.quit();
    });
    QTimer::singleShot(10000, &asked, &QEventLoop::quit);
    QWidget *page = newPage(row);
    window.layout()->addWidget(page);
    asked.exec();
    turnFor(500);
    const qint64 from = meter.nowNs();
    turnFor(std::min(spanNs, kLongestFloorNs) / 1'000'000);
    const Phase out = meter.since(from);
    delete page;
    return out;
}

// Opens the page and waits until its cards are built and no picture is
// loading, then half a second more of painting; 120 s at most. Then the idle
// floor over the same span.
Figures openPage(const Row &row, FakeBackend *backend)
{
    Figures out;
    QVAppState::instance()->reset();
    bounded_picture::resetPeakHeld();
    QWidget window;
    window.resize(1920, 1080);
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QElapsedTimer open;
    QElapsedTimer build;
    GapMeter meter;
    // The answer is taken before its first pass of cards: the gap that holds
    // it ends after that pass.
    qint64 firstPassEndNs = -1;
    open.start();
    QWidget *page = newPage(row);
    layout->addWidget(page);
    window.show();
    TimedPasses *passes = row.games ? static_cast<GamesPageWidget *>(page)->cardPasses()
                                    : static_cast<NewsPageWidget *>(page)->cardPasses();
    QObject::connect(passes, &TimedPasses::passEnded, page, [&](qsizetype done) {
        if (!build.isValid()) {
            build.start();
            firstPassEndNs = meter.nowNs();
        }
        ++out.passes;
        out.cards = int(done);
    });
    QObject::connect(passes, &TimedPasses::finished, page, [&] { out.buildSeconds = build.nsecsElapsed() / 1e9; });

    QEventLoop loop;
    QElapsedTimer quiet;
    QTimer watch;
    watch.setInterval(50);
    // The pictures are looked up once the cards are built: a search of
    // thousands of widgets every 50 ms would be the bench's own stall.
    QList<QPointer<QVNetworkImageView>> views;
    bool viewsFound = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        bool busy = out.cards < expectedCards(row) || passes->isRunning();
        if (!busy && !viewsFound) {
            viewsFound = true;
            for (QVNetworkImageView *view : page->findChildren<QVNetworkImageView *>())
                views << view;
        }
        for (const QPointer<QVNetworkImageView> &view : std::as_const(views))
            busy = busy || (view && view->isLoading());
        if (busy)
            quiet.invalidate();
        else if (!quiet.isValid())
            quiet.start();
        out.settled = quiet.isValid() && quiet.elapsed() > 500;
        if (out.settled || open.elapsed() > 120000)
            loop.quit();
    });
    watch.start();
    loop.exec();
    watch.stop();
    if (firstPassEndNs >= 0)
        out.building = meter.since(firstPassEndNs);
    for (const QVNetworkImageView *view : page->findChildren<QVNetworkImageView *>())
        out.pictures += view->image().isNull() ? 0 : 1;
    out.longestPassMs = passes->longestPassMs();
    out.openSeconds = open.nsecsElapsed() / 1e9;
    if (auto *games = qobject_cast<GamesPageWidget *>(page); games && out.settled) {
        auto loading = [&] {
            return std::any_of(views.begin(), views.end(),
                               [](const QPointer<QVNetworkImageView> &view) { return view && view->isLoading(); });
        };
        QScrollBar *bar = games->scrollArea()->verticalScrollBar();
        const qint64 scrollStartNs = meter.nowNs();
        QElapsedTimer scrolled;
        scrolled.start();
        dragTo(bar, bar->maximum());
        waitUntilQuiet(loading, scrolled, 60000);
        out.atEnd = countInView(games);
        scrolled.start();
        dragTo(bar, 0);
        waitUntilQuiet(loading, scrolled, 60000);
        out.backAtTop = countInView(games);
        out.scrolling = meter.since(scrollStartNs);
    }
    out.heldBytes = bounded_picture::heldBytes();
    out.peakHeldBytes = bounded_picture::peakHeldBytes();
    out.peakKiB = bench::procStatusKiB("self", "VmHWM:");
    if (out.settled) {
        delete page;
        const double span = std::max(out.building.seconds, out.scrolling.seconds);
        out.idle = idleFloor(row, window, backend, meter, qint64(span * 1e9));
    }
    return out;
}

const QList<Row> &rows()
{
    static const QList<Row> all{{"news, 10,000 items", false, false, kNewsItems},
                                {"news, 10,000 items with pictures", false, true, kNewsItems},
                                {"games, 2,000 with pictures", true, true, kGames}};
    return all;
}

// "met" or "MISSED" with the gap beyond the floor, e.g. "MISSED (+103 ms)".
QString beyondFloor(const Phase &own, const Phase &idle)
{
    const double beyond = own.longestMs - idle.longestMs;
    return QStringLiteral("%1 (%2%3 ms)")
        .arg(beyond < kGapGoalMs ? QStringLiteral("met") : QStringLiteral("MISSED"),
             beyond < 0 ? QString() : QStringLiteral("+"))
        .arg(beyond, 0, 'f', 0);
}

void printGamesPhases(const Figures &f)
{
    std::printf("\nGames page, 2,000 with pictures: the UI thread's gaps while its cards build (from the list's "
                "answer until settled), while the list is dragged to its end and back (%d frames of 16 ms each way, "
                "each end until its pictures are shown), and idle (the floor, over the longer span: a new shell of "
                "the page in the same window, its list asked for and never answered); peak memory: the process's "
                "high-water mark (VmHWM) after the drag\n\n",
                kDragSteps);
    std::printf("| %-30s | %7s | %11s | %12s | %-18s | %-17s |\n", "phase", "span", "longest gap", "gaps > 50 ms",
                "goal", "load (1/5/15)");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", QByteArray(32, '-').constData(), QByteArray(9, '-').constData(),
                QByteArray(13, '-').constData(), QByteArray(14, '-').constData(), QByteArray(20, '-').constData(),
                QByteArray(19, '-').constData());
    auto phase = [&](const char *name, const Phase &p, const QString &goal) {
        std::printf("| %-30s | %5.1f s | %8.1f ms | %12d | %-18s | %-17s |\n", name, p.seconds, p.longestMs,
                    p.longGaps, qPrintable(goal), bench::loadAverage().c_str());
    };
    phase("building", f.building, beyondFloor(f.building, f.idle));
    phase("dragged to the end and back", f.scrolling, beyondFloor(f.scrolling, f.idle));
    phase("idle floor, nothing arriving", f.idle, QString());
    const qint64 peakMiB = f.peakKiB / 1024;
    std::printf("| %-30s | %7s | %7lld MiB | %12s | %-18s | %-17s |\n", "peak memory (VmHWM)", "", peakMiB, "",
                qPrintable(QStringLiteral("%1 (< %2 MiB)")
                               .arg(f.peakKiB < 0 ? QStringLiteral("MISSING")
                                    : peakMiB < kMemoryGoalMiB ? QStringLiteral("met")
                                                               : QStringLiteral("MISSED"))
                               .arg(kMemoryGoalMiB)),
                bench::loadAverage().c_str());
    std::fflush(stdout);
}

// One row in this process: prints its line (and the games page's phases);
// false when the page did not end with all its cards.
bool runRow(const Row &row, int argc, char **argv)
{
    // A home of its own: the pages write preferences and the day log.
    QTemporaryDir home;
    bench::useHome(home.path());
    QApplication app(argc, argv);
    QVLocalizations::initialize();
    QuorvinTheme::registerFonts(QStringLiteral(QV_ASSETS_DIR));
    QApplication::setFont(QuorvinTheme::of().bodyMedium().font());
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    // The backend answers on a thread of its own, so its work stays off the
    // UI thread under measure.
    QThread serverThread;
    serverThread.start();
    auto *backend = new FakeBackend;
    backend->moveToThread(&serverThread);
    bool listening = false;
    QMetaObject::invokeMethod(backend, [&] { listening = backend->start(); }, Qt::BlockingQueuedConnection);
    if (!listening) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return false;
    }
    const QString base = backend->baseUrl();
    auto &env = QVDevEnvironmentValues::instance();
    env.serviceAPIUrl = base;
    env.serviceAPIKey = QStringLiteral("bench");

    const QString prefix = QStringLiteral("pictures");
    const QString pictures = home.filePath(prefix);
    const QHash<QString, QByteArray> answers = answersFor(row, base, prefix, pictures);
    QMetaObject::invokeMethod(backend, [&] {
        for (auto it = answers.begin(); it != answers.end(); ++it)
            backend->setReply(it.key(), FakeReply::text(it.value(), 200, "application/json"));
        // Cacheable, as a picture host answers: a picture given back
        // and shown again comes from the disk cache.
        QFile file(QDir(pictures).filePath(QStringLiteral("1.jpg")));
        const QByteArray jpeg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        for (int i = 1; i <= expectedCards(row); ++i) {
            FakeReply picture = FakeReply::text(jpeg, 200, "image/jpeg");
            picture.headers.append({QByteArray("Cache-Control"), QByteArray("max-age=3600")});
            backend->setReply(QStringLiteral("/%1/%2.jpg").arg(prefix).arg(i), picture);
        }
    }, Qt::BlockingQueuedConnection);
    const Figures f = openPage(row, backend);
    const bool whole = f.settled && f.cards == expectedCards(row);
    if (!whole) {
        std::printf("| %-32s | %s\n", row.name,
                    f.settled ? "WRONG: not all cards built" : "MISSING: not settled in 120 s");
    } else {
        const QByteArray shown =
            row.games ? QStringLiteral("end %1/%2, top %3/%4")
                            .arg(f.atEnd.pictures).arg(f.atEnd.cards).arg(f.backAtTop.pictures).arg(f.backAtTop.cards)
                            .toUtf8()
                      : QByteArray::number(f.pictures);
        const QByteArray held = QStringLiteral("%1 MiB (%2)")
                                    .arg(f.heldBytes / (1024 * 1024))
                                    .arg(f.peakHeldBytes / (1024 * 1024))
                                    .toUtf8();
        // The games row meets its goal when its build, its drag and its memory
        // all do; the table below it says which did not.
        QString goal = beyondFloor(f.building, f.idle);
        if (row.games && goal.startsWith(QLatin1String("met"))) {
            if (beyondFloor(f.scrolling, f.idle).startsWith(QLatin1String("MISSED")))
                goal = QStringLiteral("MISSED (drag)");
            else if (f.peakKiB < 0 || f.peakKiB / 1024 >= kMemoryGoalMiB)
                goal = QStringLiteral("MISSED (memory)");
        }
        std::printf("| %-32s | %5d | %-21s | %-16s | %6d | %9lld ms | %6.2f s | %8.1f ms | %7.1f ms | %-16s | %-17s |\n",
                    row.name, f.cards, shown.constData(), held.constData(), f.passes, f.longestPassMs,
                    f.buildSeconds, f.building.longestMs, f.idle.longestMs, qPrintable(goal),
                    bench::loadAverage().c_str());
        std::fflush(stdout);
        if (row.games)
            printGamesPhases(f);
    }
    QMetaObject::invokeMethod(backend, [backend] { delete backend; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return whole;
}

// A knowledge row: the body every list call answers, and its type.
struct KnowledgeRow
{
    const char *name;
    std::function<QByteArray()> body;
    QByteArray type = "application/json";
};

// 100,000 items of about 250 bytes, titles and descriptions with accents.
QByteArray manyKnowledgeItems(bool latin1)
{
    QByteArray body = "[";
    body.reserve(27 * 1024 * 1024);
    const QString accents = QStringLiteral("Caf\u00e9 cr\u00e8me \u00e0 la fa\u00e7on d'\u00c9lo\u00efse");
    const QByteArray text = latin1 ? accents.toLatin1() : accents.toUtf8();
    for (int i = 1; i <= 100000; ++i) {
        if (i > 1)
            body += ',';
        body += "{\"id\":" + QByteArray::number(i) + ",\"parent_id\":0,\"title\":\"" + text + " " + QByteArray::number(i)
                + "\",\"description\":\"" + text + ", " + text + ", " + text + "\",\"page_id\":\"p" + QByteArray::number(i)
                + "\",\"image_url\":\"\",\"created_at\":\"2026-12-01T10:00:00Z\",\"changed_at\":\"2026-12-02T10:00:00Z\"}";
    }
    return body + "]";
}

const QList<KnowledgeRow> &knowledgeRows()
{
    static const QList<KnowledgeRow> all{
        // The page's own cost, beside which the big lists are judged.
        {"knowledge, 20 items",
         [] {
             QByteArray items = manyKnowledgeItems(false);
             items.truncate(items.indexOf("{\"id\":21,") - 1);
             return items + "]";
         }},
        {"knowledge, 100,000 items in UTF-8", [] { return manyKnowledgeItems(false); }},
        {"knowledge, 100,000 items in ISO-8859-1", [] { return manyKnowledgeItems(true); },
         "application/json; charset=ISO-8859-1"},
        {"knowledge, 200 items + 30 MB of commas",
         [] {
             QByteArray items = manyKnowledgeItems(false);
             items.truncate(items.indexOf("{\"id\":201,") - 1);
             return items + QByteArray(30 * 1000 * 1000, ',') + "]";
         }},
        {"knowledge, 32 MiB of empty arrays",
         [] {
             QByteArray body = "[";
             while (body.size() < 32 * 1024 * 1024 - 8)
                 body += "[],";
             return body + "[]]";
         }},
    };
    return all;
}

// Serves `body` to every request on a connection of its own, then closes it.
[[noreturn]] void serveKnowledge(int reportFd, const KnowledgeRow &row)
{
    const QByteArray body = row.body();
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + row.type + "\r\nContent-Length: "
                            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    const int listener = bench::listenAndReport(reportFd);
    bench::serveEachConnection(listener, [&](int fd) {
        std::string buffer;
        std::string request;
        if (bench::nextRequestHead(fd, buffer, &request)) {
            // The call's own body, read before the answer so the close loses nothing.
            const size_t at = QByteArray::fromStdString(request).toLower().indexOf("content-length:");
            size_t length = at == size_t(-1) ? 0 : size_t(std::atoll(request.c_str() + at + 15));
            char chunk[8192];
            while (buffer.size() < length) {
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0)
                    break;
                buffer.append(chunk, size_t(n));
            }
            for (const QByteArray *part : {&head, &body})
                for (qsizetype sent = 0; sent < part->size();) {
                    const ssize_t n = ::send(fd, part->constData() + sent, size_t(part->size() - sent), MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += n;
                }
        }
        ::shutdown(fd, SHUT_WR);
        char rest[4096];
        while (::recv(fd, rest, sizeof rest, 0) > 0) {
        }
        ::close(fd);
    });
}

// One knowledge row in this process: four lists asked at once through the
// library's cache, as the page asks them; prints its line.
bool runKnowledgeRow(const KnowledgeRow &row, int argc, char **argv)
{
    // The server is a process of its own, so its copies of the body are not counted here.
    int port = 0;
    const pid_t server = bench::forkServer(&port, [&](int reportFd) { serveKnowledge(reportFd, row); });
    if (server < 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return false;
    }
    QTemporaryDir home;
    bench::useHome(home.path());
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QVLibraryValues::instance().backendUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const qint64 floorKiB = bench::procStatusKiB("self", "VmRSS:");
    QElapsedTimer clock;
    clock.start();

    using knowledge_base_oijrvm::KnowledgeList;
    auto &state = knowledge_base_oijrvm::QVAppState::instance();
    QList<KnowledgeList> lists;
    // The page asks again from the same browser, whose first asks are then
    // answered no more; each pair has its own context here, so the bench sees
    // all four answers.
    QObject first;
    QObject second;
    const auto ask = [&](QObject *context, const QString &key, qint64 parent) {
        state.knowledges(
            [parent](QObject *cacheContext, ApiCallCallback done) {
                knowledge_base_oijrvm::ServiceAPIGroup::getKnowledgesCall.call(
                    QStringLiteral("en"), 1, {}, parent, QString(), cacheContext, std::move(done), /*parseJson=*/false);
            },
            key, context, [&](const KnowledgeList &list) { lists.append(list); });
    };
    ask(&first, QStringLiteral("tree"), 0);
    ask(&first, QStringLiteral("grid"), 0);
    // The cache emptied and both asked again: four lists asked together.
    state.clearKnowledgesCache();
    ask(&second, QStringLiteral("tree"), 0);
    ask(&second, QStringLiteral("grid"), 0);
    while (lists.size() < 4 && clock.elapsed() < 120000)
        turnFor(10);
    const double seconds = clock.nsecsElapsed() / 1e9;
    // What the worker frees after it handed the lists on.
    turnFor(500);
    const qint64 peakKiB = bench::procStatusKiB("self", "VmHWM:");

    QStringList each;
    for (const KnowledgeList &list : std::as_const(lists))
        each << (list.failed() ? QStringLiteral("failed") : QStringLiteral("%1 of %2").arg(list.items->size()).arg(list.total));
    each.removeDuplicates();
    const QString shown = each.size() == 1 ? QStringLiteral("4 x ") + each.first() : each.join(QStringLiteral(", "));
    const QString failure = lists.isEmpty() || !lists.first().failed() ? QString() : lists.first().error.left(60);
    const qint64 overMiB = (peakKiB - floorKiB) / 1024;
    const bool whole = lists.size() == 4;
    std::printf("| %-40s | %-32s | %-44s | %6.1f s | %7lld MiB | %7lld MiB | %-18s | %-17s |\n", row.name,
                qPrintable(whole ? shown : QStringLiteral("MISSING: %1 of 4 lists").arg(lists.size())),
                qPrintable(failure.left(44)), seconds, floorKiB / 1024, overMiB,
                qPrintable(QStringLiteral("%1 (< %2 MiB)")
                               .arg(overMiB < kKnowledgeListsGoalMiB ? QStringLiteral("met") : QStringLiteral("MISSED"))
                               .arg(kKnowledgeListsGoalMiB)),
                bench::loadAverage().c_str());
    std::fflush(stdout);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    return whole;
}

// The knowledge-base page itself, in the launcher's own window after its
// own start-up (the screenshot program's sample state signs it in and its
// sample backend answers the launcher's calls), opened from the rail, with
// every list call of the library answered by `row`'s body: the whole
// process's peak (VmHWM, and the highest VmRSS sampled every 50 ms), in MB,
// against the launcher's goal.
// With `openFolders`, once the tree shows, that many of its cells are opened
// at once, each asking for its children (the row's body too): printed then
// are the peak and the memory that stays.
bool runKnowledgePageRow(const KnowledgeRow &row, int argc, char **argv, int openFolders = 0)
{
    int port = 0;
    const pid_t server = bench::forkServer(&port, [&](int reportFd) { serveKnowledge(reportFd, row); });
    if (server < 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return false;
    }
    const auto stopServer = qScopeGuard([server] {
        ::kill(server, SIGTERM);
        ::waitpid(server, nullptr, 0);
    });
    QTemporaryDir home;
    bench::useLauncherProcess(home.path(), /*onDisplay=*/false);
    QCoreApplication::setOrganizationName(QStringLiteral("Holvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    if (!bench::startSampleLauncher(&app, QStringLiteral(QV_ASSETS_DIR "/../tools/screenshot-state.json"),
                                    QStringLiteral("http://127.0.0.1:%1").arg(port)))
        return false;

    QElapsedTimer clock;
    clock.start();
    MyApp root(nullptr, QStringLiteral("VersionsPage"));
    root.setQuitOnClose(false);
    while (!root.isVisible() && clock.elapsed() < 20000)
        turnFor(50);
    turnFor(1500);
    SideNavEntry *entry = bench::shownRailEntry(&root, QStringLiteral("WikiPage"));
    if (!entry)
        return false;
    const qint64 floorKiB = bench::procStatusKiB("self", "VmRSS:");
    QTest::mouseClick(entry, Qt::LeftButton);
    clock.restart();
    qint64 answeredAt = -1, openedAt = -1, highestRssKiB = 0, highestAt = 0;
    QPointer<knowledge_base_oijrvm::KBPageWidgetWidget> browser;
    // Until the grid has answered and the memory has not risen for 3 s (the
    // page's other requests done with), 120 s at most.
    QTimer sample;
    sample.setInterval(50);
    QObject::connect(&sample, &QTimer::timeout, [&] {
        if (!browser)
            if (auto *wiki = root.findChild<WikiPageWidget *>()) {
                browser = wiki->browser();
                QObject::connect(browser, &knowledge_base_oijrvm::KBPageWidgetWidget::gridAnswered, &sample, [&] {
                    if (answeredAt < 0)
                        answeredAt = clock.elapsed();
                });
            }
        // A small list may be shown before the page is found here.
        if (browser && answeredAt < 0 && !browser->shownCards().isEmpty())
            answeredAt = clock.elapsed();
        if (openFolders > 0 && openedAt < 0 && answeredAt >= 0 && browser->treeCells().size() >= openFolders) {
            for (int i = 0; i < openFolders; ++i)
                browser->treeCells().at(i)->tapArrow();
            openedAt = clock.elapsed();
        }
        const qint64 settledSince = openFolders > 0 ? openedAt : answeredAt;
        const qint64 rss = bench::procStatusKiB("self", "VmRSS:");
        if (rss > highestRssKiB) {
            highestRssKiB = rss;
            highestAt = clock.elapsed();
        }
        if ((settledSince >= 0 && clock.elapsed() - std::max(settledSince, highestAt) > 3000)
            || clock.elapsed() > 120000)
            app.quit();
    });
    sample.start();
    app.exec();
    const qint64 peakKiB = bench::procStatusKiB("self", "VmHWM:");
    const qint64 peakMB = peakKiB * 1024 / 1000000;
    const QString second = openFolders > 0
                               ? (openedAt < 0 ? QStringLiteral("no") : QString::number(openFolders))
                               : (answeredAt < 0 ? QStringLiteral("no")
                                                 : QStringLiteral("%1 s").arg(answeredAt / 1000.0, 0, 'f', 1));
    // Opened folders: the memory that stays; else the highest sampled.
    const qint64 fifthKiB = openFolders > 0 ? bench::procStatusKiB("self", "VmRSS:") : highestRssKiB;
    std::printf("| %-40s | %-8s | %7lld MB | %7lld MB | %7lld MB | %-18s | %-17s |\n", row.name, qPrintable(second),
                floorKiB * 1024 / 1000000, peakMB, fifthKiB * 1024 / 1000000,
                qPrintable(QStringLiteral("%1 (< %2 MB)")
                               .arg(peakMB < kKnowledgePageGoalMB ? QStringLiteral("met") : QStringLiteral("MISSED"))
                               .arg(kKnowledgePageGoalMB)),
                bench::loadAverage().c_str());
    std::fflush(stdout);
    if (openFolders > 0)
        return openedAt >= 0;
    return answeredAt >= 0;
}

// The head of a table of knowledge-page rows.
void printPageHead(const char *second, const char *fifth)
{
    std::printf("| %-40s | %-8s | %10s | %10s | %10s | %-18s | %-17s |\n", "lists", second, "floor", "peak", fifth,
                "goal", "load (1/5/15)");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(10, '-').c_str(),
                std::string(12, '-').c_str(), std::string(12, '-').c_str(), std::string(12, '-').c_str(),
                std::string(20, '-').c_str(), std::string(19, '-').c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const bool display = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    if (!display)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc == 3 && std::strcmp(argv[1], "--row") == 0) {
        const int index = std::atoi(argv[2]);
        if (index < 0 || index >= int(rows().size()))
            return 2;
        return runRow(rows().at(index), argc, argv) ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--knowledge-row") == 0) {
        const int index = std::atoi(argv[2]);
        if (index < 0 || index >= int(knowledgeRows().size()))
            return 2;
        return runKnowledgeRow(knowledgeRows().at(index), argc, argv) ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--knowledge-folders-row") == 0) {
        const int index = std::atoi(argv[2]);
        if (index < 0 || index >= int(knowledgeRows().size()))
            return 2;
        return runKnowledgePageRow(knowledgeRows().at(index), argc, argv, kOpenFolders) ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--knowledge-page-row") == 0) {
        const int index = std::atoi(argv[2]);
        if (index < 0 || index >= int(knowledgeRows().size()))
            return 2;
        return runKnowledgePageRow(knowledgeRows().at(index), argc, argv) ? 0 : 1;
    }

    std::printf("\nLong lists (1920 x 1080, %s): the UI thread's longest gap from the list's answer until its "
                "cards and pictures are shown, painting included, beside the idle floor (the same window with a new "
                "shell of the page whose list never comes, over the same span; goal: under %.0f ms beyond it), and "
                "the longest pass of card building; pictures: those shown (games: on the cards in view after a drag "
                "to the list's end, and back at its top), and the decoded pictures held at the end (the most at "
                "once); each row in a process of its own\n\n",
                display ? "on the X display" : "offscreen, no display", kGapGoalMs);
    std::printf("| %-32s | %5s | %-21s | %-16s | %6s | %12s | %8s | %11s | %10s | %-16s | %-17s |\n", "page", "cards",
                "pictures", "held (most)", "passes", "longest pass", "build", "longest gap", "idle floor", "goal",
                "load (1/5/15)");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(34, '-').c_str(), std::string(7, '-').c_str(),
                std::string(23, '-').c_str(), std::string(18, '-').c_str(), std::string(8, '-').c_str(),
                std::string(14, '-').c_str(), std::string(10, '-').c_str(), std::string(13, '-').c_str(),
                std::string(12, '-').c_str(), std::string(18, '-').c_str(), std::string(19, '-').c_str());
    std::fflush(stdout);

    // BENCH_ONLY=<part of a name> runs only the rows that match.
    const std::string only = std::getenv("BENCH_ONLY") ? std::getenv("BENCH_ONLY") : "";
    bool failed = false;
    // Before any Qt thread exists in this process: it only starts rows.
    const auto runChild = [&](const char *option, int index) {
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string number = std::to_string(index);
            char *arguments[] = {argv[0], const_cast<char *>(option), const_cast<char *>(number.c_str()), nullptr};
            ::execv("/proc/self/exe", arguments);
            std::_Exit(127);
        }
        int status = 0;
        failed = failed || child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)
                 || WEXITSTATUS(status) != 0;
    };
    for (int index = 0; index < int(rows().size()); ++index)
        if (std::string(rows().at(index).name).find(only) != std::string::npos)
            runChild("--row", index);

    bool knowledgeHead = false;
    for (int index = 0; index < int(knowledgeRows().size()); ++index) {
        if (std::string(knowledgeRows().at(index).name).find(only) == std::string::npos)
            continue;
        if (!knowledgeHead) {
            knowledgeHead = true;
            std::printf("\nKnowledge base, big lists: every list call answers the same body; four lists asked at "
                        "once through the library's cache (tree and grid, both again after the cache was emptied; "
                        "two go at a time), each row in a process of its own; the floor is its resident "
                        "memory before the lists (the loopback server's copy of the body in it), the peak its "
                        "high-water mark (VmHWM) over that floor\n\n");
            std::printf("| %-40s | %-32s | %-44s | %8s | %11s | %11s | %-18s | %-17s |\n", "lists", "items (of all)",
                        "failure", "answered", "floor", "peak over", "goal", "load (1/5/15)");
            std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(34, '-').c_str(),
                        std::string(46, '-').c_str(), std::string(10, '-').c_str(), std::string(13, '-').c_str(),
                        std::string(13, '-').c_str(), std::string(20, '-').c_str(), std::string(19, '-').c_str());
            std::fflush(stdout);
        }
        runChild("--knowledge-row", index);
    }
    bool pageHead = false;
    for (int index = 0; index < int(knowledgeRows().size()); ++index) {
        if (std::string(knowledgeRows().at(index).name).find(only) == std::string::npos)
            continue;
        if (!pageHead) {
            pageHead = true;
            std::printf("\nKnowledge base page, big lists: the launcher's own start-up and window (signed in with "
                        "the screenshot program's sample state), the page opened from the rail, every list call "
                        "answering the same body, each row in a process of its own; the floor is the resident "
                        "memory before the click, the peak the whole process's high-water mark (VmHWM), beside the "
                        "highest resident memory sampled every 50 ms, in MB\n\n");
            printPageHead("grid", "highest");
        }
        runChild("--knowledge-page-row", index);
    }
    // The big lists in ten folders of the tree opened at once.
    bool foldersHead = false;
    for (int index = 0; index < int(knowledgeRows().size()); ++index) {
        const std::string name = knowledgeRows().at(index).name;
        if (name.find("100,000") == std::string::npos || name.find(only) == std::string::npos)
            continue;
        if (!foldersHead) {
            foldersHead = true;
            std::printf("\nKnowledge base page, %d folders opened at once: as above, then %d cells of the tree "
                        "opened together, each asking for its children (the same body); the peak is the whole "
                        "process's high-water mark (VmHWM), settled its resident memory 3 s after the last rise, in "
                        "MB\n\n",
                        kOpenFolders, kOpenFolders);
            printPageHead("opened", "settled");
        }
        runChild("--knowledge-folders-row", index);
    }
    return failed ? 1 : 0;
}
