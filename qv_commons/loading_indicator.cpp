/*
 * Draws a spinning arc whose angle and length follow a looping animation value from 0 to 1. Each
 * value change repaints the widget. The animation runs only while the widget is shown.
 */
#include "qv_commons/loading_indicator.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

LoadingIndicator::LoadingIndicator(double size, QColor color, double lineWidth, QWidget *parent)
    : QWidget(parent), m_size(size), m_color(color), m_lineWidth(lineWidth),
      m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1200);
    // -1 loops the animation for as long as it runs.
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setMinimumSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LoadingIndicator::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize LoadingIndicator::sizeHint() const
{
    const int side = qMax(1, qRound(m_size));
    return {side, side};
}

void LoadingIndicator::showEvent(QShowEvent *)
{
    if (m_animation->state() != QAbstractAnimation::Running)
        m_animation->start();
}

void LoadingIndicator::hideEvent(QHideEvent *)
{
    // Paused so that a hidden spinner neither ticks nor repaints.
    m_animation->pause();
}

void LoadingIndicator::paintEvent(QPaintEvent *)
{
    const double v = m_animation->currentValue().toDouble();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_lineWidth, Qt::SolidLine, Qt::FlatCap);
    p.setPen(pen);
    const double side = std::min<double>(m_size, std::min(width(), height()));
    // Inset by half the line width so the stroke stays inside the square.
    const QRectF box((width() - side) / 2 + m_lineWidth / 2, (height() - side) / 2 + m_lineWidth / 2,
                     side - m_lineWidth, side - m_lineWidth);
    // The arc starts at the top, turns clockwise once per cycle and grows
    // and shrinks on the way.
    const double startDeg = 90.0 - v * 360.0;
    // The sweep goes 40° at v=0, 270° at v=0.5 and back to 40° at v=1.
    const double sweepDeg = 40.0 + 230.0 * std::sin(M_PI * v);
    // Qt takes angles in sixteenths of a degree counting anticlockwise from three o'clock; the
    // negative sweep runs clockwise.
    p.drawArc(box, qRound(startDeg * 16), -qRound(sweepDeg * 16));
}
