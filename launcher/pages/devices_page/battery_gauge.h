#pragma once
// A headset's battery drawn as a battery: a yellow frame, a bar inside it and
// a terminal at its right. The bar moves to a new level over 500 ms; levels
// outside 0..100 show an empty or a full bar.
#include <QWidget>

class QVariantAnimation;

class BatteryGauge : public QWidget
{
    Q_OBJECT
public:
    explicit BatteryGauge(QWidget *parent = nullptr);

    // The level as the headset reports it, in percent.
    void setLevel(double percent);
    // The bar's filled fraction now (0..1), animated.
    double shownFraction() const { return m_shown; }
    double targetFraction() const { return m_target; }

    QSize sizeHint() const override { return {32, 16}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QVariantAnimation *m_animation;
    double m_shown = 0;
    double m_target = 0;
    bool m_hasLevel = false;
};
