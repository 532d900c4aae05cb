#pragma once
// The ring a dialog box's edge is drawn with: `width` wide just outside the
// box, its corners round by `radius` (the box's own) plus the width. The
// launcher's dialog host and the knowledge base's dialog layer both use it.
#include <QPainterPath>
#include <QRectF>
#include <algorithm>

namespace qv {

inline QPainterPath ringOutside(const QRectF &box, double radius, double width = 1)
{
    const double r = std::max(0.0, radius);
    QPainterPath outer;
    outer.addRoundedRect(box.adjusted(-width, -width, width, width), r + width, r + width);
    QPainterPath inner;
    inner.addRoundedRect(box, r, r);
    return outer.subtracted(inner);
}

} // namespace qv
