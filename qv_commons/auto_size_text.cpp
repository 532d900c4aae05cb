/*
 * Paints one text line at the largest pixel size that fits the widget's width, stepping down from
 * the font's own size to a minimum, then elides or wraps what still overflows. The chosen size is
 * cached in m_fitted for the width it was measured at. Setters for text, font or minimum clear the
 * cache; colour, alignment and wrap only repaint. Painting, line counting and size hints all read
 * the size through fittedPixelSize.
 */
#include "qv_commons/auto_size_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

AutoSizeText::AutoSizeText(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AutoSizeText::setText(const QString &text)
{
    m_text = text;
    // Clearing the cache makes the next paint measure again; updateGeometry lets the layout reread
    // sizeHint, whose width follows the text.
    m_fitted = {};
    updateGeometry();
    update();
}

void AutoSizeText::setTextFont(const QFont &font)
{
    m_font = font;
    m_fitted = {};
    updateGeometry();
    update();
}

void AutoSizeText::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void AutoSizeText::setMinimumFontSize(int pixels)
{
    // Kept at 1 or more, so the shrinking loop stops at a real size.
    m_minimum = qMax(1, pixels);
    m_fitted = {};
    update();
}

void AutoSizeText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void AutoSizeText::setWrapAtMinimum(bool wrap)
{
    m_wrap = wrap;
    update();
}

bool AutoSizeText::wraps() const
{
    // At this point the fitted size is the minimum, since the loop only stops above it once the
    // text fits.
    return m_wrap && QFontMetricsF(fontAt(fittedPixelSize())).horizontalAdvance(m_text) > width();
}

int AutoSizeText::displayedLineCount() const
{
    if (!wraps())
        return 1;
    const QFontMetrics fm(fontAt(fittedPixelSize()));
    // The very tall box gives the wrapped text room for every line. Height over line spacing is
    // the count: 60 px over 20 px gives 3.
    const QRect box = fm.boundingRect(QRect(0, 0, qMax(1, width()), 1 << 20), Qt::TextWrapAnywhere, m_text);
    return qMax(1, qRound(double(box.height()) / fm.lineSpacing()));
}

QFont AutoSizeText::fontAt(int pixels) const
{
    QFont f = m_font;
    f.setPixelSize(qMax(1, pixels));
    return f;
}

int AutoSizeText::fittedPixelSize() const
{
    // Kept for the width: a frame repainting across the text (the Start
    // frame over a game card) measured it at every size on every frame.
    if (m_fitted.width == width() && m_fitted.pixelSize > 0)
        return m_fitted.pixelSize;
    // A cleared cache has width -1 and size 0, so it never matches and always remeasures.
    m_fitted = {width(), measureFittedPixelSize(), naturalWidthAtFullSize()};
    return m_fitted.pixelSize;
}

int AutoSizeText::measureFittedPixelSize() const
{
    // For a point-sized font, QFontInfo supplies the pixel size. With full 20 and minimum 12,
    // sizes 20, 19 and so on are tried until one fits, stopping at 12.
    const int full = m_font.pixelSize() > 0 ? m_font.pixelSize() : QFontInfo(m_font).pixelSize();
    int size = full;
    while (size > m_minimum && QFontMetricsF(fontAt(size)).horizontalAdvance(m_text) > width())
        --size;
    return size;
}

QString AutoSizeText::displayedText() const
{
    const QFontMetricsF fm(fontAt(fittedPixelSize()));
    if (m_wrap || fm.horizontalAdvance(m_text) <= width())
        return m_text;
    return fm.elidedText(m_text, Qt::ElideRight, width());
}

int AutoSizeText::naturalWidth() const
{
    // Called to refresh m_fitted, which also holds the full-size width.
    fittedPixelSize();
    return m_fitted.naturalWidth;
}

int AutoSizeText::naturalWidthAtFullSize() const
{
    return qCeil(QFontMetricsF(m_font).horizontalAdvance(m_text));
}

QSize AutoSizeText::sizeHint() const
{
    return {naturalWidth(), qCeil(QFontMetricsF(m_font).height())};
}

QSize AutoSizeText::minimumSizeHint() const
{
    // A zero minimum width lets layouts squeeze the widget; the text shrinks and elides instead.
    return {0, qCeil(QFontMetricsF(m_font).height())};
}

void AutoSizeText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(fontAt(fittedPixelSize()));
    p.setPen(m_color);
    p.drawText(rect(), int(m_alignment) | (wraps() ? Qt::TextWrapAnywhere : Qt::TextSingleLine), displayedText());
}
