/*
 * A widget effect that keeps a ready-made drop shadow and blurs again only when the widget tree
 * reports a change in shape. invalidate() and eventFilter() mark the shadow dirty. draw() rebuilds
 * it from the source picture on its next call, then paints the kept shadow under the widget, which
 * is drawn as is.
 */
#include "qv_commons/kept_shadow_effect.h"

#include "qv_commons/cached_drop_shadow.h"
#include "qv_commons/widget_tree_watch.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QWidget>

KeptShadowEffect::KeptShadowEffect(double blurRadius, QPointF offset, QColor color, QWidget *widget)
    : QGraphicsEffect(widget), m_blurRadius(blurRadius), m_offset(offset), m_color(color)
{
    // On ChildAdded, eventFilter calls this again for the new child, so children added later are
    // covered too.
    qv::watchWidgetTree(widget, this);
}

void KeptShadowEffect::invalidate()
{
    // While draw() is taking the source picture, a call here would mark the fresh shadow stale and
    // force a new blur on every paint.
    if (m_taking)
        return;
    m_dirty = true;
    update();
}

QRectF KeptShadowEffect::boundingRectFor(const QRectF &rect) const
{
    const double margin = qv::dropShadowMargin(m_blurRadius);
    // For example, with margin 10, offset (0,4) and rect (0,0,100,50), the result spans (-10,-6)
    // to (110,64).
    return rect.united(rect.translated(m_offset).adjusted(-margin, -margin, margin, margin));
}

void KeptShadowEffect::draw(QPainter *painter)
{
    if (m_dirty) {
        QPoint at;
        m_taking = true;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &at, QGraphicsEffect::NoPad);
        m_taking = false;
        m_dirty = false;
        ++m_shadowsMade;
        m_shadow = source.isNull() ? QPixmap() : qv::dropShadowPicture(source.toImage(), m_blurRadius, m_color);
        const double margin = qv::dropShadowMargin(m_blurRadius);
        // Pulled back by the margin that boundingRectFor adds around the offset rectangle.
        m_shadowAt = QPointF(at) + m_offset - QPointF(margin, margin);
    }
    if (!m_shadow.isNull())
        painter->drawPixmap(m_shadowAt, m_shadow);
    // Drawn after the shadow so the widget sits on top, unblurred.
    drawSource(painter);
}

bool KeptShadowEffect::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        qv::watchWidgetTree(static_cast<QChildEvent *>(event)->child(), this);
        invalidate();
        break;
    case QEvent::ChildRemoved:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
        invalidate();
        break;
    case QEvent::Move:
        // The widget's own move changes nothing of its picture.
        if (watched != parent())
            invalidate();
        break;
    default:
        break;
    }
    return QGraphicsEffect::eventFilter(watched, event);
}
