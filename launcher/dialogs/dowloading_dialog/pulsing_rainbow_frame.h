#pragma once
// The download panel's body: a rounded box with a thin border and, over it,
// a rounded outline 3 wide painted through the rainbow that slides one width
// to the right every 2 s, fading in and out by the panel's pulse. Opaque and
// drawn directly on one coarse timer, repainting only the outline, with the
// rainbow strip cached per width: the rainbow and fade effects it replaces
// redrew the whole body and everything behind it through off-screen pictures
// on every frame.
#include "qv_commons/quorvin_animations.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class PulsingRainbowFrame : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kStroke = 3;
    static constexpr double kRadius = 12;
    static constexpr int kSlideMs = 2000;
    // 12.5 frames a second: the 2 s slide in 25 steps, smooth enough on a 3 px
    // line; every frame is a wake-up, a paint and a write to the display.
    static constexpr int kFrameMs = 80;

    struct Colours
    {
        QColor fill;
        QColor border;
        QColor outside; // the panel behind the rounded corners
    };

    PulsingRainbowFrame(const AnimationInfo &pulse, Colours colours, QWidget *parent = nullptr);

    // Time on the animation's clock; tests set it, the timer moves it on.
    void setElapsedMs(qint64 ms);
    qint64 elapsedMs() const;
    double slideShift() const;  // 0..1 of the width
    double opacity() const;     // the pulse
    const QTimer &timer() const { return m_timer; }

signals:
    // A frame is due: what else shows in the frame changes now, so that it is
    // painted and written to the display with the outline.
    void ticked();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    QRegion outline() const;
    QPixmap drawBox() const;

    QList<AnimationEffect> m_pulse;
    Colours m_colours;
    int m_pulseCycleMs = 1;
    bool m_pulseReverses = false;
    QElapsedTimer m_clock;
    qint64 m_offsetMs = 0;
    std::optional<qint64> m_fixedMs;
    QTimer m_timer;
    QPixmap m_strip;
    QPixmap m_box;
};
