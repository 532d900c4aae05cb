// Long lists on the news and games pages: 10,000 news items (without and with
// pictures), of which the page shows its first 200, and 2,000 games with
// pictures, all of them shown; the cards are built in short passes, and the
// games page holds the pictures of the cards near its view only. Each row
// opens its page in a window of 1920 x 1080 against a loopback backend served
// from a thread of its own, and prints the UI thread's longest gap from the
// list's answer until its cards are built and their pictures shown, beside
// the page's own floor: the same page and measure with a short list. On an X
// display (tools/bench runs it under Xvfb), so the window paints and flushes
// as an operator's does; without one, offscreen. The games row then scrolls
// to the list's end and back and counts the pictures shown on the cards in
// view each time, and the pictures held. Printed, never asserted; a page that
// does not end with all its cards fails the run.
#include "bench/bench_figures.h"
#include "bench/bench_support.h"
#include "launcher/app_state.h"
#include "launcher/environment_values.h"
#include "launcher/pages/games_page/game_card_widget.h"
#include "launcher/pages/games_page/games_page_widget.h"
#include "launcher/pages/news_page/news_page_widget.h"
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

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using testsupport::FakeBackend;
using testsupport::FakeReply;

namespace {

constexpr int kNewsItems = 10000;
constexpr int kGames = 2000;
// The floor's list: a screenful.
constexpr int kShortList = 12;

// Gaps between the ticks of a 5 ms timer on the UI thread, each with the time
// it ended, so the longest one after a moment can be told.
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
    // The longest gap that ended at `fromNs` or later, the one open now counted.
    double longestEndingAfterMs(qint64 fromNs) const
    {
        double longest = (m_clock.nsecsElapsed() - m_lastTick) / 1e6;
        for (const auto &[end, length] : m_gaps)
            if (end >= fromNs)
                longest = std::max(longest, length / 1e6);
        return longest;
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
    answers.insert(row.games ? QStringLiteral("/functions/v1/get_games_v3") : QStringLiteral("/rest/v1/news"), body);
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
    InView atEnd;      // games: after a scroll to the list's end
    InView backAtTop;  // and back to its top
    qint64 heldBytes = 0;  // at the end of the row
    qint64 peakHeldBytes = 0;
    int passes = 0;
    qint64 longestPassMs = 0;
    double buildSeconds = 0;  // from the first card to the last
    double openSeconds = 0;   // from the page's opening until settled
    double longestGapMs = 0;  // from the list's answer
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

// Opens the page and waits until its cards are built and no picture is
// loading, then half a second more of painting; 120 s at most.
Figures openPage(const Row &row)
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
    QWidget *page = row.games ? static_cast<QWidget *>(new GamesPageWidget) : new NewsPageWidget;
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
    out.longestGapMs = firstPassEndNs < 0 ? 0 : meter.longestEndingAfterMs(firstPassEndNs);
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
        QElapsedTimer scrolled;
        scrolled.start();
        bar->setValue(bar->maximum());
        waitUntilQuiet(loading, scrolled, 60000);
        out.atEnd = countInView(games);
        scrolled.start();
        bar->setValue(0);
        waitUntilQuiet(loading, scrolled, 60000);
        out.backAtTop = countInView(games);
    }
    out.heldBytes = bounded_picture::heldBytes();
    out.peakHeldBytes = bounded_picture::peakHeldBytes();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // A home of its own: the pages write preferences and the day log.
    QTemporaryDir home;
    bench::useHome(home.path());
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (!display)
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
        return 1;
    }
    const QString base = backend->baseUrl();
    auto &env = QVDevEnvironmentValues::instance();
    env.serviceAPIUrl = base;
    env.serviceAPIKey = QStringLiteral("bench");

    std::printf("\nLong lists (1920 x 1080, %s): the UI thread's longest gap from the list's answer until its "
                "cards and pictures are shown, painting included, beside the same page with %d items (the floor; "
                "goal: under 50 ms beyond it), and the longest pass of card building; pictures: those shown (games: "
                "on the cards in view after a scroll to the list's end, and back at its top), and the decoded "
                "pictures held at the end (the most at once)\n\n",
                display ? "on the X display" : "offscreen, no display", kShortList);
    std::printf("| %-32s | %5s | %-21s | %-16s | %6s | %12s | %8s | %11s | %10s | %-17s |\n", "page", "cards",
                "pictures", "held (most)", "passes", "longest pass", "build", "longest gap", "floor", "load (1/5/15)");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", QByteArray(34, '-').constData(), QByteArray(7, '-').constData(),
                QByteArray(23, '-').constData(), QByteArray(18, '-').constData(), QByteArray(8, '-').constData(),
                QByteArray(14, '-').constData(),
                QByteArray(10, '-').constData(), QByteArray(13, '-').constData(), QByteArray(12, '-').constData(),
                QByteArray(19, '-').constData());
    std::fflush(stdout);

    const QList<Row> rows{{"news, 10,000 items", false, false, kNewsItems},
                          {"news, 10,000 items with pictures", false, true, kNewsItems},
                          {"games, 2,000 with pictures", true, true, kGames}};
    // BENCH_ONLY=<part of a name> runs only the rows that match.
    const QString only = qEnvironmentVariable("BENCH_ONLY");
    bool failed = false;
    int round = 0;
    auto run = [&](const Row &row) {
        const QString prefix = QStringLiteral("pictures-%1").arg(++round);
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
        const Figures f = openPage(row);
        const bool whole = f.settled && f.cards == expectedCards(row);
        failed = failed || !whole;
        if (!whole)
            std::printf("| %-32s | %s\n", row.name,
                        f.settled ? "WRONG: not all cards built" : "MISSING: not settled in 120 s");
        return f;
    };
    for (const Row &row : rows) {
        if (!QString::fromUtf8(row.name).contains(only))
            continue;
        Row shortRow = row;
        shortRow.count = kShortList;
        const Figures floor = run(shortRow);
        const Figures f = run(row);
        const QByteArray pictures =
            row.games ? QStringLiteral("end %1/%2, top %3/%4")
                            .arg(f.atEnd.pictures).arg(f.atEnd.cards).arg(f.backAtTop.pictures).arg(f.backAtTop.cards)
                            .toUtf8()
                      : QByteArray::number(f.pictures);
        const QByteArray held = QStringLiteral("%1 MiB (%2)")
                                    .arg(f.heldBytes / (1024 * 1024))
                                    .arg(f.peakHeldBytes / (1024 * 1024))
                                    .toUtf8();
        std::printf("| %-32s | %5d | %-21s | %-16s | %6d | %9lld ms | %6.2f s | %8.1f ms | %7.1f ms | %-17s |\n",
                    row.name, f.cards, pictures.constData(), held.constData(), f.passes, f.longestPassMs,
                    f.buildSeconds, f.longestGapMs, floor.longestGapMs, bench::loadAverage().c_str());
        std::fflush(stdout);
    }
    QMetaObject::invokeMethod(backend, [backend] { delete backend; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return failed ? 1 : 0;
}
