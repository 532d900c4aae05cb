#include "qv_commons/cached_drop_shadow.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace qv {

int dropShadowMargin(double blurRadius)
{
    return int(std::ceil(2 * blurRadius));
}

QPixmap dropShadowPicture(const QImage &shape, double blurRadius, const QColor &color)
{
    const double dpr = shape.devicePixelRatio();
    const QSizeF size = shape.deviceIndependentSize();
    const int margin = dropShadowMargin(blurRadius);
    // Qt's own effect draws the shadow, set so far below the shape that the
    // shape's own drawing stays out of the part kept.
    const double apart = size.height() + 4 * margin;
    QGraphicsScene scene;
    QGraphicsPixmapItem *item = scene.addPixmap(QPixmap::fromImage(shape));
    auto *effect = new QGraphicsDropShadowEffect;
    effect->setBlurRadius(blurRadius);
    effect->setOffset(0, apart);
    effect->setColor(color);
    item->setGraphicsEffect(effect);
    const QRectF area(-margin, -margin, size.width() + 2 * margin, apart + size.height() + 2 * margin);
    scene.setSceneRect(area);
    QImage drawn((area.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        scene.render(&p, QRectF(QPointF(), drawn.size()), area);
    }
    QImage shadow = drawn.copy(0, qRound(apart * dpr), qRound((size.width() + 2 * margin) * dpr),
                               qRound((size.height() + 2 * margin) * dpr));
    shadow.setDevicePixelRatio(dpr);
    return QPixmap::fromImage(shadow);
}

QPixmap dropShadowPicture(const QPainterPath &shape, const QColor &fill, const QSizeF &size, qreal dpr,
                          double blurRadius, const QColor &color)
{
    QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape, fill);
    }
    return dropShadowPicture(image, blurRadius, color);
}

} // namespace qv
