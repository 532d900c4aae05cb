/*
 * Builds the child inside an inner box. When grey, it puts an effect on that box which takes the
 * child's rendered picture, replaces each premultiplied pixel with its luminosity grey, and draws
 * the result at the picture's offset. setGray swaps the effect only when the state actually
 * changes.
 */
#include "launcher/custom_code/widgets/gray_colored_image.h"

#include <QPainter>
#include <QVBoxLayout>

QRgb SaturationGreyEffect::desaturate(QRgb px)
{
    // Saturation blend with a grey source: the result is the grey of the same
    // luminosity (0.3 R + 0.59 G + 0.11 B); premultiplied values stay valid.
    const int lum = qRound(0.3 * qRed(px) + 0.59 * qGreen(px) + 0.11 * qBlue(px));
    const int v = qMin(lum, qAlpha(px));
    return qRgba(v, v, v, qAlpha(px));
}

void SaturationGreyEffect::draw(QPainter *painter)
{
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = desaturate(line[x]);
    }
    painter->drawImage(offset, image);
}

GrayColoredImage::GrayColoredImage(std::function<QWidget *()> childBuilder, bool isGray, QWidget *parent)
    : QWidget(parent), m_isGray(!isGray), m_box(new QWidget(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_box);
    auto *inner = new QVBoxLayout(m_box);
    inner->setContentsMargins(0, 0, 0, 0);
    m_child = childBuilder ? childBuilder() : nullptr;
    if (m_child)
        inner->addWidget(m_child);
    // m_isGray starts as the opposite of isGray, so this call gets past the equality check and
    // installs or clears the effect for the first time.
    setGray(isGray);
}

void GrayColoredImage::setGray(bool isGray)
{
    if (isGray == m_isGray)
        return;
    m_isGray = isGray;
    // Qt deletes any effect already on the box before installing the new one, so turning grey off
    // with nullptr also frees the old effect.
    m_box->setGraphicsEffect(isGray ? new SaturationGreyEffect(m_box) : nullptr);
}
