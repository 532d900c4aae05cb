#pragma once
// The screens' ring spinner: an arc of `color` and `lineWidth` that turns
// once every 1200 ms, centred in its place.
#include "qv_theme/quorvin_theme.h"

#include <QColor>
#include <QWidget>

class QVariantAnimation;

class LoadingIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingIndicator(double size = 40, QColor color = QuorvinTheme::of().primary,
                              double lineWidth = 4, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    double lineWidth() const { return m_lineWidth; }
    double spinnerSize() const { return m_size; }
    // The cycle clock (0..1 over 1200 ms); tests set its time.
    QVariantAnimation *animation() const { return m_animation; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    double m_size;
    QColor m_color;
    double m_lineWidth;
    QVariantAnimation *m_animation;
};
