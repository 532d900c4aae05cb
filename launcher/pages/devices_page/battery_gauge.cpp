/*
 * Draws a battery gauge and animates its fill. setLevel clamps the percent to a fraction and
 * starts a 500 ms linear animation from the value now shown. Each step stores that value in
 * m_shown and repaints, and paintEvent fills that share of the bar's width.
 */
#include "launcher/pages/devices_page/battery_gauge.h"

#include "qv_theme/quorvin_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>

BatteryGauge::BatteryGauge(QWidget *parent) : QWidget(parent), m_animation(new QVariantAnimation(this))
{
    setFixedSize(sizeHint());
    m_animation->setDuration(500);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shown = value.toDouble();
        update();
    });
}

void BatteryGauge::setLevel(double percent)
{
    const double fraction = std::clamp(percent / 100.0, 0.0, 1.0);
    // Adding 1 keeps qFuzzyCompare usable near zero. A repeated level does not restart the
    // animation, and the first call always proceeds because m_hasLevel is still false.
    if (m_hasLevel && qFuzzyCompare(fraction + 1, m_target + 1))
        return;
    m_hasLevel = true;
    m_target = fraction;
    m_animation->stop();
    // From where the bar stands now: 0 on the first level.
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(fraction);
    m_animation->start();
}

void BatteryGauge::paintEvent(QPaintEvent *)
{
    const LightModeTheme theme = QuorvinTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Frame: 2 px border, radius 3, around 1 px of margin and the 24 x 10 bar.
    const QRectF frame(1, 0, 30, 16);
    painter.setPen(QPen(theme.warning, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 3, 3);
    const QRectF bar(4, 3, 24, 10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.accent4);
    painter.drawRoundedRect(bar, 1, 1);
    if (m_shown > 0) {
        painter.setBrush(theme.warning);
        // For example, a level of 50 gives 24 x 0.5 = 12 px of fill.
        painter.drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * m_shown, bar.height()), 1, 1);
    }
    // Terminal, 2 x 6, right corners rounded by 1.
    QPainterPath terminal;
    terminal.addRoundedRect(QRectF(30, 5, 2, 6), 1, 1);
    // The plain rect squares off the terminal's left corners where it meets the frame, and
    // simplified merges both shapes into one outline.
    terminal.addRect(QRectF(30, 5, 1, 6));
    painter.setBrush(theme.warning);
    painter.drawPath(terminal.simplified());
}
