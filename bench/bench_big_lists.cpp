// Long lists on the news and games pages: 10,000 news items (without and with
// pictures) and 2,000 games with pictures, of which the pages show the first
// 200 as cards, built in short passes. Each row opens its page in a window of
// 1920 x 1080 (offscreen) against a loopback backend served from a thread of
// its own, and prints the UI thread's longest gap from the page's opening
// until its cards are built and their pictures shown, beside the idle floor
// over as long. Printed, never asserted; a page that does not end with all
// its cards fails the run.
#include "bench/bench_figures.h"
#include "bench/ui_stall_meter.h"
#include "launcher/app_state.h"
#include "launcher/environment_values.h"
#include "launcher/pages/games_page/games_page_widget.h"
#include "launcher/pages/news_page/news_page_widget.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/network_image_view.h"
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
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

using testsupport::FakeBackend;
using testsupport::FakeReply;

namespace {

constexpr int kNewsItems = 10000;
constexpr int kGames = 2000;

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
};

// The backend's answers for a row; the pictures of the cards shown are
// written to `pictures`, served under `/<prefix>/` (a prefix per row, so no
// picture is a cache hit).
QHash<QString, QByteArray> answersFor(const Row &row, const QString &base, const QString &prefix,
                                      const QString &pictures)
{
    QDir().mkpath(pictures);
    const QString first = QDir(pictures).filePath(QStringLiteral("1.jpg"));
    previewImage().save(first, "JPEG", 85);
    auto pictureUrl = [&](int i) {
        if (i > 1 && i <= qv::kListCards)
            QFile::copy(first, QDir(pictures).filePath(QStringLiteral("%1.jpg").arg(i)));
        return QStringLiteral("%1/%2/%3.jpg").arg(base, prefix).arg(i);
    };
    QJsonArray list;
    const int count = row.games ? kGames : kNewsItems;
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

struct Figures
{
    int cards = 0;
    int passes = 0;
    qint64 longestPassMs = 0;
    double buildSeconds = 0;  // from the first card to the last
    double openSeconds = 0;   // from the page's opening until settled
    double longestGapMs = 0;
    bool settled = false;
};

// Opens the page and waits until its cards are built and no picture is
// loading, then half a second more of painting; 60 s at most.
Figures openPage(const Row &row)
{
    Figures out;
    QVAppState::instance()->reset();
    QWidget window;
    window.resize(1920, 1080);
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QElapsedTimer open;
    QElapsedTimer build;
    bench::UiStallMeter meter;
    open.start();
    QWidget *page = row.games ? static_cast<QWidget *>(new GamesPageWidget) : new NewsPageWidget;
    layout->addWidget(page);
    window.show();
    TimedPasses *passes = row.games ? static_cast<GamesPageWidget *>(page)->cardPasses()
                                    : static_cast<NewsPageWidget *>(page)->cardPasses();
    QObject::connect(passes, &TimedPasses::passEnded, page, [&](qsizetype done) {
        if (!build.isValid())
            build.start();
        ++out.passes;
        out.cards = int(done);
    });
    QObject::connect(passes, &TimedPasses::finished, page, [&] { out.buildSeconds = build.nsecsElapsed() / 1e9; });

    QEventLoop loop;
    QElapsedTimer quiet;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        bool busy = out.cards < qv::kListCards || passes->isRunning();
        for (const QVNetworkImageView *view : page->findChildren<QVNetworkImageView *>())
            busy = busy || view->isLoading();
        if (busy)
            quiet.invalidate();
        else if (!quiet.isValid())
            quiet.start();
        out.settled = quiet.isValid() && quiet.elapsed() > 500;
        if (out.settled || open.elapsed() > 60000)
            loop.quit();
    });
    watch.start();
    loop.exec();
    out.longestGapMs = meter.longestMs();
    out.longestPassMs = passes->longestPassMs();
    out.openSeconds = open.nsecsElapsed() / 1e9;
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // A home of its own: the pages write preferences and the day log.
    QTemporaryDir home;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QFile::encodeName(home.path()));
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

    std::printf("\nLong lists (1920 x 1080, offscreen, %d cards shown): the longest pass of card building (goal: "
                "about 50 ms at most on a calm machine) and the UI thread's longest gap from the page's opening "
                "until its cards and pictures are shown, painting included\n\n",
                qv::kListCards);
    std::printf("| %-32s | %5s | %6s | %12s | %10s | %11s | %10s | %-17s |\n", "page", "cards", "passes",
                "longest pass", "build", "longest gap", "idle floor", "load (1/5/15)");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|\n", QByteArray(34, '-').constData(), QByteArray(7, '-').constData(),
                QByteArray(8, '-').constData(), QByteArray(14, '-').constData(), QByteArray(12, '-').constData(),
                QByteArray(13, '-').constData(), QByteArray(12, '-').constData(), QByteArray(19, '-').constData());
    std::fflush(stdout);

    const QList<Row> rows{{"news, 10,000 items", false, false},
                          {"news, 10,000 items with pictures", false, true},
                          {"games, 2,000 with pictures", true, true}};
    // BENCH_ONLY=<part of a name> runs only the rows that match.
    const QString only = qEnvironmentVariable("BENCH_ONLY");
    bool failed = false;
    int round = 0;
    for (const Row &row : rows) {
        if (!QString::fromUtf8(row.name).contains(only))
            continue;
        const QString prefix = QStringLiteral("pictures-%1").arg(++round);
        const QString pictures = home.filePath(prefix);
        const QHash<QString, QByteArray> answers = answersFor(row, base, prefix, pictures);
        QMetaObject::invokeMethod(backend, [&] {
            for (auto it = answers.begin(); it != answers.end(); ++it)
                backend->setReply(it.key(), FakeReply::text(it.value(), 200, "application/json"));
            backend->serveFolder(u'/' + prefix, pictures);
        }, Qt::BlockingQueuedConnection);
        const Figures f = openPage(row);
        const double floor = bench::idleStallFloorMs(f.openSeconds);
        const bool whole = f.settled && f.cards == qv::kListCards;
        failed = failed || !whole;
        std::printf("| %-32s | %5d | %6d | %9lld ms | %8.2f s | %8.1f ms | %7.1f ms | %-17s |\n", row.name, f.cards,
                    f.passes, f.longestPassMs, f.buildSeconds, f.longestGapMs, floor, bench::loadAverage().c_str());
        if (!whole)
            std::printf("| %-32s | %s\n", row.name, f.settled ? "WRONG: not all cards built" : "MISSING: not settled in 60 s");
        std::fflush(stdout);
    }
    QMetaObject::invokeMethod(backend, [backend] { delete backend; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return failed ? 1 : 0;
}
