// Hostile answers against the news page: a 1 GiB body, 100,000 items, a 10 MB
// text, twenty 31-megapixel photos and a 1 GiB picture; and on the
// knowledge-base (wiki) page twenty large pictures and 100,000 items on every
// list. Each row runs the page in a child process (private HOME) against a
// loopback server in this one, and prints the UI thread's longest stall and
// the child's peak memory against the goal. A child that passes 2 GiB is
// stopped. A row that could not run (no figures, stopped, out of time) or a
// capped body read past its cap fails the run. Last, a background update
// check against a feed nested 550,000 deep, with its longest UI stall, and
// the launcher update's download of 200 MiB sent gzip-compressed about 38:1,
// with its longest UI stall beside the idle floor of the same child.
// The wiki rows run on the X display when there is one (tools/bench gives
// them Xvfb), so painting is measured too. Their lists are held back until the
// page has started (its web view is the start's longest gap) and then for the
// idle floor's span, in which nothing arrives; their stall counts from the
// answer, beside that floor of the same window.
#include "bench/bench_figures.h"
#include "bench/bench_support.h"
#include "bench/ui_stall_meter.h"
#include "launcher/custom_code/desktop/auto_updater.h"
#include "launcher/custom_code/desktop/update_download.h"
#include "launcher/environment_values.h"
#include "knowledge_base_oijrvm/pages/kb_page_widget/kb_page_widget_widget.h"
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "knowledge_base_oijrvm/widgets/kb_cell_widget/kb_cell_widget_widget.h"
#include "knowledge_base_oijrvm/widgets/knowledge_card/knowledge_card_widget.h"
#include "launcher/pages/news_page/news_page_widget.h"
#include "launcher/pages/wiki_page/wiki_page_widget.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/network_image_view.h"
#include "qv_theme/quorvin_theme.h"
#include "tests/support/compressed_body.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QBuffer>
#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <sodium.h>

namespace {

constexpr qint64 kGiB = 1024LL * 1024 * 1024;
constexpr qint64 kStopAtKiB = 2 * 1024 * 1024;
constexpr int kStallGoalMs = 250;
constexpr int kMemoryGoalMiB = 400;
// A wiki row with pictures: at most this much over its idle floor.
constexpr int kWikiPictureGoalMs = 50;
// The wiki's idle floor: the started page with nothing arriving for this
// long; the floor is the longest stall of its first span as long as the row's.
constexpr int kWikiIdleMs = 10000;
// The update's download: at most this much over the idle floor.
constexpr int kUpdateGoalMs = 50;
constexpr qint64 kUpdateBytes = 200LL * 1024 * 1024;

// A body made of a head, a filler repeated and a tail: a gigabyte costs nothing to hold.
struct Body
{
    QByteArray head;
    QByteArray filler;
    qint64 repeat = 0;
    QByteArray tail;
    QByteArray type = "application/json";
    // A Content-Encoding, when the bytes are compressed.
    QByteArray encoding;
    // Unsized: no Content-Length, the end is the connection's close, so only
    // the reader's own count can stop it.
    bool sized = true;
    // Answered only once the server is released (the page under measure has started).
    bool held = false;

    qint64 size() const { return head.size() + filler.size() * repeat + tail.size(); }
    static Body of(const QByteArray &bytes, const QByteArray &type = "application/json")
    {
        Body b;
        b.head = bytes;
        b.type = type;
        return b;
    }
};

// Answers GET and POST by exact path, writing big bodies as the peer reads them.
class HostileServer : public QTcpServer
{
public:
    QHash<QByteArray, Body> routes;
    qint64 served = 0;  // body bytes handed to the sockets
    bool released = true;

    HostileServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                auto state = std::make_shared<Peer>();
                m_peers.insert(socket, state);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, state] { read(socket, *state); });
                connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, state] { pump(socket, *state); });
                connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    m_peers.remove(socket);
                    socket->deleteLater();
                });
            }
        });
    }

    // Answers the held requests, and from now on every request at once.
    void release()
    {
        released = true;
        for (auto it = m_peers.begin(); it != m_peers.end(); ++it)
            read(it.key(), *it.value());
    }

private:
    struct Peer
    {
        QByteArray request;
        const Body *body = nullptr;
        qint64 sent = 0;  // of the body
        qint64 contentLength = -1;
    };

    void read(QTcpSocket *socket, Peer &peer)
    {
        peer.request += socket->readAll();
        for (;;) {
            if (peer.body)
                return;  // the answer in hand goes first
            const qsizetype end = peer.request.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = peer.request.left(end);
            qint64 length = 0;
            for (const QByteArray &line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (peer.request.size() < end + 4 + length)
                return;
            QByteArray path = head.split(' ').value(1);
            path = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
            if (!released && routes.contains(path) && routes[path].held)
                return;  // read again at release()
            peer.request.remove(0, end + 4 + length);
            static const Body missing = Body::of("{}");
            peer.body = routes.contains(path) ? &routes[path] : &missing;
            peer.sent = 0;
            const int status = routes.contains(path) ? 200 : 404;
            const QByteArray framing = peer.body->sized
                ? "\r\nContent-Length: " + QByteArray::number(peer.body->size()) + "\r\nConnection: keep-alive"
                : QByteArray("\r\nConnection: close");
            const QByteArray encoding =
                peer.body->encoding.isEmpty() ? QByteArray() : "\r\nContent-Encoding: " + peer.body->encoding;
            socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + peer.body->type
                          + encoding + framing + "\r\n\r\n");
            pump(socket, peer);
        }
    }

    void pump(QTcpSocket *socket, Peer &peer)
    {
        while (peer.body && socket->bytesToWrite() < 4 * 1024 * 1024) {
            const Body &b = *peer.body;
            const qint64 total = b.size();
            if (peer.sent >= total) {
                const bool close = !b.sized;
                peer.body = nullptr;
                if (close)
                    socket->disconnectFromHost();
                else
                    read(socket, peer);
                return;
            }
            QByteArray chunk;
            qint64 at = peer.sent;
            if (at < b.head.size()) {
                chunk = b.head.mid(at, 1024 * 1024);
            } else if (at < b.head.size() + b.filler.size() * b.repeat) {
                const qint64 inFiller = at - b.head.size();
                const qint64 left = b.filler.size() * b.repeat - inFiller;
                // Whole fillers only: every filler here divides 1 MiB.
                chunk = b.filler.repeated(int(qMin<qint64>(left, 1024 * 1024) / b.filler.size()));
            } else {
                chunk = b.tail.mid(at - b.head.size() - b.filler.size() * b.repeat);
            }
            peer.sent += chunk.size();
            served += chunk.size();
            socket->write(chunk);
        }
    }

    QHash<QTcpSocket *, std::shared_ptr<Peer>> m_peers;
};

QByteArray photoJpeg()
{
    // 6800 x 4560 (31 megapixels), a gradient with grain, as a camera's file is.
    QImage image(6800, 4560, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(random.bounded(24));
            line[x] = qRgb((x * 255 / image.width() + grain) & 0xFF, (y * 255 / image.height() + grain) & 0xFF,
                           (128 + grain) & 0xFF);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// A PNG of few bytes and many pixels: a smooth gradient, as a diagram's is.
QByteArray largePng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 255 / width, y * 255 / height, 128);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Twenty knowledge-base items, each with its own copy of picture.
void knowledgeItems(HostileServer &server, const QString &base, const QByteArray &picture)
{
    QByteArray body = "[";
    for (int i = 1; i <= 20; ++i) {
        const QByteArray path = "/kb/" + QByteArray::number(i) + ".png";
        if (!picture.isEmpty())
            server.routes[path] = Body::of(picture, "image/png");
        body += (i > 1 ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(i)
                + ",\"parent_id\":0,\"title\":\"Picture\",\"image_url\":\"" + base.toUtf8() + path + "\"}";
    }
    server.routes["/functions/v1/get_knowledges_v1"] = Body::of(picture.isEmpty() ? "[]" : body + "]");
    server.routes["/functions/v1/get_knowledges_v1"].held = true;
}

// Every knowledge list (the tree, the grid, each cell's children) answers 100,000 items.
void hundredThousandKnowledgeItems(HostileServer &server)
{
    QByteArray body = "[";
    for (int i = 1; i <= 100000; ++i)
        body += (i > 1 ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(i)
                + ",\"parent_id\":0,\"title\":\"Item " + QByteArray::number(i)
                + "\",\"description\":\"An item of a very long list\"}";
    server.routes["/functions/v1/get_knowledges_v1"] = Body::of(body + "]");
    server.routes["/functions/v1/get_knowledges_v1"].held = true;
}

struct Row
{
    QString name;
    std::function<void(HostileServer &, const QString &base)> setUp;
    // A body that must end at its cap: more served than this fails the run.
    qint64 mostServed = -1;
    // The knowledge-base page instead of the news page.
    bool knowledge = false;
};

// The data calls' cap plus what the server's and the kernel's socket buffers
// hold ahead of the reader: a body read to its end would be 1 GiB.
constexpr qint64 kCappedServedBytes = 64LL * 1024 * 1024;

QList<Row> rows()
{
    QList<Row> out;
    // The page with nothing hostile: what the machine alone puts on the stall.
    out.append({QStringLiteral("no news (the floor)"), [](HostileServer &server, const QString &) {
                    server.routes["/rest/v1/news"] = Body::of("[]");
                }});
    out.append({QStringLiteral("a 1 GiB body"), [](HostileServer &server, const QString &) {
                    Body b;
                    b.head = "[{\"id\":1,\"title\":\"";
                    b.filler = QByteArray(1024, 'x');
                    b.repeat = kGiB / 1024;
                    b.tail = "\"}]";
                    b.sized = false;
                    server.routes["/rest/v1/news"] = b;
                }, kCappedServedBytes});
    out.append({QStringLiteral("100,000 items"), [](HostileServer &server, const QString &) {
                    QByteArray body = "[";
                    for (int i = 1; i <= 100000; ++i)
                        body += (i > 1 ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(i)
                                + ",\"title\":\"" + QByteArray::number(i) + "\"}";
                    server.routes["/rest/v1/news"] = Body::of(body + "]");
                }});
    out.append({QStringLiteral("a 10 MB text"), [](HostileServer &server, const QString &) {
                    const QByteArray half(5 * 1000 * 1000, 'w');
                    server.routes["/rest/v1/news"] = Body::of("[{\"id\":1,\"title\":\"" + half + "\",\"content\":\""
                                                              + half + "\"}]");
                }});
    out.append({QStringLiteral("twenty large photos"), [](HostileServer &server, const QString &base) {
                    static const QByteArray photo = photoJpeg();
                    QByteArray body = "[";
                    for (int i = 1; i <= 20; ++i) {
                        const QByteArray path = "/pictures/" + QByteArray::number(i) + ".jpg";
                        server.routes[path] = Body::of(photo, "image/jpeg");
                        body += (i > 1 ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(i)
                                + ",\"title\":\"Photo\",\"image_url\":\"" + base.toUtf8() + path + "\"}";
                    }
                    server.routes["/rest/v1/news"] = Body::of(body + "]");
                }});
    out.append({QStringLiteral("a 1 GiB picture"), [](HostileServer &server, const QString &base) {
                    static const QByteArray photo = photoJpeg();
                    Body b;
                    b.head = photo;
                    b.filler = QByteArray(1024, '\0');
                    b.repeat = (kGiB - photo.size()) / 1024;
                    b.type = "image/jpeg";
                    server.routes["/pictures/huge.jpg"] = b;
                    server.routes["/rest/v1/news"] =
                        Body::of("[{\"id\":1,\"title\":\"Huge\",\"image_url\":\"" + base.toUtf8() + "/pictures/huge.jpg\"}]");
                }});
    out.append({QStringLiteral("wiki, no items"),
                [](HostileServer &server, const QString &base) { knowledgeItems(server, base, {}); }, -1, true});
    // 5,600 x 5,600 in about 100 KB: past the pixel cap, refused from its head.
    out.append({QStringLiteral("wiki, 20 PNGs 5600^2"), [](HostileServer &server, const QString &base) {
                    static const QByteArray png = largePng(5600, 5600);
                    knowledgeItems(server, base, png);
                }, -1, true});
    // Within the cap: decoded whole on the workers, then scaled to the card.
    out.append({QStringLiteral("wiki, 20 PNGs 4000x2500"), [](HostileServer &server, const QString &base) {
                    static const QByteArray png = largePng(4000, 2500);
                    knowledgeItems(server, base, png);
                }, -1, true});
    // Three cells opened by the page once the tree shows.
    out.append({QStringLiteral("wiki, 100,000-item lists"),
                [](HostileServer &server, const QString &) { hundredThousandKnowledgeItems(server); }, -1, true});
    return out;
}

// --- the child: the page under measure ----------------------------------------

qint64 peakKiB()
{
    return bench::procStatusKiB("self", "VmHWM:");
}

int runPage(int argc, char **argv, const QString &backend, bool knowledge)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Holvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
    QApplication app(argc, argv);
    QVLocalizations::initialize();
    QuorvinTheme::registerFonts(QStringLiteral(QV_ASSETS_DIR));
    QApplication::setFont(QuorvinTheme::of().bodyMedium().font());
    auto &env = QVDevEnvironmentValues::instance();
    env.serviceAPIUrl = backend;
    env.serviceAPIKey = QStringLiteral("bench");
    QVLibraryValues::instance().backendUrl = backend;

    // The longest time between two ticks of a 5 ms timer, less the 5 ms.
    QElapsedTimer clock;
    qint64 lastTick = -1, longestStall = 0;
    // The wiki: the longest gap of its start, then the stalls of its idle
    // span (each with when it ended), before the lists were let go.
    qint64 startStall = -1, idleFrom = -1, answerFrom = -1;
    QList<std::pair<qint64, qint64>> idleStalls;
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    meter.setInterval(5);
    QObject::connect(&meter, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (lastTick >= 0)
            longestStall = qMax(longestStall, now - lastTick - 5);
        if (idleFrom >= 0 && answerFrom < 0)
            idleStalls.append({now - idleFrom, now - lastTick - 5});
        lastTick = now;
    });
    clock.start();
    meter.start();

    QWidget window;
    window.resize(1920, 1080);
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    NewsPageWidget *page = nullptr;
    WikiPageWidget *wiki = nullptr;
    bool gridAnswered = false, cellsOpened = false;
    QTimer::singleShot(20, [&] {
        if (knowledge) {
            layout->addWidget(wiki = new WikiPageWidget);
            QObject::connect(wiki->browser(), &knowledge_base_oijrvm::KBPageWidgetWidget::gridAnswered, wiki,
                             [&] { gridAnswered = true; });
        }
        else
            layout->addWidget(page = new NewsPageWidget);
        window.show();
    });
    using knowledge_base_oijrvm::KnowledgeCardWidget;
    using knowledge_base_oijrvm::KBCellWidgetWidget;
    qsizetype lastWidgets = -1;
    QHash<QObject *, qint64> loadedAt;  // the page's web views: when each loaded (-1: not yet)

    // Done once the list is shown or refused and no picture is still loading,
    // then a second more of painting; 120 s at most.
    QElapsedTimer settledFor;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (clock.elapsed() > 120000)
            app.quit();
        bool answered = page && page->listState() != NewsPageWidget::ListState::Waiting;
        bool loading = false;
        if (answered)
            for (const QVNetworkImageView *view : page->findChildren<QVNetworkImageView *>())
                loading = loading || view->isLoading();
        if (wiki && startStall < 0) {
            // Started: a second and a half without a gap over 30 ms. The parent
            // then lets the lists go, and the stall counts from here.
            // Started: every web view of the page has loaded its first document,
            // and a second has passed since. The parent then lets the lists
            // go, and the stall counts from here.
            for (QObject *view : window.findChildren<QObject *>()) {
                if (!view->inherits("QWebEngineView") || loadedAt.contains(view))
                    continue;
                // The module is loaded at run time, so its signal is joined by name.
                auto *loaded = new QTimer(view);
                loaded->setSingleShot(true);
                QObject::connect(loaded, &QTimer::timeout, [&loadedAt, &clock, view] { loadedAt[view] = clock.elapsed(); });
                const QMetaMethod signal = view->metaObject()->method(view->metaObject()->indexOfSignal("loadFinished(bool)"));
                const QMetaMethod start = loaded->metaObject()->method(loaded->metaObject()->indexOfSlot("start()"));
                QObject::connect(view, signal, loaded, start);
                loadedAt[view] = -1;
            }
            qint64 lastLoad = 0;
            for (qint64 at : std::as_const(loadedAt))
                lastLoad = at < 0 || lastLoad < 0 ? -1 : qMax(lastLoad, at);
            if (loadedAt.isEmpty() || lastLoad < 0 || clock.elapsed() - lastLoad < 1000)
                return;
            startStall = longestStall;
            longestStall = 0;
            idleFrom = clock.elapsed();
            return;
        }
        if (wiki && answerFrom < 0) {
            if (clock.elapsed() - idleFrom < kWikiIdleMs)
                return;
            longestStall = 0;
            answerFrom = clock.elapsed();
            std::printf("ready\n");
            std::fflush(stdout);
            return;
        }
        if (wiki && gridAnswered) {
            const QList<KBCellWidgetWidget *> cells = wiki->browser()->treeCells();
            if (!cellsOpened && cells.size() >= 3) {
                // As an operator would: three cells opened one after the other.
                cellsOpened = true;
                for (int i = 0; i < 3; ++i)
                    QTimer::singleShot(100 * i, cells.at(i), [cell = cells.at(i)] { cell->tapArrow(); });
            }
            // Answered once nothing more is built and no picture is on its way.
            const qsizetype widgets = wiki->findChildren<QWidget *>().size();
            answered = widgets == lastWidgets;
            lastWidgets = widgets;
            for (const KnowledgeCardWidget *card : wiki->findChildren<KnowledgeCardWidget *>())
                loading = loading || card->isLoadingPicture();
        }
        if (!answered || loading) {
            settledFor.invalidate();
        } else if (!settledFor.isValid()) {
            settledFor.start();
        }
        if ((settledFor.isValid() && settledFor.elapsed() > 1000) || clock.elapsed() > 120000)
            app.quit();
    });
    watch.start();
    app.exec();

    int shown = 0, failed = 0;
    const char *state = "waiting";
    if (wiki) {
        const QList<KnowledgeCardWidget *> cards = wiki->findChildren<KnowledgeCardWidget *>();
        for (const KnowledgeCardWidget *card : cards)
            (card->hasPicture() ? shown : failed) += 1;
        state = cards.isEmpty() ? "empty" : "cards";
    }
    if (page) {
        for (const QVNetworkImageView *view : page->findChildren<QVNetworkImageView *>())
            (view->image().isNull() ? failed : shown) += 1;
        switch (page->listState()) {
        case NewsPageWidget::ListState::Cards: state = "cards"; break;
        case NewsPageWidget::ListState::Empty: state = "empty"; break;
        case NewsPageWidget::ListState::Failed: state = "failed"; break;
        case NewsPageWidget::ListState::Waiting: break;
        }
    }
    int rows = 0;
    if (wiki)
        for (const KBCellWidgetWidget *cell : wiki->browser()->treeCells())
            rows += cell->findChildren<QWidget *>(QStringLiteral("KBCellChild")).size();
    // The idle floor over the row's own span, or all of the idle span when the row took longer.
    const qint64 spanMs = answerFrom < 0 ? 0 : clock.elapsed() - answerFrom;
    qint64 idleStall = 0;
    for (const auto &[end, stall] : std::as_const(idleStalls))
        if (end <= spanMs)
            idleStall = qMax(idleStall, stall);
    std::printf("figures %lld %lld %s %lld %d %d %s %s %lld %lld %d %lld %lld %lld\n", longestStall, peakKiB(), state,
                page ? qlonglong(page->cards().size()) : wiki ? qlonglong(wiki->findChildren<KnowledgeCardWidget *>().size()) : 0LL,
                shown, failed,
                clock.elapsed() > 120000 ? "timeout" : "settled", qPrintable(QGuiApplication::platformName()),
                startStall, wiki ? qlonglong(wiki->browser()->treeCells().size()) : 0LL, rows, idleStall, spanMs,
                qMin<qint64>(spanMs, kWikiIdleMs));
    std::fflush(stdout);
    return 0;
}

// The update feed, nested 550,000 deep (3.9 MB, under the feed's 4 MiB cap):
// the UI thread's longest stall while a background check reads it, and the
// meter's idle floor beside it.
int runFeed(int argc, char **argv, const QString &feedUrl)
{
    QCoreApplication app(argc, argv);
    const double floorMs = bench::idleStallFloorMs(2);
    AutoUpdater updater(QStringLiteral("1.0.0"));
    updater.setFeedURL(feedUrl);
    QString verdict = QStringLiteral("none");
    bench::UiStallMeter meter;
    QObject::connect(&updater, &AutoUpdater::checkFinished, &app, [&](const UpdateCheckResult &result) {
        verdict = result.status == UpdateCheckResult::Status::Failed ? QStringLiteral("refused") : QStringLiteral("read");
        app.quit();
    });
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    updater.checkForUpdates(true);
    app.exec();
    std::printf("feed %.0f %.0f %s\n", meter.longestMs(), floorMs, qPrintable(verdict));
    std::fflush(stdout);
    return 0;
}

QByteArray nestedFeed()
{
    const int depth = 550000;
    return "<?xml version=\"1.0\"?><rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel>" + QByteArray("<x>").repeated(depth) + QByteArray("</x>").repeated(depth)
           + "<item><title>2.0</title><enclosure url=\"https://example.invalid/launcher-2.0.exe\" "
             "sparkle:version=\"2.0\" length=\"10\"/></item></channel></rss>";
}

// The launcher update's download of the body at url (its length, signature
// and key given): the UI thread's longest stall while it arrives and is
// inflated, the idle floor measured before it, and how it ended.
int runUpdate(int argc, char **argv, const QStringList &args)
{
    QCoreApplication app(argc, argv);
    const double floorMs = bench::idleStallFloorMs(2);
    QTemporaryDir folder;
    QNetworkAccessManager network;
    AppcastItem item;
    item.url = QUrl(args.value(0));
    item.length = args.value(1).toLongLong();
    item.edSignature = args.value(2);
    UpdateDownload download(&network, item, args.value(3), folder.path());
    download.setAutoDelete(false);
    QString verdict = QStringLiteral("none");
    QElapsedTimer clock;
    bench::UiStallMeter meter;
    QObject::connect(&download, &UpdateDownload::finished, &app, [&](const UpdateDownloadResult &result) {
        verdict = result.ok() && QFileInfo(result.installerPath).size() == item.length ? QStringLiteral("verified")
                                                                                        : QStringLiteral("FAILED");
        if (!result.ok())
            std::fprintf(stderr, "update download: %s\n", qPrintable(result.error));
        app.quit();
    });
    QTimer::singleShot(300000, &app, &QCoreApplication::quit);
    clock.start();
    download.start();
    app.exec();
    std::printf("update %.0f %.0f %s %lld\n", meter.longestMs(), floorMs, qPrintable(verdict), clock.elapsed());
    std::fflush(stdout);
    return 0;
}

// kUpdateBytes that gzip packs about 38:1, as its gzip stream; `signature`
// gets the Ed25519 signature of the inflated bytes under a new key, `key`
// that key (both base64).
QByteArray compressedUpdate(QString *signature, QString *key)
{
    const QByteArray plain = testsupport::repetitiveBytes(kUpdateBytes);
    const QByteArray gzip = testsupport::gzipMember(plain);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    unsigned char signedBytes[crypto_sign_BYTES];
    if (gzip.isEmpty() || sodium_init() < 0 || crypto_sign_keypair(publicKey, secretKey) != 0
        || crypto_sign_detached(signedBytes, nullptr, reinterpret_cast<const unsigned char *>(plain.constData()),
                                size_t(plain.size()), secretKey) != 0)
        return {};
    *signature = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(signedBytes), sizeof signedBytes).toBase64());
    *key = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey).toBase64());
    return gzip;
}

// --- the parent: server, children, table ----------------------------------------

qint64 residentKiB(qint64 pid)
{
    return std::max(0LL, bench::procStatusKiB(std::to_string(pid), "VmRSS:"));
}

// The one-minute load average, as the other benches print it.
QString loadAverage()
{
    return QString::fromStdString(bench::loadAverage()).section(u' ', 0, 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--feed")
        return runFeed(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc == 6 && QByteArray(argv[1]) == "--update")
        return runUpdate(argc, argv, {QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                      QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5])});
    if (argc >= 3 && QByteArray(argv[1]) == "--page")
        return runPage(argc, argv, QString::fromLocal8Bit(argv[2]), argc == 4 && QByteArray(argv[3]) == "knowledge");

    QCoreApplication app(argc, argv);
    HostileServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());

    const bool display = !qEnvironmentVariable("DISPLAY").isEmpty();
    std::printf("\nHostile answers on the news and wiki pages (1920 x 1080; news offscreen, wiki %s): goal a longest UI "
                "stall < %d ms and < %d MiB; the wiki's stall from the lists' answer, its goal its idle floor (the "
                "same page started, nothing arriving, over the row's span, %d s at most) + %d ms (pictures) or + %d ms "
                "(100,000 items)\n\n",
                display ? "on the X display" : "offscreen: no display", kStallGoalMs, kMemoryGoalMiB,
                kWikiIdleMs / 1000, kWikiPictureGoalMs, kStallGoalMs);
    std::printf("| %-24s | %30s | %11s | %-64s | %10s | %-8s | %4s |\n", "case", "longest stall", "peak memory",
                "page shows", "served", "goal", "load");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", QByteArray(26, '-').constData(), QByteArray(32, '-').constData(),
                QByteArray(13, '-').constData(), QByteArray(66, '-').constData(), QByteArray(12, '-').constData(),
                QByteArray(10, '-').constData(), QByteArray(6, '-').constData());
    std::fflush(stdout);

    bool failed = false;
    // BENCH_ONLY=<part of a name> runs only the rows that match (for a profile).
    const QString only = qEnvironmentVariable("BENCH_ONLY");
    for (const Row &row : rows()) {
        if (!row.name.contains(only))
            continue;
        server.routes.clear();
        server.served = 0;
        server.routes["/functions/v1/get_launcher_device_v1"] = Body::of("[]");
        server.routes["/functions/v1/update_launcher_version_v1"] = Body::of("{}");
        server.routes["/functions/v1/get_games_v3"] = Body::of("{\"games\":[]}");
        row.setUp(server, base);
        server.released = !row.knowledge;

        QTemporaryDir home;
        QProcessEnvironment env = bench::homeEnvironment(home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   row.knowledge && display ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
        // The wiki page makes a web view; root has no sandbox for it.
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(home.path());
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setStandardErrorFile(QProcess::nullDevice());
        QEventLoop loop;
        qint64 highest = 0;
        bool stopped = false;
        QTimer rss;
        rss.setInterval(100);
        QObject::connect(&rss, &QTimer::timeout, [&] {
            highest = qMax(highest, residentKiB(child.processId()));
            if (highest > kStopAtKiB && !stopped) {
                stopped = true;
                child.kill();
            }
        });
        QByteArray output;
        QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, [&] {
            output += child.readAllStandardOutput();
            if (!server.released && output.contains("ready\n"))
                server.release();
        });
        QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&child, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                loop.quit();
        });
        QStringList arguments{QStringLiteral("--page"), base};
        if (row.knowledge)
            arguments << QStringLiteral("knowledge");
        child.start(QCoreApplication::applicationFilePath(), arguments);
        rss.start();
        loop.exec();
        rss.stop();

        output += child.readAllStandardOutput();
        const QList<QByteArray> out = output.split('\n');
        QList<QByteArray> figures;
        for (const QByteArray &line : out)
            if (line.startsWith("figures "))
                figures = line.split(' ');
        QString stall, memory, shows, verdict;
        // A row that could not run measured nothing: it fails the run, as a
        // capped body read past its cap does.
        if (stopped) {
            stall = QStringLiteral("-");
            memory = QStringLiteral("> %1 MiB").arg(kStopAtKiB / 1024);
            shows = QStringLiteral("stopped at %1 MiB").arg(kStopAtKiB / 1024);
            verdict = QStringLiteral("STOPPED");
        } else if (figures.size() < 8) {
            stall = memory = QStringLiteral("-");
            shows = QStringLiteral("NO FIGURES (exit %1)").arg(child.exitCode());
            verdict = QStringLiteral("MISSING");
        } else if (figures[7] == "timeout") {
            stall = memory = QStringLiteral("-");
            shows = QStringLiteral("not settled in 120 s");
            verdict = QStringLiteral("TIMEOUT");
        } else {
            const qint64 stallMs = figures[1].toLongLong();
            const qint64 peak = qMax(figures[2].toLongLong(), highest) / 1024;
            stall = QStringLiteral("%1 ms").arg(stallMs);
            memory = QStringLiteral("%1 MiB").arg(peak);
            shows = QStringLiteral("%1, %2 cards, %3 pictures, %4 refused")
                        .arg(QString::fromLatin1(figures[3]), QString::fromLatin1(figures[4]),
                             QString::fromLatin1(figures[5]), QString::fromLatin1(figures[6]));
            qint64 stallGoal = kStallGoalMs;
            if (row.knowledge && figures.size() >= 15) {
                const qint64 idleMs = figures[12].toLongLong();
                stall = QStringLiteral("%1 ms (idle %2, start %3)").arg(stallMs).arg(idleMs).arg(figures[9].toLongLong());
                if (figures[10].toLongLong() > 0)
                    shows = QStringLiteral("%1 cells, %2 rows, %3 cards, %4 pictures")
                                .arg(QString::fromLatin1(figures[10]), QString::fromLatin1(figures[11]),
                                     QString::fromLatin1(figures[4]), QString::fromLatin1(figures[5]));
                shows += QStringLiteral(" in %1 s (idle %2 s)")
                             .arg(figures[13].toLongLong() / 1000.0, 0, 'f', 1)
                             .arg(figures[14].toLongLong() / 1000.0, 0, 'f', 1);
                stallGoal = idleMs + (row.name.contains(QLatin1String("100,000")) ? kStallGoalMs : kWikiPictureGoalMs);
            }
            verdict = stallMs < stallGoal && peak < kMemoryGoalMiB ? QStringLiteral("met")
                                                                   : QStringLiteral("MISSED");
            if (row.mostServed >= 0 && server.served > row.mostServed)
                verdict = QStringLiteral("PAST CAP");
        }
        failed = failed || (verdict != QLatin1String("met") && verdict != QLatin1String("MISSED"));
        std::printf("| %-24s | %30s | %11s | %-64s | %6lld MiB | %-8s | %4s |\n", qPrintable(row.name),
                    qPrintable(stall), qPrintable(memory), qPrintable(shows), server.served / (1024 * 1024),
                    qPrintable(verdict), qPrintable(loadAverage()));
        std::fflush(stdout);
    }
    if (QStringLiteral("nested update feed").contains(only)) {
        server.routes.clear();
        const Body feed = Body::of(nestedFeed(), "application/rss+xml");
        server.routes["/appcast.xml"] = feed;
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--feed"), base + "/appcast.xml"});
        QEventLoop loop;
        QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        const bool ran = figures.size() == 4 && figures[0] == "feed";
        std::printf("\nThe update feed read on a worker: %.1f MB nested 550,000 deep\n\n", feed.size() / 1e6);
        std::printf("| %-22s | %13s | %10s | %-8s | %-8s | %4s |\n", "case", "longest stall", "idle floor", "feed",
                    "goal", "load");
        std::printf("|%s|%s|%s|%s|%s|%s|\n", QByteArray(24, '-').constData(), QByteArray(15, '-').constData(),
                    QByteArray(12, '-').constData(), QByteArray(10, '-').constData(), QByteArray(10, '-').constData(),
                    QByteArray(6, '-').constData());
        const qint64 stallMs = ran ? figures[1].toLongLong() : -1;
        std::printf("| %-22s | %10lld ms | %7s ms | %-8s | %-8s | %4s |\n", "nested update feed", stallMs,
                    ran ? figures[2].constData() : "-", ran ? figures[3].constData() : "-",
                    !ran ? "MISSING" : stallMs < kStallGoalMs ? "met" : "MISSED", qPrintable(loadAverage()));
        std::fflush(stdout);
        failed = failed || !ran;
    }
    if (QStringLiteral("update download").contains(only)) {
        server.routes.clear();
        QString signature, key;
        Body update = Body::of(compressedUpdate(&signature, &key), "application/octet-stream");
        update.encoding = "gzip";
        server.routes["/launcher-2.0.exe"] = update;
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setStandardErrorFile(QProcess::nullDevice());
        if (!update.head.isEmpty())
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--update"), base + "/launcher-2.0.exe", QString::number(kUpdateBytes),
                         signature, key});
        QEventLoop loop;
        QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
        if (!update.head.isEmpty())
            loop.exec();
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        const bool ran = figures.size() == 5 && figures[0] == "update" && figures[3] == "verified";
        std::printf("\nThe launcher update's download: %lld MiB sent gzip-compressed %.0f:1 (%.1f MiB on the wire); "
                    "goal the idle floor + %d ms\n\n",
                    kUpdateBytes / (1024 * 1024), update.head.isEmpty() ? 0.0 : double(kUpdateBytes) / update.head.size(),
                    update.head.size() / (1024.0 * 1024), kUpdateGoalMs);
        std::printf("| %-22s | %13s | %10s | %-8s | %10s | %-8s | %4s |\n", "case", "longest stall", "idle floor",
                    "update", "took", "goal", "load");
        std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", QByteArray(24, '-').constData(), QByteArray(15, '-').constData(),
                    QByteArray(12, '-').constData(), QByteArray(10, '-').constData(), QByteArray(12, '-').constData(),
                    QByteArray(10, '-').constData(), QByteArray(6, '-').constData());
        const qint64 stallMs = ran ? figures[1].toLongLong() : -1;
        const qint64 floorMs = ran ? figures[2].toLongLong() : -1;
        std::printf("| %-22s | %10lld ms | %7lld ms | %-8s | %7s ms | %-8s | %4s |\n", "gzip update download",
                    stallMs, floorMs, figures.size() == 5 ? figures[3].constData() : "-",
                    figures.size() == 5 ? figures[4].constData() : "-",
                    !ran ? "MISSING" : stallMs < floorMs + kUpdateGoalMs ? "met" : "MISSED", qPrintable(loadAverage()));
        std::fflush(stdout);
        failed = failed || !ran;
    }
    return failed ? 1 : 0;
}
