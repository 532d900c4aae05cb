#include "knowledge_base_oijrvm/widgets/knowledge_card/knowledge_card_widget.h"

#include "knowledge_base_oijrvm/quorvin/elided_text.h"
#include "knowledge_base_oijrvm/quorvin/qv_button_widget.h"
#include "qv_commons/bounded_picture.h"
#include "qv_commons/display_text.h"
#include "qv_commons/http_fetch.h"
#include "qv_commons/picture_fetch.h"
#include "qv_commons/web_address.h"
#include "qv_theme/quorvin_theme.h"

#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace knowledge_base_oijrvm {

namespace {

QNetworkAccessManager *pictureNetwork()
{
    static QNetworkAccessManager *network = [] {
        auto *manager = new QNetworkAccessManager;
        auto *cache = new QNetworkDiskCache(manager);
        bounded_picture::setOwnerOnlyCacheFolder(
            cache, QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                       .filePath(QStringLiteral("knowledge_pictures")));
        cache->setMaximumCacheSize(100 * 1024 * 1024);
        manager->setCache(cache);
        manager->setTransferTimeout(30000);
        return manager;
    }();
    return network;
}

std::function<void()> &decodeObserver()
{
    static std::function<void()> observer;
    return observer;
}

} // namespace

KnowledgeCardWidget::KnowledgeCardWidget(const KnowledgeItemStruct &item, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_item(item), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("KnowledgeCard"));
    setFixedSize(320, 200);
    setCursor(Qt::PointingHandCursor);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 2);
    shadow->setColor(QuorvinTheme::of().cardShadow);
    setGraphicsEffect(shadow);

    const LightModeTheme theme = QuorvinTheme::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    m_textPart = new QWidget(this);
    m_textPart->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *text = new QVBoxLayout(m_textPart);
    text->setContentsMargins(12, 12, 12, 12);
    text->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    const QVGlyph kind = item.pageLink().isEmpty() ? QVGlyph::fontAwesomeSolid(0xf02d, 14)
                                                   : QVGlyph::material(0xef42, 14);
    row->addWidget(makeGlyphLabel(kind, QuorvinTheme::of().info, m_textPart), 0, Qt::AlignTop);
    auto *title = new ElidedText(2, m_textPart);
    title->setObjectName(QStringLiteral("KnowledgeCardTitle"));
    title->setFont(theme.bodyMedium().font());
    title->setText(qv::displayText(item.title(), qv::kNameChars));
    row->addWidget(title, 1);
    text->addLayout(row);
    if (!item.description().isEmpty()) {
        auto *description = new ElidedText(3, m_textPart);
        description->setObjectName(QStringLiteral("KnowledgeCardDescription"));
        QVTextStyle descriptionStyle = theme.bodyMedium();
        descriptionStyle.fontSize = 12;
        description->setFont(descriptionStyle.font());
        description->setText(item.description());
        text->addWidget(description);
    }
    column->addWidget(m_textPart);
    loadPicture();
}

KnowledgeCardWidget::~KnowledgeCardWidget()
{
    if (m_fetch)
        m_fetch->cancel();
    bounded_picture::releaseHeld(m_pictureHeld);
}

void KnowledgeCardWidget::setDecodeObserverForTesting(std::function<void()> observer)
{
    decodeObserver() = std::move(observer);
}

void KnowledgeCardWidget::loadPicture()
{
    const QUrl url(m_item.imageUrl());
    if (!isWebAddress(url))
        return;
    m_fetch = bounded_picture::fetchPicture(pictureNetwork(), QNetworkRequest(url), kMaxPictureBytes,
                                            [this](const bounded_picture::Fetched &picture) {
        m_fetch = nullptr;
        if (!picture.ok()) {
            bounded_picture::logRefusal(
                QStringLiteral("Knowledge picture not shown: %1 - %2").arg(m_item.imageUrl().left(300), picture.error));
            return;
        }
        decodePicture(picture.bytes);
    });
}

void KnowledgeCardWidget::decodePicture(const QByteArray &bytes)
{
    // The picture's box is the card less its text, so the card's size covers it.
    const QSize box = size() * devicePixelRatioF();
    m_decoding = true;
    bounded_picture::decodeInBackground(
        this,
        [bytes, box, observer = decodeObserver()] {
            if (observer)
                observer();
            return bounded_picture::decode(bytes, box, bounded_picture::Fit::Cover);
        },
        [this](const bounded_picture::Decoded &decoded) {
            m_decoding = false;
            const qint64 held = decoded.image.sizeInBytes();
            if (!decoded.image.isNull() && bounded_picture::reserveHeld(held)) {
                m_pictureHeld = held;
                showPicture(decoded.image);
                return;
            }
            const QString why = decoded.image.isNull()
                                    ? decoded.error
                                    : QStringLiteral("the pictures on screen already hold %1 MiB")
                                          .arg(bounded_picture::heldBytes() / (1024 * 1024));
            bounded_picture::logRefusal(
                QStringLiteral("Knowledge picture not shown: %1 - %2").arg(m_item.imageUrl().left(300), why));
        });
}

void KnowledgeCardWidget::showPicture(const QImage &picture)
{
    m_picture = picture;
    // The picture fades in over 500 ms.
    m_fadeIn = new QVariantAnimation(this);
    m_fadeIn->setStartValue(0.0);
    m_fadeIn->setEndValue(1.0);
    m_fadeIn->setDuration(500);
    connect(m_fadeIn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_fadeIn->start();
}

void KnowledgeCardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(clip);
    painter.fillRect(rect(), QuorvinTheme::of(this).secondaryBackground);
    if (m_picture.isNull())
        return;
    const QRect pictureRect(0, 0, width(), height() - m_textPart->height());
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = pictureRect.size() * ratio;
    if (pixels.isEmpty())
        return;
    if (m_shown.size() != pixels) {
        const QImage scaled = m_picture.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        m_shown = QPixmap::fromImage(scaled.copy((scaled.width() - pixels.width()) / 2,
                                                 (scaled.height() - pixels.height()) / 2, pixels.width(),
                                                 pixels.height()));
        m_shown.setDevicePixelRatio(ratio);
    }
    painter.setOpacity(m_fadeIn ? m_fadeIn->currentValue().toDouble() : 1.0);
    painter.drawPixmap(pictureRect.topLeft(), m_shown);
}

void KnowledgeCardWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        QMetaObject::invokeMethod(this, m_onTap, Qt::QueuedConnection);
}

} // namespace knowledge_base_oijrvm
