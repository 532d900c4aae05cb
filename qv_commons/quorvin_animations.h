#pragma once
// Page-load animations: a screen describes an animated element by an
// AnimationInfo (effects that run together, plus loop and reverse) and wraps
// the element with animateOnPageLoad(); playback starts when the element is
// first shown.
#include "qv_theme/quorvin_theme.h"

#include <QColor>
#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <functional>
#include <optional>

class QVariantAnimation;

struct AnimationEffect
{
    enum class Kind { Fade, Move, Scale, Shimmer, Rotate, Flip };

    Kind kind = Kind::Fade;
    int delayMs = 0;
    int durationMs = 0;
    QEasingCurve curve = QEasingCurve::Linear;
    double begin = 0; // opacity, shimmer progress, scale factor or turns
    double end = 1;
    QPointF beginOffset; // move, in logical pixels
    QPointF endOffset;
    QColor color; // shimmer band
    // When set, the band colour is read from here on every frame, so a
    // screen's state can change it (make it transparent) after the first build.
    std::function<QColor()> colorSource;
    double angle = 0.524; // shimmer band angle, radians
    double perspective = 1;

    static AnimationEffect fade(int delayMs, int durationMs, QEasingCurve curve, double begin = 0,
                                double end = 1);
    static AnimationEffect move(int delayMs, int durationMs, QEasingCurve curve, QPointF begin,
                                QPointF end);
    static AnimationEffect scale(int delayMs, int durationMs, QEasingCurve curve, double begin,
                                 double end);
    static AnimationEffect shimmer(int delayMs, int durationMs, QEasingCurve curve, QColor color,
                                   double angle = 0.524, double begin = 0, double end = 1);
    static AnimationEffect rotate(int delayMs, int durationMs, QEasingCurve curve, double beginTurns,
                                  double endTurns);
    static AnimationEffect flip(int delayMs, int durationMs, QEasingCurve curve, double beginTurns,
                                double endTurns, double perspective = 1);

    int endMs() const { return delayMs + durationMs; }
    // Eased progress 0..1 at `ms` of the timeline (0 before the delay).
    double progressAt(double ms) const;
    double valueAt(double ms) const;
    QPointF offsetAt(double ms) const;
    QColor bandColor() const { return colorSource ? colorSource() : color; }
};

class AnimationInfo
{
public:
    using EffectsBuilder = std::function<QList<AnimationEffect>()>;

    AnimationInfo() = default;
    AnimationInfo(EffectsBuilder effectsBuilder, bool loop = false, bool reverse = false);

    // Built on first use and kept for the life of the object.
    const QList<AnimationEffect> &effects() const;

    bool loop = false;
    bool reverse = false;

private:
    EffectsBuilder m_builder;
    mutable std::optional<QList<AnimationEffect>> m_effects;
};

using AnimationsMap = QMap<QString, AnimationInfo>;

// The presets several screens share.
AnimationInfo buttonShimmerAnimation(QColor band = QuorvinTheme::of().shimmer);
AnimationInfo buttonShimmerAnimation(std::function<QColor()> bandSource);
AnimationInfo pulsingFadeAnimation();

// Draws its widget through the effects at the current time of its animation.
// Not installed, it is only the clock: a widget that draws itself asks it for
// the frame's opacity, transform and bands.
class PageLoadEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    PageLoadEffect(const AnimationInfo &info, QWidget *element);
    ~PageLoadEffect() override;

    // The clock: its value is the time on the effects' timeline in ms. Tests
    // drive it with setCurrentTime().
    QVariantAnimation *animation() const { return m_animation; }
    double timelineMs() const;
    int cycleMs() const { return m_cycleMs; }
    bool hasStarted() const { return m_started; }

    // Opacity and transform that the effects give at the current time.
    double currentOpacity() const;
    QTransform currentTransform(const QRectF &bounds) const;
    // A shimmer's band lies over the widget at the current time.
    bool bandShows() const;
    // The bands at the current time over a picture of `size` at 0,0.
    void fillBands(QPainter &painter, const QSizeF &size) const;

protected:
    void draw(QPainter *painter) override;
    void sourceChanged(ChangeFlags flags) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    // Full opacity, no move, scale or turn at the current time.
    bool keepsPlace() const;
    // At the current time the effects change nothing that is drawn.
    bool drawsPlain() const;
    // This frame can be drawn without taking the widget's picture (a band
    // goes over it through the kept mask).
    bool drawsStraight() const;
    // Keeps the widget's picture for its alpha, drawn by the widget itself.
    void takeMask();
    // Called by the band's layer; paints only while the widget is drawn straight.
    void drawBandsThroughMask(QPainter &painter);

    QList<AnimationEffect> m_effects;
    QVariantAnimation *m_animation = nullptr;
    QPointer<QWidget> m_element;
    int m_cycleMs = 1;
    bool m_started = false;
    bool m_drewPlain = false;
    // Where the widget draws (its picture's alpha), taken again at the start
    // of each sweep and when its size or look may change its shape: the band
    // is clipped to it while the widget itself is drawn straight each frame.
    QImage m_mask;
    bool m_maskDirty = true;
    bool m_maskSeeThrough = false; // the band goes through the picture after all
    QImage m_bandFrame;
    // The widget's top child that paints the band over a straight frame, in
    // a paint event of its own: the effect's painter is spent once the
    // widget has been drawn straight through it.
    QPointer<QWidget> m_bandLayer;
    bool m_bandOverStraight = false;
};

// Runs a 0..1 animation on to `glowing ? 1 : 0` from the value it shows now, so a
// hover that ends mid-way turns back without a jump.
void animateGlow(QVariantAnimation *animation, bool glowing);

// Installs the effect on `element` and returns it, so it can be used inline.
QWidget *animateOnPageLoad(QWidget *element, const AnimationInfo &info);
PageLoadEffect *pageLoadEffectOf(const QWidget *element);
