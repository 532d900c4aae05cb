/*
 * Builds the contact cards of the starting page and the VK logo. A ContactLinkCard is a fixed
 * 240×52 TapCard that takes ownership of the icon widget it is given, lays it out beside a
 * plain-text label, and paints a translucent rounded fill with a thin light frame. When setGlowing
 * changes state it fades a glow in the primary colour in or out over 220 ms. VkLogo paints a 17 px
 * rounded square in the info colour and draws the brand glyph over it in the VK colour.
 */
#include "launcher/pages/starting_page/contact_links.h"

#include "launcher/quorvin/qv_icon.h"
#include "qv_commons/quorvin_animations.h"
#include "qv_theme/quorvin_theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

ContactLinkCard::ContactLinkCard(QWidget *icon, const QString &label, QWidget *parent)
    : TapCard(parent), m_icon(icon)
{
    setFixedSize(240, 52);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);
    // The card becomes the icon's parent and fixes it at 24×24, the same size as VkLogo.
    icon->setParent(this);
    icon->setFixedSize(24, 24);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    m_label = new QLabel(label, this);
    // Plain text, so the label is never read as rich text.
    m_label->setTextFormat(Qt::PlainText);
    QVTextStyle style = QuorvinTheme::of().bodyMedium();
    style.fontFamily = QuorvinTheme::kDisplayFont;
    style.fontWeight = 500;
    style.color = QuorvinTheme::of().info;
    style.applyTo(m_label);
    row->addWidget(m_label, 1, Qt::AlignVCenter);

    m_glow = new QGraphicsDropShadowEffect(this);
    m_glow->setOffset(0, 0);
    m_glow->setBlurRadius(24);
    // Starts transparent, so there is no glow until the first setGlowing(true).
    m_glow->setColor(Qt::transparent);
    setGraphicsEffect(m_glow);
    m_glowAnimation = new QVariantAnimation(this);
    m_glowAnimation->setDuration(220);
    connect(m_glowAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        QColor c = QuorvinTheme::of().primary;
        // The animated value scales the alpha of the primary colour: 1 gives 0.55, 0.5 gives
        // 0.275.
        c.setAlphaF(0.55 * v.toDouble());
        m_glow->setColor(c);
    });
}

void ContactLinkCard::setGlowing(bool glowing)
{
    // Setting the same state again returns here, so the running fade is not restarted.
    if (m_glowing == glowing)
        return;
    m_glowing = glowing;
    animateGlow(m_glowAnimation, glowing);
}

void ContactLinkCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = QuorvinTheme::of().secondaryBackground;
    fill.setAlphaF(0.55);
    QColor frame(QuorvinTheme::of().info);
    frame.setAlphaF(0.18);
    p.setPen(QPen(frame, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

VkLogo::VkLogo(QWidget *parent) : QWidget(parent)
{
    setFixedSize(24, 24);
}

void VkLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 17 px square centred in the 24 px widget starts at (3.5, 3.5).
    const QRectF square(QPointF((width() - 17) / 2.0, (height() - 17) / 2.0), QSizeF(17, 17));
    p.setPen(Qt::NoPen);
    p.setBrush(QuorvinTheme::of().info);
    p.drawRoundedRect(square, 4, 4);
    // The glyph fills the full 24 px rect, drawn over the square.
    QVIcon::fontAwesomeBrands(0xf189, 24).paint(&p, QRectF(rect()), QuorvinTheme::of().vkontakte); // vk
}
