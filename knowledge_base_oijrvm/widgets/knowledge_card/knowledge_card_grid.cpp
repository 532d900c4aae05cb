/*
 * Paints the drop shadows of its direct KnowledgeCardWidget children on itself, so the shadows sit
 * beneath the cards. One shadow image is rendered through a QGraphicsScene with a blur effect and
 * cached by size and pixel ratio. paintEvent draws that image around each visible card the repaint
 * region touches.
 */
#include "knowledge_base_oijrvm/widgets/knowledge_card/knowledge_card_grid.h"

#include "knowledge_base_oijrvm/widgets/knowledge_card/knowledge_card_widget.h"
#include "qv_theme/quorvin_theme.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace knowledge_base_oijrvm {

KnowledgeCardGrid::KnowledgeCardGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KnowledgeCardGrid"));
}

const QImage &KnowledgeCardGrid::shadowFor(QSize card, qreal ratio)
{
    // The image covers the card plus kShadowMargin on every side, so the blur can spread past the
    // card's edges.
    const QSize outer = card + QSize(2 * kShadowMargin, 2 * kShadowMargin);
    // The one cached image is reused only when the size and ratio match the last render; a card of
    // another size renders it again.
    if (m_shadow.size() == outer * ratio && m_shadow.devicePixelRatio() == ratio)
        return m_shadow;
    // The look of the drop shadow the cards had: blur 4, 2 down, the theme's card shadow.
    QGraphicsScene scene;
    QPainterPath shape;
    // The card shape is moved 2 px down. Since the source rect below starts at -kShadowMargin, the
    // shape lands kShadowMargin in from the image's left edge and kShadowMargin plus 2 from its
    // top.
    shape.addRoundedRect(QRectF(QPointF(0, 2), QSizeF(card)), 8, 8);
    QGraphicsPathItem *item = scene.addPath(shape, Qt::NoPen, QuorvinTheme::of().cardShadow);
    // The item takes ownership of the blur and the scene owns the item, so both are freed with the
    // scene on return.
    auto *blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(4);
    item->setGraphicsEffect(blur);
    // Sized in device pixels, outer times ratio. setDevicePixelRatio at the end makes drawImage
    // place it at the logical size.
    m_shadow = QImage(outer * ratio, QImage::Format_ARGB32_Premultiplied);
    m_shadow.fill(Qt::transparent);
    QPainter painter(&m_shadow);
    scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(m_shadow.size())),
                 QRectF(-kShadowMargin, -kShadowMargin, outer.width(), outer.height()));
    painter.end();
    m_shadow.setDevicePixelRatio(ratio);
    return m_shadow;
}

void KnowledgeCardGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QPoint margin(kShadowMargin, kShadowMargin);
    for (const KnowledgeCardWidget *card : findChildren<KnowledgeCardWidget *>(Qt::FindDirectChildrenOnly)) {
        if (card->isHidden())
            continue;
        // Drawn at the card's geometry grown by the margin on every side, matching the image's
        // layout.
        const QRect outer = card->geometry().adjusted(-kShadowMargin, -kShadowMargin, kShadowMargin, kShadowMargin);
        // Cards whose shadow lies outside the region being repainted are skipped.
        if (event->rect().intersects(outer))
            painter.drawImage(outer.topLeft(), shadowFor(card->size(), devicePixelRatioF()));
    }
}

} // namespace knowledge_base_oijrvm
