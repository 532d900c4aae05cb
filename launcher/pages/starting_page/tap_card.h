#pragma once
// A card of the starting page that reports whether the pointer is over it
// and a tap (a left-button release inside it).
#include <QWidget>

class TapCard : public QWidget
{
    Q_OBJECT
public:
    explicit TapCard(QWidget *parent = nullptr);

signals:
    void hovered(bool inside);
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
