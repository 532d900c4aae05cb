#pragma once
// A picture from the resources (SVG or raster) scaled to fit a fixed box,
// centred, its corners rounded.
#include <QImage>
#include <QWidget>

class QSvgRenderer;

class RoundedImageWidget : public QWidget
{
    Q_OBJECT
public:
    RoundedImageWidget(const QString &path, QSize size, double radius, QWidget *parent = nullptr);

    bool hasPicture() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QSvgRenderer *m_svg = nullptr;
    QImage m_image;
    double m_radius;
};
