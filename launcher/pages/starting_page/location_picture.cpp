/*
 * Draws a rounded zone picture. paintEvent always paints the built-in SVG, scaled to cover the
 * widget and clipped to outline(). A QVNetworkImageView child is made only when an address is
 * known; it is stretched over the picture and masked to the same outline on every resize.
 */
#include "launcher/pages/starting_page/location_picture.h"

#include "launcher/quorvin/network_image_view.h"
#include "launcher/venue_settings.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

QString LocationPicture::builtInPicture()
{
    return QStringLiteral(":/assets/images/default_location.svg");
}

LocationPicture::LocationPicture(const QString &url, double radius, bool topCornersOnly, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_topOnly(topCornersOnly)
{
    // An empty zone address falls back to the venue setting. When that is empty too, no view is
    // made and only the built-in picture shows.
    m_url = url.isEmpty() ? VenueSettings::value(VenueSettings::kDefaultLocationImageUrl) : url;
    if (!m_url.isEmpty()) {
        m_view = new QVNetworkImageView(m_url, this);
        m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

QPainterPath LocationPicture::outline() const
{
    const QRectF r(rect());
    QPainterPath path;
    path.addRoundedRect(r, m_radius, m_radius);
    if (m_topOnly) {
        QPainterPath bottom;
        // With topCornersOnly, the lower half is united with a plain rectangle, which squares the
        // two bottom corners while the top ones stay rounded.
        bottom.addRect(r.adjusted(0, r.height() / 2, 0, 0));
        path = path.united(bottom);
    }
    return path;
}

void LocationPicture::resizeEvent(QResizeEvent *)
{
    if (m_view) {
        m_view->setGeometry(rect());
        m_view->setMask(QRegion(outline().toFillPolygon().toPolygon()));
    }
}

void LocationPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(outline());
    QSvgRenderer renderer(builtInPicture());
    // Cover: fill both sides, centred.
    const QSizeF natural = renderer.defaultSize();
    // Example: a 100×50 SVG in a 400×300 widget gives scale max(4, 6) = 6, so it is drawn 600×300
    // at x = −100, and the clip crops the sides.
    const double scale = qMax(width() / natural.width(), height() / natural.height());
    const QSizeF size = natural * scale;
    renderer.render(&p, QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}
