#pragma once
// The column the games page's control panels sit in: it paints each shown
// panel's shadow behind it, from the panel's picture of it.
#include <QWidget>

class ControlPanelsColumn : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
