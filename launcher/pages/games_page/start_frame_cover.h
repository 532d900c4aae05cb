#pragma once
// Lies over the Start panel where its rainbow frame has ink, and paints
// there a kept picture of what lies under the ink and the ink over it. Being
// opaque there, a frame of the rainbow repaints this widget alone: without it
// each frame was painted through all under the panel (at full screen a game
// card's dozen widgets), though only the round corners show any of it.
#include <QImage>
#include <QWidget>

class RainbowAnimatedWidget;

class StartFrameCover : public QWidget
{
    Q_OBJECT
public:
    StartFrameCover(RainbowAnimatedWidget *rainbow, QWidget *parent);

    int picturesTaken() const { return m_picturesTaken; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void followInk();
    void takePicture();
    void takeLater();

    RainbowAnimatedWidget *m_rainbow;
    QImage m_under;
    bool m_taking = false;
    bool m_takeDue = false;
    int m_picturesTaken = 0;
};
