/*
 * Loads web pictures into a widget that covers its box, through one shared network manager with a
 * disk cache. A load first queues for one of kLoadsAtOnce process-wide slots, lowest priority
 * first. It then fetches capped bytes, decodes on a worker at the box's device size, and frees the
 * slot when the decode returns. The decoded bytes must be reserved in the shared held-picture
 * budget; a refusal parks the view until some view gives bytes back, which queues it again. A
 * generation counter bumped by every cancel makes late results of an abandoned load land nowhere.
 */
#include "launcher/quorvin/network_image_view.h"

#include "qv_commons/bounded_picture.h"
#include "qv_commons/http_fetch.h"
#include "qv_commons/picture_fetch.h"
#include "qv_commons/web_address.h"

#include <QApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QStandardPaths>
#include <QTimer>
#include <QVariantAnimation>
#include <utility>

namespace {

// Views waiting for a load slot, in the order they asked, and slots in use.
QList<QPointer<QVNetworkImageView>> &waitingViews()
{
    static QList<QPointer<QVNetworkImageView>> views;
    return views;
}
// Rises only in startWaitingLoads and falls only in releaseLoadSlot, so it never exceeds
// kLoadsAtOnce.
int g_loadsRunning = 0;

// Views whose decoded picture the full budget refused.
QList<QPointer<QVNetworkImageView>> &viewsWaitingForRoom()
{
    static QList<QPointer<QVNetworkImageView>> views;
    return views;
}
// Each flag stands for one queued zero-time timer, so many requests in one event-loop pass post a
// single pass; each handler clears its flag first, so a request made during it posts again.
bool g_roomRetryPosted = false;
bool g_startPosted = false;

} // namespace

QString QVNetworkImageView::cacheDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("network_images"));
}

QNetworkAccessManager *QVNetworkImageView::network()
{
    static QPointer<QNetworkAccessManager> manager;
    // Made on first use and parented to qApp; the QPointer makes a deleted manager be built again.
    if (!manager) {
        manager = new QNetworkAccessManager(qApp);
        auto *cache = new QNetworkDiskCache(manager);
        bounded_picture::setOwnerOnlyCacheFolder(cache, cacheDirectory());
        cache->setMaximumCacheSize(200LL * 1024 * 1024);
        manager->setCache(cache);
    }
    return manager;
}

QVNetworkImageView::QVNetworkImageView(const QString &imageUrl, QWidget *parent)
    : QWidget(parent), m_fade(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(500);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Once the cross-fade ends the old picture is no longer drawn, so its bytes go back to the
    // budget and may wake views waiting for room.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        m_previous = QImage();
        giveRoomBack(std::exchange(m_previousHeld, 0));
    });
    setImageUrl(imageUrl);
}

QVNetworkImageView::~QVNetworkImageView()
{
    cancelLoad();
    giveRoomBack(m_imageHeld + m_previousHeld);
}

bool QVNetworkImageView::isLoading() const
{
    return m_fetch || m_waitingForSlot || m_holdsSlot;
}

void QVNetworkImageView::setImageUrl(const QString &imageUrl)
{
    // An unchanged address loads again only when there is neither a picture nor a load, as after a
    // failure.
    if (imageUrl == m_url && (!m_image.isNull() || isLoading()))
        return;
    m_url = imageUrl;
    startLoad();
}

void QVNetworkImageView::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (held)
        startLoad();
    else
        dropPicture();
}

void QVNetworkImageView::dropPicture()
{
    cancelLoad();
    m_fade->stop();
    m_previous = QImage();
    m_image = QImage();
    m_decodedSmaller = false;
    giveRoomBack(std::exchange(m_previousHeld, 0) + std::exchange(m_imageHeld, 0));
    update();
}

void QVNetworkImageView::cancelLoad()
{
    ++m_generation;  // a decode still running is dropped when it ends
    // m_fetch is also cleared in the fetch callback, so a fetch that already answered is never
    // cancelled.
    if (m_fetch) {
        m_fetch->cancel();
        m_fetch = nullptr;
    }
    if (m_waitingForSlot) {
        m_waitingForSlot = false;
        waitingViews().removeAll(QPointer<QVNetworkImageView>(this));
    }
    if (m_waitingForRoom) {
        m_waitingForRoom = false;
        viewsWaitingForRoom().removeAll(QPointer<QVNetworkImageView>(this));
    }
    releaseLoadSlot();
}

void QVNetworkImageView::takeLoadSlot()
{
    m_waitingForSlot = true;
    waitingViews().append(this);
    // Later, once every view of this pass has asked: the lowest priority
    // starts first, not the first to ask.
    scheduleWaitingLoads();
}

void QVNetworkImageView::releaseLoadSlot()
{
    // Returns at once without a slot, so every cancel path can call it without lowering the
    // running count twice.
    if (!m_holdsSlot)
        return;
    m_holdsSlot = false;
    --g_loadsRunning;
    // Later: views deleted in the same pass (a list being rebuilt) start nothing.
    scheduleWaitingLoads();
}

void QVNetworkImageView::scheduleWaitingLoads()
{
    if (std::exchange(g_startPosted, true))
        return;
    QTimer::singleShot(0, qApp, &QVNetworkImageView::startWaitingLoads);
}

void QVNetworkImageView::startWaitingLoads()
{
    g_startPosted = false;
    auto &waiting = waitingViews();
    while (g_loadsRunning < kLoadsAtOnce && !waiting.isEmpty()) {
        qsizetype first = 0;
        // Lowest priority among live entries; the strict < keeps the earliest of equals, and a
        // null entry is picked only when every entry is null. Example: priorities [5, 2, 2] start
        // index 1, then the other 2, then 5.
        for (qsizetype i = 1; i < waiting.size(); ++i)
            if (waiting.at(i) && (!waiting.at(first) || waiting.at(i)->m_loadPriority < waiting.at(first)->m_loadPriority))
                first = i;
        QVNetworkImageView *view = waiting.takeAt(first);
        // Null or no-longer-waiting entries are removed without taking a slot.
        if (!view || !view->m_waitingForSlot)
            continue;
        view->m_waitingForSlot = false;
        view->m_holdsSlot = true;
        ++g_loadsRunning;
        // fetch may fail at once; fail then calls cancelLoad, which frees this slot and posts
        // another pass.
        view->fetch();
    }
}

void QVNetworkImageView::startLoad()
{
    m_roomRefusalNoted = false;
    const QUrl url(m_url.trimmed(), QUrl::StrictMode);
    // Nothing to fetch (the frame's own background shows through), or not
    // now: the old picture is of another address.
    if (!isWebAddress(url) || !m_held) {
        dropPicture();
        return;
    }
    // Cancelling first frees the old slot and makes the old decode's result be ignored; the old
    // picture stays shown until the new one fades in.
    cancelLoad();
    takeLoadSlot();
}

void QVNetworkImageView::fetch()
{
    const QNetworkRequest request(QUrl(m_url.trimmed(), QUrl::StrictMode));
    m_fetch = bounded_picture::fetchPicture(network(), request, bounded_picture::kMaxBytes,
                                            [this](const bounded_picture::Fetched &picture) {
                                                // Cleared before fail, so the cancelLoad inside fail
                                                // does not cancel the fetch that just answered.
                                                m_fetch = nullptr;
                                                if (!picture.ok())
                                                    fail(picture.error);
                                                else
                                                    decodeAnswer(picture.bytes);
                                            });
    // With no fetch made, the failure is reported from inside this call.
    if (!m_fetch)
        fail(QStringLiteral("not an http(s) address"));
}

void QVNetworkImageView::decodeAnswer(const QByteArray &bytes)
{
    const quint64 generation = m_generation;
    const QSize box = shownSize();
    bounded_picture::decodeInBackground(
        this,
        [bytes, box] {
            bounded_picture::Decoded decoded = bounded_picture::decode(bytes, box, bounded_picture::Fit::Cover);
            decoded.image = coverImage(decoded.image, box);
            return decoded;
        },
        [this, generation](const bounded_picture::Decoded &decoded) {
            // A cancel or newer load since the request bumped the generation; that cancel already
            // freed the slot, so nothing here is touched.
            if (generation != m_generation)
                return;
            // Freed before any outcome, so a failure or a budget refusal does not hold back other
            // views.
            releaseLoadSlot();
            if (decoded.image.isNull()) {
                fail(decoded.error);
                return;
            }
            const qint64 held = decoded.image.sizeInBytes();
            // A refusal leaves the current picture shown, since the swap below has not happened.
            if (!bounded_picture::reserveHeld(held)) {
                waitForRoom(QStringLiteral("the pictures on screen already hold %1 MiB")
                                .arg(bounded_picture::heldBytes() / (1024 * 1024)));
                return;
            }
            m_roomRefusalNoted = false;
            m_previous = m_image;
            // The old previous picture's bytes go back and m_previousHeld takes the outgoing
            // count, so the budget counts just the two pictures a fade can draw.
            giveRoomBack(std::exchange(m_previousHeld, m_imageHeld));
            m_image = decoded.image;
            m_imageHeld = held;
            // Marks a result decoded below the file's size, so a clearly larger box fetches and
            // decodes again.
            m_decodedSmaller = decoded.image.size() != decoded.naturalSize;
            m_fade->stop();
            m_fade->start();
            update();
            emit imageLoaded();
        });
}

void QVNetworkImageView::fail(const QString &error)
{
    cancelLoad();
    bounded_picture::logRefusal(QStringLiteral("Picture not shown: %1 - %2").arg(m_url.left(300), error));
    emit loadFailed(error);
}

void QVNetworkImageView::waitForRoom(const QString &error)
{
    cancelLoad();
    // Only the first refusal since startLoad or the last stored picture is logged and signalled.
    if (!std::exchange(m_roomRefusalNoted, true)) {
        bounded_picture::logRefusal(QStringLiteral("Picture not shown: %1 - %2").arg(m_url.left(300), error));
        emit loadFailed(error);
    }
    m_waitingForRoom = true;
    viewsWaitingForRoom().append(this);
}

void QVNetworkImageView::giveRoomBack(qint64 bytes)
{
    bounded_picture::releaseHeld(bytes);
    // Bytes are always released; a retry is posted only for a positive amount while a view waits,
    // and only once until it runs.
    if (bytes <= 0 || viewsWaitingForRoom().isEmpty() || g_roomRetryPosted)
        return;
    // Later: a list giving back many pictures at once retries once.
    g_roomRetryPosted = true;
    QTimer::singleShot(0, qApp, &QVNetworkImageView::retryViewsWaitingForRoom);
}

void QVNetworkImageView::retryViewsWaitingForRoom()
{
    g_roomRetryPosted = false;
    // Taken whole, so a view refused again later waits for the next give-back.
    const QList<QPointer<QVNetworkImageView>> views = std::exchange(viewsWaitingForRoom(), {});
    for (QVNetworkImageView *view : views) {
        if (!view || !view->m_waitingForRoom || !view->m_held)
            continue;
        view->m_waitingForRoom = false;
        view->takeLoadSlot();
    }
}

void QVNetworkImageView::setImage(const QImage &image, qint64 heldBytes)
{
    giveRoomBack(std::exchange(m_imageHeld, heldBytes));
    m_image = image;
}

QSize QVNetworkImageView::shownSize() const
{
    // Device pixels: a 200×100 widget at ratio 1.5 gives 300×150.
    return size() * devicePixelRatioF();
}

QImage QVNetworkImageView::coverImage(const QImage &image, QSize box)
{
    if (image.isNull() || box.isEmpty() || coversExactly(image.size(), box))
        return image;
    // Example: a 2000×1000 picture for a 300×150 box is scaled to 300×150; a 200×100 one would
    // need 300×150 and is kept.
    const QSize cover = image.size().scaled(box, Qt::KeepAspectRatioByExpanding);
    // Never enlarged (a small picture held at a large size is memory for
    // nothing): the paint scales it up.
    if (cover.width() > image.width())
        return image;
    return image.scaled(cover, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool QVNetworkImageView::coversExactly(QSize image, QSize box)
{
    const QSize cover = image.scaled(box, Qt::KeepAspectRatioByExpanding);
    // The one-pixel slack absorbs rounding: 301×150 covers a 300×150 box exactly, 600×300 does
    // not.
    return image.width() >= box.width() && image.height() >= box.height()
           && qAbs(cover.width() - image.width()) <= 1 && qAbs(cover.height() - image.height()) <= 1;
}

void QVNetworkImageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_image.isNull() || isLoading() || coversExactly(m_image.size(), shownSize()))
        return;
    const QSize needed = m_image.size().scaled(shownSize(), Qt::KeepAspectRatioByExpanding);
    // Decoded for a smaller box: fetch it again (the disk cache has it) at this size.
    if (m_decodedSmaller && needed.width() > m_image.width() * 11 / 10) {
        takeLoadSlot();
        return;
    }
    // Else scaled down to the new box on a worker; until then the paint scales it.
    if (needed.width() >= m_image.width())
        return;
    const quint64 generation = m_generation;
    const QImage image = m_image;
    const QSize box = shownSize();
    bounded_picture::decodeInBackground(
        this, [image, box] { return bounded_picture::Decoded{coverImage(image, box), image.size(), {}}; },
        [this, generation](const bounded_picture::Decoded &scaled) {
            if (generation != m_generation || scaled.image.isNull())
                return;
            const qint64 held = scaled.image.sizeInBytes();
            // The scaled copy is reserved while the old one still counts, so a full budget keeps
            // the larger picture.
            if (!bounded_picture::reserveHeld(held))
                return;
            setImage(scaled.image, held);
            update();
        });
}

void QVNetworkImageView::setClipPath(const QPainterPath &path)
{
    m_clipPath = path;
    update();
}

void QVNetworkImageView::drawCover(QPainter &p, const QImage &image, double opacity)
{
    if (image.isNull() || opacity <= 0)
        return;
    p.setOpacity(opacity);
    const QSize device = shownSize();
    if (coversExactly(image.size(), device)) {
        // Scaled to this box on a worker: the middle of it, pixel for pixel.
        const QRect middle((image.width() - device.width()) / 2, (image.height() - device.height()) / 2,
                           device.width(), device.height());
        p.drawImage(QRectF(rect()), image, QRectF(middle));
        return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF box = size();
    QSizeF scaled = QSizeF(image.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    const QRectF target((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2,
                        scaled.width(), scaled.height());
    p.drawImage(target, image);
}

void QVNetworkImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_clipPath.isEmpty()) {
        p.setClipRect(rect());
    } else {
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipPath(m_clipPath);
    }
    // With no fade running and no previous picture the current one is fully opaque; mid-fade, a
    // value of 0.3 draws the old picture at 0.7 and the new at 0.3.
    const double t = m_fade->state() == QAbstractAnimation::Stopped && m_previous.isNull()
                         ? 1.0
                         : m_fade->currentValue().toDouble();
    drawCover(p, m_previous, 1.0 - t);
    drawCover(p, m_image, t);
}
