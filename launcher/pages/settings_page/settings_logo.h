#pragma once
// The settings page's animated round logo: a dark disc, a turning gradient, a
// shimmering rim, a turning star field and the vertical logo with its
// flickering flame. A tap reports tapped(); the page decides what follows.
// The layers are drawn by the logo itself, each from a picture made once,
// turned and swept at its animation's time: through a graphics effect each
// one went off screen and back on every frame.
#include "qv_commons/quorvin_animations.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>

class SettingsLogo : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 200;

    // `animations` holds the five page-load animations by their keys.
    explicit SettingsLogo(const AnimationsMap &animations, QWidget *parent = nullptr);

    // The clock of the animation of `key` (never installed), for tests.
    PageLoadEffect *animationFor(const QString &key) const;

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    using LayerPainter = std::function<void(QPainter &, const QRectF &)>;
    struct Layer
    {
        LayerPainter paint;
        PageLoadEffect *clock = nullptr; // none: the layer does not move
        QImage picture;
    };

    void addLayer(const QString &key, const AnimationsMap &animations, LayerPainter paint);
    // The layers' pictures and the disc's shadow, made again when the scale changes.
    void makePictures(qreal dpr);

    QList<Layer> m_layers;
    QPixmap m_shadow;
    QPointF m_shadowAt;
    QList<QImage> m_frames; // a swept layer's picture with its band, this frame
};
