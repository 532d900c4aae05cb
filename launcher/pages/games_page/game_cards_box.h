#pragma once
// The box a group of game cards flows in: it paints the available cards'
// shadows behind them, each from one picture made once.
#include <QWidget>

class GameCardsBox : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
