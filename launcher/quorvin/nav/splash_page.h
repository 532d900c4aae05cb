#pragma once
// The start-up image, scaled to cover the page, shown for the first second.
#include <QFuture>
#include <QImage>
#include <QWidget>

class SplashPage : public QWidget
{
    Q_OBJECT
public:
    explicit SplashPage(QWidget *parent = nullptr);

    // assets/images/LanchScreen.jpg beside the executable.
    static QString defaultImagePath();
    static void setImagePathForTesting(const QString &path);
    // Starts decoding the image on a worker, so that it overlaps the rest of
    // start-up and the making of the window; the next page made takes it and
    // waits for it only when it paints. Without this a page decodes its own.
    static void preload();

    bool hasImage() const { return !image().isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QImage &image() const;

    mutable QImage m_image;
    mutable QFuture<QImage> m_pending;
};
