/*
 * Builds a fixed 320 by 200 card with the item's kind glyph, title and optional description along
 * its bottom and the item's picture above them. The constructor lays out the text and calls
 * loadPicture, whose fetch callback passes the bytes to decodePicture. That decodes and cuts the
 * picture on a worker, and the result goes to showPicture, which starts a fade-in. paintEvent only
 * draws m_shown, the picture already cut to pictureBox, and queues fitPictureToBox when the box's
 * pixel size drifts from m_shownFor. m_fetch and m_decoding mark work in flight, and m_pictureHeld
 * keeps the bytes reserved with bounded_picture until the destructor gives them back.
 */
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

// One network manager is shared by every card: it is made on the first call and never deleted, its
// disk cache is owned by the manager and capped at 100 * 1024 * 1024 bytes, and each transfer
// gives up after 30000 ms.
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

// The corner radius is in device-independent pixels. pictureForBox multiplies it by the ratio, so
// at ratio 2 the cut corner spans 16 image pixels, matching the 8-pixel corner paintEvent draws.
constexpr qreal kCorner = 8;

// `picture` scaled to cover `pixels` (once, on a worker), cut to it at its
// centre, its corners rounded as the card's of `cardPixels` are.
QImage pictureForBox(const QImage &picture, QSize pixels, QSize cardPixels, qreal ratio)
{
    // A null picture or an empty box gives a null image, which callers take as nothing to show.
    if (picture.isNull() || pixels.isEmpty())
        return {};
    // KeepAspectRatioByExpanding scales until both sides cover the box, so one side may overflow.
    // A 400x300 picture for a 640x240 box scales by max(1.6, 0.8) and becomes 640x480.
    const QImage scaled = picture.size() == pixels
        ? picture
        : picture.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage shown(pixels, QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    QPainter painter(&shown);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The clip is the whole card's rounded rectangle, not the box's, so only the card's top
    // corners round the picture, while its bottom edge stays square where the text begins.
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(cardPixels)), kCorner * ratio, kCorner * ratio);
    painter.setClipPath(clip);
    // The source offset centres the cut: with the 640x480 example it starts at row (480 - 240) / 2
    // = 120, dropping 120 rows above and 120 below.
    painter.drawImage(0, 0, scaled, (scaled.width() - pixels.width()) / 2, (scaled.height() - pixels.height()) / 2,
                      pixels.width(), pixels.height());
    painter.end();
    // With the ratio set, QPainter draws this pixel image at the box's device-independent size.
    shown.setDevicePixelRatio(ratio);
    return shown;
}

// One hook serves all cards. decodePicture copies it into each worker task when the task is made,
// so a later change does not reach tasks already queued.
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
    // The shadow is the grid's (KnowledgeCardGrid): an effect here would draw
    // the card off-screen and blur it at every frame of its fade.

    const LightModeTheme theme = QuorvinTheme::of(this);
    // The stretch added first pushes m_textPart to the bottom, and the area left above it is what
    // pictureBox returns.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    m_textPart = new QWidget(this);
    // Mouse events pass through the text to the card, so mouseReleaseEvent also sees clicks on the
    // title.
    m_textPart->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *text = new QVBoxLayout(m_textPart);
    text->setContentsMargins(12, 12, 12, 12);
    text->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    // An item with no page link gets a Font Awesome glyph and one with a link gets a Material
    // glyph, both at size 14.
    const QVGlyph kind = item.pageLink().isEmpty() ? QVGlyph::fontAwesomeSolid(0xf02d, 14)
                                                   : QVGlyph::material(0xef42, 14);
    row->addWidget(makeGlyphLabel(kind, QuorvinTheme::of().info, m_textPart), 0, Qt::AlignTop);
    auto *title = new ElidedText(2, m_textPart);
    title->setObjectName(QStringLiteral("KnowledgeCardTitle"));
    title->setFont(theme.bodyMedium().font());
    title->setText(qv::displayText(item.title(), qv::kNameChars));
    row->addWidget(title, 1);
    text->addLayout(row);
    // An empty description adds no widget, which leaves the text part shorter and the picture box
    // taller.
    if (!item.description().isEmpty()) {
        auto *description = new ElidedText(3, m_textPart);
        description->setObjectName(QStringLiteral("KnowledgeCardDescription"));
        QVTextStyle descriptionStyle = theme.bodyMedium();
        descriptionStyle.fontSize = 12;
        description->setFont(descriptionStyle.font());
        description->setText(qv::displayText(item.description(), qv::kDescriptionChars));
        text->addWidget(description);
    }
    column->addWidget(m_textPart);
    // The picture is loaded last because decodePicture reads m_textPart's height.
    loadPicture();
}

// The fetch is cancelled because its callback captures this. m_pictureHeld, still 0 if no picture
// was accepted, goes back to the shared budget.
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
    // Only addresses that isWebAddress accepts are fetched; any other card keeps its plain
    // background.
    if (!isWebAddress(url))
        return;
    // The fetch refuses bodies over kMaxPictureBytes (8 MiB). m_fetch is cleared first in the
    // callback, so from then on isLoadingPicture depends on m_decoding alone.
    m_fetch = bounded_picture::fetchPicture(pictureNetwork(), QNetworkRequest(url), kMaxPictureBytes,
                                            [this](const bounded_picture::Fetched &picture) {
        m_fetch = nullptr;
        if (!picture.ok()) {
            // The logged address is cut to 300 characters.
            bounded_picture::logRefusal(
                QStringLiteral("Knowledge picture not shown: %1 - %2").arg(m_item.imageUrl().left(300), picture.error));
            return;
        }
        decodePicture(picture.bytes);
    });
}

QRect KnowledgeCardWidget::pictureBox() const
{
    // The box spans the card's full width, from its top down to the text part. A 200-high card
    // with an 80-high text part gives 320x120.
    return QRect(0, 0, width(), height() - m_textPart->height());
}

void KnowledgeCardWidget::decodePicture(const QByteArray &bytes)
{
    // The text's height is known only once the card is laid out.
    if (layout())
        layout()->activate();
    // The picture's box is the card less its text, so the card's size covers it.
    const qreal ratio = devicePixelRatioF();
    // The decode targets the whole card in pixels with Fit::Cover, and only the part above the
    // text is cut for display. At ratio 2, a 320x200 card with an 80-high text part gives box
    // 640x400 and shownPixels 640x240.
    const QSize box = size() * ratio;
    const QSize shownPixels = pictureBox().size() * ratio;
    // Setting both flags now makes fitPictureToBox return until the result arrives, and records
    // which box the coming m_shown was cut for.
    m_decoding = true;
    m_shownFor = shownPixels;
    // The worker returns only the Decoded value, so the cut image made beside it comes back
    // through this shared pointer.
    auto shown = std::make_shared<QImage>();
    bounded_picture::decodeInBackground(
        this,
        [bytes, box, shownPixels, ratio, shown, observer = decodeObserver()] {
            if (observer)
                observer();
            bounded_picture::Decoded decoded = bounded_picture::decode(bytes, box, bounded_picture::Fit::Cover);
            *shown = pictureForBox(decoded.image, shownPixels, box, ratio);
            return decoded;
        },
        [this, shown](const bounded_picture::Decoded &decoded) {
            m_decoding = false;
            // Both the decoded picture and its cut count against the shared budget. If the image
            // is null or reserveHeld refuses, the card keeps its plain background and the reason
            // is logged, with the MiB already held in the refusal case.
            const qint64 held = decoded.image.sizeInBytes() + shown->sizeInBytes();
            if (!decoded.image.isNull() && bounded_picture::reserveHeld(held)) {
                m_pictureHeld = held;
                m_shown = *shown;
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

void KnowledgeCardWidget::fitPictureToBox()
{
    // The box changed (another screen's pixel ratio, the text laid out anew):
    // the picture is cut again on a worker; until then the old cut is drawn.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = pictureBox().size() * ratio;
    // Nothing is cut before a picture is shown, while a decode or cut is running, or when the box
    // is unchanged.
    if (m_picture.isNull() || m_decoding || pixels == m_shownFor)
        return;
    m_shownFor = pixels;
    m_decoding = true;
    bounded_picture::decodeInBackground(
        this,
        [picture = m_picture, pixels, card = size() * ratio, ratio] {
            bounded_picture::Decoded cut;
            cut.image = pictureForBox(picture, pixels, card, ratio);
            return cut;
        },
        [this](const bounded_picture::Decoded &cut) {
            m_decoding = false;
            // A null cut, from an empty box, keeps the previous image.
            if (!cut.image.isNull())
                m_shown = cut.image;
            update();
            // This runs again in case the box changed once more while the worker ran; it returns
            // at once when m_shownFor still matches.
            fitPictureToBox();
        });
}

void KnowledgeCardWidget::showPicture(const QImage &picture)
{
    // The decoded picture is kept so fitPictureToBox can cut it again without fetching.
    m_picture = picture;
    // The picture fades in over 500 ms.
    m_fadeIn = new QVariantAnimation(this);
    m_fadeIn->setStartValue(0.0);
    m_fadeIn->setEndValue(1.0);
    m_fadeIn->setDuration(500);
    // Each animation step only repaints, and paintEvent reads the current value as the opacity.
    // After the 500 ms the value stays at 1.0, and the card owns the animation.
    connect(m_fadeIn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_fadeIn->start();
}

void KnowledgeCardWidget::paintEvent(QPaintEvent *)
{
    // Nothing is decoded or scaled here: the picture comes cut to its box.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QuorvinTheme::of(this).secondaryBackground);
    painter.drawRoundedRect(QRectF(rect()), kCorner, kCorner);
    if (m_shown.isNull())
        return;
    const QRect box = pictureBox();
    // A changed box is not cut here. fitPictureToBox is queued instead, and the old cut is drawn
    // clipped to the new box until the worker answers.
    if (box.size() * devicePixelRatioF() != m_shownFor)
        QMetaObject::invokeMethod(this, &KnowledgeCardWidget::fitPictureToBox, Qt::QueuedConnection);
    painter.setClipRect(box);
    // A picture with no fade animation is drawn fully opaque.
    painter.setOpacity(m_fadeIn ? m_fadeIn->currentValue().toDouble() : 1.0);
    painter.drawImage(box.topLeft(), m_shown);
}

void KnowledgeCardWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap counts only when the left button is released inside the card, so dragging off before
    // release cancels it. m_onTap is queued to run after this event returns.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        QMetaObject::invokeMethod(this, m_onTap, Qt::QueuedConnection);
}

} // namespace knowledge_base_oijrvm
