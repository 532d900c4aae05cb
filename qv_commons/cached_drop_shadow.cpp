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
    drawn.setDevicePixelRatio(dpr);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        scene.render(&p, QRectF(QPointF(), area.size()), area);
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

QPixmap roundedRectShadowPicture(const QSizeF &size, qreal radius, const QColor &fill, qreal dpr,
                                 double blurRadius, const QColor &color)
{
    const int margin = dropShadowMargin(blurRadius);
    // A straight stretch this long keeps the blur of one corner away from the
    // middle. A side is cut by a length that is an even count of pixels, so
    // the effect's half-scaling falls on the same pixels at both ends.
    const double least = 2 * (radius + 3 * margin);
    int step = 2;
    while (step <= 64 && std::abs(step * dpr / 2 - std::round(step * dpr / 2)) > 1e-9)
        step += 2;
    auto shortened = [&](double length) {
        return length <= least || step > 64 ? length : length - step * std::floor((length - least) / step);
    };
    const QSizeF small(shortened(size.width()), shortened(size.height()));
    QPainterPath body;
    body.addRoundedRect(QRectF(QPointF(), small), radius, radius);
    const QPixmap piece = dropShadowPicture(body, fill, small, dpr, blurRadius, color);
    if (small == size)
        return piece;
    const QImage from = piece.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSize whole = ((size + QSizeF(2 * margin, 2 * margin)) * dpr).toSize();
    // Each pixel of the whole picture is the piece's pixel as far from the
    // nearer end; the middle row and column repeat.
    auto fromIndex = [](int at, int length, int pieceLength) {
        const int half = pieceLength / 2;
        if (at < half)
            return at;
        const int fromEnd = length - 1 - at;
        return fromEnd < pieceLength - 1 - half ? pieceLength - 1 - fromEnd : half;
    };
    QImage out(whole, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < whole.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(from.constScanLine(fromIndex(y, whole.height(), from.height())));
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < whole.width(); ++x)
            line[x] = in[fromIndex(x, whole.width(), from.width())];
    }
    out.setDevicePixelRatio(dpr);
    return QPixmap::fromImage(std::move(out));
}

} // namespace qv
