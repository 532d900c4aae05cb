#pragma once
// A drop shadow made once, to be drawn from its picture. Qt's drop-shadow
// effect draws its widget off screen and blurs it on every repaint, and taking
// that picture makes Qt walk every widget of the window first (pending moves
// and resizes): with a long list on the page each repaint cost milliseconds.
#include <QColor>
#include <QImage>
#include <QPixmap>

class QPainterPath;

namespace qv {

// The shadow Qt's drop-shadow effect gives `shape` (its alpha counts), alone:
// a picture of the shape's size plus `margin` on each side, to be drawn at the
// shape's place moved by (offset - margin). margin: twice the blur radius.
QPixmap dropShadowPicture(const QImage &shape, double blurRadius, const QColor &color);
int dropShadowMargin(double blurRadius);
// The same for `shape` filled with `fill` within `size`, drawn at `dpr`.
QPixmap dropShadowPicture(const QPainterPath &shape, const QColor &fill, const QSizeF &size, qreal dpr,
                          double blurRadius, const QColor &color);
// The same for a rounded rectangle, made from the shadow of a small one: along
// a straight edge the shadow does not change, so its middle is stretched. The
// effect's time grows with the area it blurs (20 ms for a 375 x 400 card).
QPixmap roundedRectShadowPicture(const QSizeF &size, qreal radius, const QColor &fill, qreal dpr,
                                 double blurRadius, const QColor &color);

} // namespace qv
