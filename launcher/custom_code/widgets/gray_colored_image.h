#pragma once
// Shows its child in colour or desaturated (hue and brightness kept, the
// colour saturation removed), as a saturation blend with grey does.
#include <QGraphicsEffect>
#include <QWidget>
#include <functional>

class SaturationGreyEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;
    static QRgb desaturate(QRgb premultiplied);

protected:
    void draw(QPainter *painter) override;
};

class GrayColoredImage : public QWidget
{
    Q_OBJECT
public:
    GrayColoredImage(std::function<QWidget *()> childBuilder, bool isGray, QWidget *parent = nullptr);

    void setGray(bool isGray);
    bool isGray() const { return m_isGray; }
    QWidget *child() const { return m_child; }

private:
    bool m_isGray;
    QWidget *m_box;
    QWidget *m_child = nullptr;
};
