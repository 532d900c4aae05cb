/*
 * Square icon-only button: setParams sizes it and splits the icon into size, colour and a
 * colourless icon, which paintEvent draws in the hover or base colour. A click runs press, which
 * marks the button loading until the handler's done. setLoading shows the spinner and blocks
 * pointer input only when showLoadingIndicator is set, but a press while loading is ignored either
 * way.
 */
#include "launcher/quorvin/quorvin_icon_button.h"

#include "launcher/quorvin/hover_tracker.h"
#include "qv_commons/loading_indicator.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "qv_theme/quorvin_theme.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

QuorvinIconButton::QuorvinIconButton(Params params, QWidget *parent)
    : QAbstractButton(parent), m_params(std::move(params)),
      m_spinner(new LoadingIndicator(24, QuorvinTheme::of().info, 4, this)), m_hover(new HoverTracker(this))
{
    setFocusPolicy(Qt::StrongFocus);
    connect(m_hover, &HoverTracker::hoverChanged, this, qOverload<>(&QWidget::update));
    m_spinner->hide();
    connect(this, &QAbstractButton::clicked, this, &QuorvinIconButton::press);
    setParams(m_params);
}

void QuorvinIconButton::setParams(Params params)
{
    m_params = std::move(params);
    // The side is rounded and kept at least 1, so a buttonSize of 40 gives 40x40 and one of 0.3
    // gives 1x1. It is fixed before updateIcon so the spinner is centred in the new size.
    const int side = qMax(1, qRound(m_params.buttonSize));
    setFixedSize(side, side);
    updateIcon();
    update();
}

void QuorvinIconButton::updateIcon()
{
    m_iconSize = m_params.icon.isNull() ? std::nullopt : std::optional<double>(m_params.icon.size);
    m_iconColor = m_params.icon.color;
    // The colour is stripped so paint can be handed currentIconColor, which follows hover.
    m_effectiveIcon = m_params.icon.withoutColor();

    // The spinner matches the icon's size, or 24 with no icon. It is made anew so the size and
    // colour take effect, and it keeps the current loading state.
    const int spin = qMax(1, qRound(m_iconSize.value_or(24)));
    delete m_spinner;
    m_spinner = new LoadingIndicator(spin, m_iconColor.value_or(QuorvinTheme::of().info), 4, this);
    m_spinner->setGeometry((width() - spin) / 2, (height() - spin) / 2, spin, spin);
    m_spinner->setVisible(m_loading && m_params.showLoadingIndicator);
}

QColor QuorvinIconButton::currentIconColor() const
{
    if (isHovered() && m_params.hoverIconColor)
        return *m_params.hoverIconColor;
    return m_iconColor.value_or(QuorvinTheme::of().info);
}

QSize QuorvinIconButton::sizeHint() const
{
    const int side = qMax(1, qRound(m_params.buttonSize));
    return {side, side};
}

void QuorvinIconButton::press()
{
    if (m_loading || !m_params.onPressed)
        return;
    setLoading(true);
    // The copied handler outlives a setParams during the run, and the guarded pointer skips
    // setLoading if the button is gone before done.
    QPointer<QuorvinIconButton> self(this);
    const QVAsyncCallback handler = m_params.onPressed;
    handler.run([self] {
        if (self)
            self->setLoading(false);
    });
}

void QuorvinIconButton::setLoading(bool loading)
{
    m_loading = loading;
    const bool busy = m_loading && m_params.showLoadingIndicator;
    m_spinner->setVisible(busy);
    setAttribute(Qt::WA_TransparentForMouseEvents, busy);
    update();
}

bool QuorvinIconButton::isHovered() const
{
    // A busy button takes no pointer and shows no hover.
    return m_hover->isHovered() && !(m_loading && m_params.showLoadingIndicator);
}

void QuorvinIconButton::focusInEvent(QFocusEvent *e)
{
    m_keyboardFocus = isKeyboardFocus(e->reason());
    update();
    QAbstractButton::focusInEvent(e);
}

void QuorvinIconButton::focusOutEvent(QFocusEvent *e)
{
    m_keyboardFocus = false;
    update();
    QAbstractButton::focusOutEvent(e);
}

void QuorvinIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QVCornerRadii corners = QVCornerRadii::all(m_params.borderRadius);
    // Pressed: a 12% tint of the icon colour over the rounded shape.
    if (isDown()) {
        QColor overlay = currentIconColor();
        overlay.setAlphaF(0.12);
        p.fillPath(roundedPath(QRectF(rect()), corners), overlay);
    }
    if (showsFocusMark())
        paintFocusMark(p, QRectF(rect()), corners);
    if (m_loading && m_params.showLoadingIndicator)
        return;
    m_effectiveIcon.paint(&p, QRectF(rect()), currentIconColor());
}
