/*
 * Animates the download panel's frame from one elapsed-time clock. A coarse timer emits ticked and
 * repaints only the outline band. paintEvent copies the cached box picture for the dirty area,
 * then strokes the outline with a brush over the cached rainbow strip, shifted by slideShift and
 * faded by opacity. The box picture is redrawn when the size changes and the strip in resizeEvent,
 * and the timer runs only while the widget is shown.
 */
#include "launcher/dialogs/dowloading_dialog/pulsing_rainbow_frame.h"

#include "launcher/custom_code/widgets/rainbow_animated_widget.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

PulsingRainbowFrame::PulsingRainbowFrame(const AnimationInfo &pulse, Colours colours, QWidget *parent)
    : QWidget(parent), m_pulse(pulse.effects()), m_colours(colours), m_pulseReverses(pulse.loop && pulse.reverse)
{
    // Nothing behind it is drawn again when the outline moves.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The cycle is the latest end of any effect; it starts at 1, so an empty list never divides by
    // zero. The panel's single 2000 ms fade gives 2000.
    for (const AnimationEffect &e : m_pulse)
        m_pulseCycleMs = std::max(m_pulseCycleMs, e.endMs());
    m_timer.setInterval(kFrameMs);
    m_timer.setTimerType(Qt::CoarseTimer);
    // ticked is emitted before the update, so whatever listeners change lands in the same paint.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        emit ticked();
        update(outline());
    });
    m_clock.start();
}

void PulsingRainbowFrame::setElapsedMs(qint64 ms)
{
    m_fixedMs = ms;
    update();
}

qint64 PulsingRainbowFrame::elapsedMs() const
{
    return m_fixedMs ? *m_fixedMs : m_clock.elapsed();
}

double PulsingRainbowFrame::slideShift() const
{
    // At 4500 ms: 4500 % 2000 = 500, so the shift is 0.25.
    return double(elapsedMs() % kSlideMs) / kSlideMs;
}

double PulsingRainbowFrame::opacity() const
{
    // Forward, then backward, for as long as the panel is shown.
    const qint64 t = elapsedMs();
    // With a 2000 ms cycle, t = 2500 is turn 1 at 500; when the pulse reverses it reads 1500, so
    // the fade runs backward on odd turns.
    const qint64 turn = t / m_pulseCycleMs;
    double at = double(t % m_pulseCycleMs);
    if (m_pulseReverses && turn % 2 == 1)
        at = m_pulseCycleMs - at;
    double value = 1;
    for (const AnimationEffect &e : m_pulse)
        if (e.kind == AnimationEffect::Kind::Fade)
            value *= std::clamp(e.valueAt(at), 0.0, 1.0);
    return value;
}

QRegion PulsingRainbowFrame::outline() const
{
    // The stroke and its antialiased edge; the straight inside stays untouched.
    const int band = int(std::ceil(kStroke)) + 1;
    const int corner = int(kRadius) + band;
    QRegion ring(rect());
    ring -= QRegion(rect().adjusted(band, corner, -band, -corner));
    ring -= QRegion(rect().adjusted(corner, band, -corner, -band));
    return ring;
}

QPixmap PulsingRainbowFrame::drawBox() const
{
    const double dpr = devicePixelRatioF();
    QPixmap box(size() * dpr);
    box.setDevicePixelRatio(dpr);
    // The outside colour covers the corners first, since the widget is opaque and nothing behind
    // it is drawn.
    box.fill(m_colours.outside);
    QPainter p(&box);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_colours.border, 1));
    p.setBrush(m_colours.fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    return box;
}

void PulsingRainbowFrame::resizeEvent(QResizeEvent *)
{
    // Two widths of rainbow: any shift is a window into it.
    const int w = std::max(1, width());
    // The gradient repeats every w pixels, so the second half copies the first, and a translation
    // from -w to 0 always covers the width.
    QPixmap strip(2 * w, 1);
    QPainter p(&strip);
    QLinearGradient g(0, 0, w, 0);
    g.setSpread(QGradient::RepeatSpread);
    const QList<QColor> &colours = RainbowEffect::colours();
    for (int i = 0; i < colours.size(); ++i)
        g.setColorAt(i / double(colours.size() - 1), colours[i]);
    p.fillRect(strip.rect(), g);
    p.end();
    m_strip = strip;
}

void PulsingRainbowFrame::showEvent(QShowEvent *)
{
    m_timer.start();
}

void PulsingRainbowFrame::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

void PulsingRainbowFrame::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // The still box is copied from its picture, piece by piece of what changed.
    if (m_box.isNull() || m_box.deviceIndependentSize().toSize() != size())
        m_box = drawBox();
    const double dpr = m_box.devicePixelRatio();
    // Each dirty rectangle is copied from the same place in the picture, scaled to device pixels.
    for (const QRect &r : event->region())
        p.drawPixmap(r, m_box, QRectF(r.topLeft() * dpr, r.size() * dpr).toRect());
    p.setRenderHint(QPainter::Antialiasing);

    const double alpha = opacity();
    // Nothing is stroked while the pulse is fully faded out or before the first resize has built
    // the strip.
    if (alpha <= 0 || m_strip.isNull())
        return;
    p.setOpacity(alpha);
    // The rainbow moves right: the strip is drawn from (shift - 1) widths.
    QBrush brush(m_strip);
    brush.setTransform(QTransform::fromTranslate(width() * (slideShift() - 1.0), 0));
    p.setPen(QPen(brush, kStroke));
    p.setBrush(Qt::NoBrush);
    const double half = kStroke / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kRadius, kRadius);
}
