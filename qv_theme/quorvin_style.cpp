/*
 * Replaces the wrapped platform style's scroll bars: subControlRect lays out a bar with no arrow
 * buttons, whose groove is the whole box and whose thumb is sized by the page step, and
 * drawComplexControl paints only that thumb as a rounded bar in the theme colour. Every other
 * complex control, and any option that is not a slider option, goes to the base style unchanged.
 * Painting reads its thumb from subControlRect, so what is drawn and what the mouse hits stay the
 * same rectangle.
 */
#include "qv_theme/quorvin_style.h"

#include <QPainter>
#include <QStyleOptionSlider>

void QuorvinStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                      QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // A call that does not ask for the thumb paints nothing, so the groove and page areas stay
    // see-through.
    if (!(bar->subControls & SC_ScrollBarSlider))
        return;
    // Hover and press leave the thumb as it is.
    const QRectF thumb = subControlRect(control, bar, SC_ScrollBarSlider, widget).adjusted(1, 1, -1, -1);
    if (thumb.isEmpty())
        return;
    // Half the shorter side makes both ends fully round: a thumb inset to 6 by 40 gets radius 3.
    const double radius = std::min(thumb.width(), thumb.height()) / 2.0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(scrollBarThumb());
    painter->drawRoundedRect(thumb, radius, radius);
    painter->restore();
}

QRect QuorvinStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                   SubControl subControl, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    // The whole length is the groove: no arrow buttons at the ends.
    const QRect box = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? box.width() : box.height();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int thumbLength = length;
    if (range > 0)
        thumbLength = int(qint64(bar->pageStep) * length / (range + qMax(bar->pageStep, 1)));
    // The style's minimum is itself capped at the length, so the lower bound never exceeds the
    // upper and a very short bar still gets a thumb that fits.
    thumbLength = qBound(qMin(pixelMetric(PM_ScrollBarSliderMin, bar, widget), length), thumbLength, length);
    // The thumb's start is mapped into the free space, the length minus the thumb, so it never
    // runs past the end.
    const int thumbStart = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                   length - thumbLength, bar->upsideDown);
    const auto span = [&](int start, int size) {
        return horizontal ? QRect(box.x() + start, box.y(), size, box.height())
                          : QRect(box.x(), box.y() + start, box.width(), size);
    };
    QRect result;
    switch (subControl) {
    case SC_ScrollBarGroove:
        result = box;
        break;
    case SC_ScrollBarSlider:
        result = span(thumbStart, thumbLength);
        break;
    case SC_ScrollBarSubPage:
        result = span(0, thumbStart);
        break;
    case SC_ScrollBarAddPage:
        result = span(thumbStart + thumbLength, length - thumbStart - thumbLength);
        break;
    default: // the arrow buttons, SC_ScrollBarFirst and SC_ScrollBarLast
        return {};
    }
    // The rectangles above are built left to right; only horizontal bars are mirrored for
    // right-to-left layouts.
    return horizontal ? visualRect(bar->direction, box, result) : result;
}
