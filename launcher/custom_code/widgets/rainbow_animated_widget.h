#pragma once
// Paints its child through a rainbow that slides one box width to the right
// every 2 s: the child's shapes take the rainbow's colours, keeping their
// own transparency.
#include <QGraphicsEffect>
#include <QWidget>
#include <functional>

class QVariantAnimation;

class RainbowEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;
    void setShift(double clockValue);
    double clockValue() const { return m_clock; }

    static const QList<QColor> &colours();

protected:
    void draw(QPainter *painter) override;

private:
    double m_clock = 0;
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
    // The 2 s clock, 0..1, repeating for the widget's life.
    QVariantAnimation *clock() const { return m_clock; }

private:
    void applyEffect();

    std::function<QWidget *()> m_childBuilder;
    bool m_animate;
    QWidget *m_box;
    QWidget *m_child = nullptr;
    QVariantAnimation *m_clock;
};
