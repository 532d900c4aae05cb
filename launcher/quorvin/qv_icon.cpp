/*
 * Builds QVIcon values for each icon font and draws one glyph, either through QVIcon::paint onto
 * any painter or through QVIconWidget, a fixed-size square. The factories set the font family,
 * weight and Font Awesome flag. font() passes family, size and weight to the theme's icon font,
 * and text() turns the code point into the string that paint centres in its rectangle.
 */
#include "launcher/quorvin/qv_icon.h"

#include "qv_theme/quorvin_theme.h"

#include <QPainter>

QVIcon QVIcon::material(char32_t codePoint, double size, std::optional<QColor> color)
{
    return {QuorvinTheme::kMaterialIcons, codePoint, size, color, 400, false};
}

QVIcon QVIcon::fontAwesomeSolid(char32_t codePoint, double size, std::optional<QColor> color)
{
    return {QuorvinTheme::kFontAwesomeFree, codePoint, size, color, 900, true};
}

QVIcon QVIcon::fontAwesomeRegular(char32_t codePoint, double size, std::optional<QColor> color)
{
    return {QuorvinTheme::kFontAwesomeFree, codePoint, size, color, 400, true};
}

QVIcon QVIcon::fontAwesomeBrands(char32_t codePoint, double size, std::optional<QColor> color)
{
    return {QuorvinTheme::kFontAwesomeBrands, codePoint, size, color, 400, true};
}

QVIcon QVIcon::glyph(const QString &family, char32_t codePoint, double size, std::optional<QColor> color)
{
    return {family, codePoint, size, color, 400, false};
}

QVIcon QVIcon::withoutColor() const
{
    QVIcon copy = *this;
    copy.color.reset();
    // Only icons without the Font Awesome flag are rewritten, so a glyph() icon from any other
    // family is moved to the material family at weight 400.
    if (!fontAwesome) {
        copy.family = QuorvinTheme::kMaterialIcons;
        copy.weight = 400;
    }
    return copy;
}

QFont QVIcon::font() const
{
    return QuorvinTheme::iconFont(family, size, weight);
}

QString QVIcon::text() const
{
    // A zero code point gives an empty string.
    return codePoint ? QString::fromUcs4(&codePoint, 1) : QString();
}

void QVIcon::paint(QPainter *painter, const QRectF &rect, const QColor &c) const
{
    if (isNull())
        return;
    painter->save();
    painter->setFont(font());
    painter->setPen(c);
    painter->drawText(rect, Qt::AlignCenter, text());
    painter->restore();
}

QVIconWidget::QVIconWidget(const QVIcon &icon, QWidget *parent) : QWidget(parent), m_icon(icon)
{
    // Mouse presses pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The widget is a fixed square, so a new icon size has to reset it, as setIcon does.
    setFixedSize(sizeHint());
}

void QVIconWidget::setIcon(const QVIcon &icon)
{
    m_icon = icon;
    setFixedSize(sizeHint());
    update();
}

void QVIconWidget::setColorOverride(std::optional<QColor> color)
{
    m_override = color;
    update();
}

QColor QVIconWidget::effectiveColor() const
{
    // The override comes first, then the icon's own colour, then the theme's info colour.
    return m_override.value_or(m_icon.color.value_or(QuorvinTheme::of().info));
}

QSize QVIconWidget::sizeHint() const
{
    // For example, size 17.6 rounds to an 18x18 square, and a size under 0.5 still gives 1x1.
    const int side = qMax(1, qRound(m_icon.size));
    return {side, side};
}

void QVIconWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    m_icon.paint(&p, rect(), effectiveColor());
}
