#pragma once
// Paints its child through a rainbow that slides one box width to the right
// every 2 s: the child's shapes take the rainbow's colours, keeping their
// own transparency.
#include <QGraphicsEffect>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <functional>

class QVariantAnimation;

// Keeps the child's alpha as a mask, taken again only when told the child
// changed: taking the child's picture makes Qt walk every widget of the
// window first, so a frame of the animation is one gradient fill and one
// composite of the kept mask. A frame is asked of the box's parent, only
// where the mask has ink: asked of the box, Qt would widen it to the bounding
// rectangle of the effect's widget, and an outline's frame would repaint all
// it surrounds.
class RainbowEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;
    void setShift(double clockValue);
    // The whole box at this opacity (a pulse driven from outside).
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }
    double clockValue() const { return m_clock; }
    // The child looks different: its mask is taken again on the next paint.
    void invalidateMask();
    // The bands of the box where the kept mask has ink, in the child box's
    // coordinates: what a frame repaints (empty before the first paint or
    // while a new mask is due).
    QRegion inkRegion() const { return m_maskDirty ? QRegion() : m_ink; }
    int masksTaken() const { return m_masksTaken; }

    static const QList<QColor> &colours();
    // Where a frame's repaint goes instead, for the part of the ink it covers
    // (in the box's coordinates): an opaque widget painted alone.
    void setCover(QWidget *cover, const QRegion &covered);
    // The current frame's bands, for a cover's paint (painter in the box's coordinates).
    void paintInk(QPainter *painter);
    // Off while a picture of what lies under the ink is taken.
    void setInkShown(bool shown) { m_inkShown = shown; }

signals:
    // A new mask was taken: the ink's bands may have changed.
    void inkChanged();

protected:
    void draw(QPainter *painter) override;

private:
    void repaintInk();

    double m_clock = 0;
    double m_opacity = 1;
    bool m_maskDirty = true;
    QImage m_mask;
    QPoint m_maskOffset;
    QImage m_frame;
    QRegion m_ink;
    int m_masksTaken = 0;
    QPointer<QWidget> m_cover;
    QRegion m_covered;
    bool m_inkShown = true;
};

class RainbowAnimatedWidget : public QWidget
{
    Q_OBJECT
public:
    // Infinite width or height means: as large as the parent allows.
    RainbowAnimatedWidget(double width, double height, std::function<QWidget *()> childBuilder,
                          bool animate, QWidget *parent = nullptr);

    void setAnimate(bool animate);
    bool animate() const { return m_animate; }
    // Calls the child builder again and shows the new child.
    void rebuild();
    QWidget *child() const { return m_child; }
    // The 2 s clock, 0..1, repeating; it stands still while the widget is
    // hidden or not animating (a running clock wakes the UI 60 times a second).
    QVariantAnimation *clock() const { return m_clock; }
    // A change of the child's size, children, text layout, font or style is
    // seen by itself; a child that only paints differently says so here.
    void childChanged();
    // The whole box at this opacity (a pulse driven from outside), repainting
    // only where the rainbow shows.
    void setPaintOpacity(double opacity);
    double paintOpacity() const { return m_opacity; }
    // What a frame repaints, in this widget's coordinates (empty before the
    // first paint, while a new mask is due or while not animating).
    QRegion frameRegion() const;
    int masksTaken() const;
    RainbowEffect *effect() const;
    // An opaque widget over `covered` (in this widget's coordinates) that
    // paints the ink there itself: a frame repaints it alone, not all that
    // lies under this widget.
    void setCover(QWidget *cover, const QRegion &covered);

signals:
    // frameRegion() may have changed.
    void frameRegionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyEffect();
    void followClock();

    std::function<QWidget *()> m_childBuilder;
    bool m_animate;
    QWidget *m_box;
    QWidget *m_child = nullptr;
    QVariantAnimation *m_clock;
    double m_opacity = 1;
    int m_masksBefore = 0; // by the effects that animating off dropped
    QPointer<QWidget> m_cover;
    QRegion m_covered;
};
