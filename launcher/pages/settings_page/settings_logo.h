#pragma once
// The settings page's animated round logo: a dark disc, a turning gradient, a
// shimmering rim, a turning star field and the vertical logo with its
// flickering flame. A tap reports tapped(); the page decides what follows.
#include "qv_commons/quorvin_animations.h"

#include <QWidget>

class SettingsLogo : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 200;

    // `animations` holds the five page-load animations by their keys.
    explicit SettingsLogo(const AnimationsMap &animations, QWidget *parent = nullptr);

    // The layer that plays the animation of `key`, for tests.
    QWidget *layerFor(const QString &key) const;

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QMap<QString, QWidget *> m_layers;
};
