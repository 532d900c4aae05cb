#include "launcher/quorvin/network_image_view.h"

#include <QDebug>
#include <QDir>
#include <QImageReader>
#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QStandardPaths>
#include <QVariantAnimation>

QString QVNetworkImageView::cacheDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("network_images"));
}

QNetworkAccessManager *QVNetworkImageView::network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(qApp);
        auto *cache = new QNetworkDiskCache(manager);
        cache->setCacheDirectory(cacheDirectory());
        cache->setMaximumCacheSize(200LL * 1024 * 1024);
        manager->setCache(cache);
        // Redirects may go from http to https, never to another kind of address.
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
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
    connect(m_fade, &QVariantAnimation::finished, this, [this] { m_previous = QImage(); });
    setImageUrl(imageUrl);
}

QVNetworkImageView::~QVNetworkImageView()
{
    if (m_reply)
        m_reply->abort();
}

void QVNetworkImageView::setImageUrl(const QString &imageUrl)
{
    if (imageUrl == m_url && (!m_image.isNull() || m_reply))
        return;
    m_url = imageUrl;
    startLoad();
}

void QVNetworkImageView::startLoad()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    const QUrl url(m_url.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Nothing to fetch: the frame's own background shows through.
        m_previous = m_image;
        m_image = QImage();
        m_fade->stop();
        m_previous = QImage();
        update();
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = network()->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply != m_reply)
            return;
        m_reply = nullptr;
        if (reply->error() != QNetworkReply::NoError) {
            qWarning().noquote() << "Image load failed:" << reply->url().toDisplayString()
                                 << reply->errorString();
            emit loadFailed(reply->errorString());
            return;
        }
        QByteArray bytes = reply->readAll();
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull()) {
            emit loadFailed(reader.errorString());
            return;
        }
        m_previous = m_image;
        m_image = image;
        m_fade->stop();
        m_fade->start();
        update();
        emit imageLoaded();
    });
}

void QVNetworkImageView::drawCover(QPainter &p, const QImage &image, double opacity)
{
    if (image.isNull() || opacity <= 0)
        return;
    const QSizeF box = size();
    QSizeF scaled = QSizeF(image.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    const QRectF target((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2,
                        scaled.width(), scaled.height());
    p.setOpacity(opacity);
    p.drawImage(target, image);
}

void QVNetworkImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    const double t = m_fade->state() == QAbstractAnimation::Stopped && m_previous.isNull()
                         ? 1.0
                         : m_fade->currentValue().toDouble();
    drawCover(p, m_previous, 1.0 - t);
    drawCover(p, m_image, t);
}
