/*
 * Draws an SVG or raster picture, chosen by the path's extension regardless of case. The picture
 * is scaled to fit a fixed-size box and centred inside a rounded clip.
 */
#include "launcher/widgets/rounded_image/rounded_image_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

RoundedImageWidget::RoundedImageWidget(const QString &path, QSize size, double radius, QWidget *parent)
    : QWidget(parent), m_radius(radius)
{
    setFixedSize(size);
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        m_svg = new QSvgRenderer(path, this);
    else
        m_image.load(path);
}

bool RoundedImageWidget::hasPicture() const
{
    return m_svg ? m_svg->isValid() : !m_image.isNull();
}

void RoundedImageWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.setClipPath(clip);
    const QSize natural = m_svg ? m_svg->defaultSize() : m_image.size();
    // A picture that failed to load has an empty size, so nothing is drawn.
    if (natural.isEmpty())
        return;
    // Example: a 200x100 picture in an 80x80 box becomes 80x40 and is placed at (0, 20).
    const QSize fitted = natural.scaled(size(), Qt::KeepAspectRatio);
    const QRect box(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    if (m_svg)
        m_svg->render(&p, QRectF(box));
    else
        p.drawImage(box, m_image);
}
