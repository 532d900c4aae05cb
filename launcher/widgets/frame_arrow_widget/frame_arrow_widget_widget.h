#pragma once
// The frame and arrow of a walkthrough bubble: a red rounded frame 27 in from
// the edges of a 500 wide box, and a white arrow on the side of the bubble
// that faces its target, chosen by the bubble's alignment.
#include "launcher/widgets/frame_arrow_widget/frame_arrow_widget_model.h"

#include <QRect>
#include <QWidget>
#include <memory>
#include <optional>

class QVIconWidget;

class FrameArrowWidgetWidget : public QWidget
{
    Q_OBJECT
public:
    enum class Arrow { Left, Up, Right, Down };
    static constexpr int kWidth = 500;
    static constexpr int kArrowSize = 48;
    static constexpr int kInset = 27;

    FrameArrowWidgetWidget(double x, double y, QWidget *parent = nullptr);
    ~FrameArrowWidgetWidget() override;

    // The arrow of an alignment, none for a pair outside the table.
    static std::optional<Arrow> arrowFor(double x, double y);
    // Where that arrow sits in a box of `size`.
    static QRect arrowPlace(Arrow arrow, const QSize &size);

    FrameArrowWidgetModel *model() const { return m_model.get(); }
    std::optional<Arrow> arrow() const { return m_arrow; }
    QVIconWidget *arrowIcon() const { return m_arrowIcon; }
    QWidget *frame() const { return m_frame; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    std::shared_ptr<FrameArrowWidgetModel> m_model;
    std::optional<Arrow> m_arrow;
    QVIconWidget *m_arrowIcon = nullptr;
    QWidget *m_frame;
};
