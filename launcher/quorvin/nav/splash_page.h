#pragma once
// The start-up image, scaled to cover the page, shown for the first second.
#include <QPixmap>
#include <QWidget>

class SplashPage : public QWidget
{
    Q_OBJECT
public:
    explicit SplashPage(QWidget *parent = nullptr);

    // assets/images/LanchScreen.jpg beside the executable.
    static QString defaultImagePath();
    static void setImagePathForTesting(const QString &path);

    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_image;
};
