#pragma once
// A walkthrough step's bubble: the step's text on a dark rounded panel inside
// a rainbow frame whose arrow points at the step's target.
#include "launcher/widgets/walkthrogh_widget/walkthrogh_widget_model.h"

#include <QWidget>
#include <memory>

class FrameArrowWidgetWidget;
class QLabel;

class WalkthroghWidgetWidget : public QWidget
{
    Q_OBJECT
public:
    WalkthroghWidgetWidget(const QString &text, double x, double y, double height, QWidget *parent = nullptr);
    ~WalkthroghWidgetWidget() override;

    double alignmentX() const { return m_x; }
    double alignmentY() const { return m_y; }
    QLabel *textLabel() const { return m_text; }
    FrameArrowWidgetWidget *frameArrow() const { return m_frameArrow; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    std::shared_ptr<WalkthroghWidgetModel> m_model;
    double m_x;
    double m_y;
    QLabel *m_text;
    QWidget *m_rainbow;
    FrameArrowWidgetWidget *m_frameArrow = nullptr;
};
