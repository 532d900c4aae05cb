/*
 * Keeps a games-page panel's shadow as a cached picture matching its size and asks the parent to
 * repaint the shadow's old and new areas whenever the panel moves, resizes, shows or hides. The
 * parent paints that picture behind the panel. Pointer enter and leave are passed to the callback
 * given at construction.
 */
#include "launcher/pages/games_page/control_panel.h"

#include "qv_commons/cached_drop_shadow.h"
#include "qv_theme/quorvin_theme.h"

#include <QMoveEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace {
// Blur 8, 2 down: the raised look of the page's boxes.
constexpr int kShadowBlur = 8;
constexpr int kShadowOffset = 2;
const int kShadowMargin = qv::dropShadowMargin(kShadowBlur);

// The box moved 2 down and grown by the blur margin on every side. With margin m, a 220×90 panel
// at (8, 8) gives a rectangle at (8-m, 10-m) sized (220+2m)×(90+2m).
QRect shadowAround(const QRect &box)
{
    return box.translated(0, kShadowOffset).adjusted(-kShadowMargin, -kShadowMargin, kShadowMargin, kShadowMargin);
}
} // namespace

ControlPanel::ControlPanel(Look look, std::function<void(bool entered)> onHover, QWidget *parent)
    : QVRoundedBox(std::move(look), parent), m_onHover(std::move(onHover))
{
}

QRect ControlPanel::shadowGeometry() const
{
    return shadowAround(geometry());
}

QPixmap ControlPanel::shadowPixmap(qreal dpr) const
{
    // The picture is reused while both its ratio and its size match. A resize, or a screen with
    // another ratio, builds it again.
    if (!m_shadow.isNull() && qFuzzyCompare(m_shadow.devicePixelRatio(), dpr)
        && m_shadow.deviceIndependentSize().toSize() == shadowGeometry().size())
        return m_shadow;
    // What the effect saw: the box's own shape (its children lie inside it).
    m_shadow = qv::dropShadowPicture(roundedPath(QRectF(rect()), look().radii), look().fill, QSizeF(size()), dpr,
                                     kShadowBlur, QuorvinTheme::of().raisedShadow);
    return m_shadow;
}

// Only the parent paints the shadow, so only the parent's area is repainted. A panel without a
// parent does nothing here.
void ControlPanel::updateShadowAt(const QRect &where)
{
    if (parentWidget())
        parentWidget()->update(where);
}

void ControlPanel::enterEvent(QEnterEvent *event)
{
    QVRoundedBox::enterEvent(event);
    m_onHover(true);
}

void ControlPanel::leaveEvent(QEvent *event)
{
    QVRoundedBox::leaveEvent(event);
    m_onHover(false);
}

void ControlPanel::moveEvent(QMoveEvent *event)
{
    QVRoundedBox::moveEvent(event);
    if (isVisible()) {
        // Both the area the shadow left and the area it now covers are repainted, so no old shadow
        // stays behind.
        updateShadowAt(shadowAround(QRect(event->oldPos(), size())));
        updateShadowAt(shadowGeometry());
    }
}

void ControlPanel::resizeEvent(QResizeEvent *event)
{
    QVRoundedBox::resizeEvent(event);
    if (isVisible()) {
        updateShadowAt(shadowAround(QRect(pos(), event->oldSize())));
        updateShadowAt(shadowGeometry());
    }
}

void ControlPanel::showEvent(QShowEvent *event)
{
    QVRoundedBox::showEvent(event);
    updateShadowAt(shadowGeometry());
}

void ControlPanel::hideEvent(QHideEvent *event)
{
    QVRoundedBox::hideEvent(event);
    // The column skips hidden panels, so repainting this area erases the shadow.
    updateShadowAt(shadowGeometry());
}
