#pragma once
// A rounded frame: an outline of one width and colour with all four corners
// rounded, transparent inside, as large as its parent lets it be. The
// walkthrough's bubbles and the download panel draw it.
#include "launcher/widgets/border_widget/border_widget_model.h"

#include <QColor>
#include <QWidget>
#include <memory>

class BorderWidgetWidget : public QWidget
{
    Q_OBJECT
public:
    BorderWidgetWidget(double width, QColor color, double radius, QWidget *parent = nullptr);
    ~BorderWidgetWidget() override;

    double borderWidth() const { return m_width; }
    QColor color() const { return m_color; }
    double radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::shared_ptr<BorderWidgetModel> m_model;
    double m_width;
    QColor m_color;
    double m_radius;
};
