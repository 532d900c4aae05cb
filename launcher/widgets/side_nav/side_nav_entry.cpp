/*
 * Paints one rail entry itself: a rounded fill chosen by the lit state, then an icon, the elided
 * label and an optional count badge. The setters only store state and schedule a repaint;
 * paintEvent reads all of it each time.
 */
#include "launcher/widgets/side_nav/side_nav_entry.h"

#include "qv_theme/quorvin_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

SideNavEntry::SideNavEntry(int number, QString labelKey, QString routeName, QWidget *parent)
    : QAbstractButton(parent), m_number(number), m_labelKey(std::move(labelKey)),
      m_routeName(std::move(routeName))
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SideNavEntry::setGlyph(const QVIcon &icon)
{
    // The glyph and the picture replace each other, so paintEvent never has both.
    m_glyph = icon;
    m_picture.clear();
    update();
}

void SideNavEntry::setPicture(const QString &path)
{
    m_picture = path;
    m_glyph = {};
    update();
}

void SideNavEntry::setLit(bool lit)
{
    m_lit = lit;
    update();
}

QColor SideNavEntry::fillColor() const
{
    const LightModeTheme theme = QuorvinTheme::of(this);
    return m_lit ? theme.eerieBlack : theme.clay;
}

void SideNavEntry::setBadge(std::optional<int> count, const QColor &fill)
{
    m_badgeCount = count;
    m_badgeColor = fill;
    update();
}

QSize SideNavEntry::sizeHint() const
{
    return {284, 56};
}

void SideNavEntry::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(frame, fillColor());

    p.setOpacity(contentOpacity());
    // Along x come a 16 margin, the icon, then a 12 gap. With a 28 glyph the label starts at 56;
    // in a 284 wide entry with a badge, the text gets 284 - 56 - 48 = 180.
    double x = 16;
    if (!m_picture.isEmpty()) {
        const QRectF box(x, (height() - 24) / 2.0, 24, 24);
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(box, 8, 8);
        p.setClipPath(clip);
        // A renderer is built from the file on every paint.
        QSvgRenderer(m_picture).render(&p, box);
        p.restore();
        x += 24;
    } else if (!m_glyph.isNull()) {
        // A square of the icon's size; a wider glyph spills over evenly.
        const double w = m_glyph.size;
        m_glyph.paint(&p, QRectF(x, (height() - m_glyph.size) / 2.0, w, m_glyph.size),
                      m_glyph.color.value_or(QuorvinTheme::of().info));
        x += w;
    }
    x += 12;

    // With a badge, 48 is kept free: the 24 circle, 16 to the right edge and 8 before it.
    const double badgeSpace = m_badgeCount ? 16 + 24 + 8 : 8;
    QVTextStyle label = QuorvinTheme::of(this).titleSmall();
    label.color = QuorvinTheme::of().info;
    label.applyTo(&p);
    const QRectF textBox(x, 16, qMax(0.0, width() - x - badgeSpace), height() - 32);
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));

    if (m_badgeCount) {
        // The badge is outside the dimmed content.
        p.setOpacity(1.0);
        // The circle's right edge sits 16 in from the entry's right edge.
        const QRectF circle(width() - 16 - 24, (height() - 24) / 2.0, 24, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(m_badgeColor);
        p.drawEllipse(circle);
        QVTextStyle count = QuorvinTheme::of(this).bodyMedium();
        count.fontSize = 14;
        count.fontWeight = 500;
        count.color = QuorvinTheme::of().info;
        count.applyTo(&p);
        p.drawText(circle, Qt::AlignCenter, QString::number(*m_badgeCount));
    }
}
