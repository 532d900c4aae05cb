#pragma once
// A drop shadow as Qt's effect draws it, made from the widget's picture only
// when the widget's shapes change, and the widget drawn straight. Qt's effect
// draws its widget off screen and blurs it on every repaint, also when only
// an animation beside it repaints across it.
#include <QColor>
#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointF>

class KeptShadowEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    KeptShadowEffect(double blurRadius, QPointF offset, QColor color, QWidget *widget);

    // The widget's shapes changed in a way its size, children, layout, font,
    // style and visibility do not show (a paint of its own that changed).
    void invalidate();
    int shadowsMade() const { return m_shadowsMade; }

protected:
    QRectF boundingRectFor(const QRectF &rect) const override;
    void draw(QPainter *painter) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double m_blurRadius;
    QPointF m_offset;
    QColor m_color;
    bool m_dirty = true;
    bool m_taking = false;
    QPixmap m_shadow;
    QPointF m_shadowAt;
    int m_shadowsMade = 0;
};
