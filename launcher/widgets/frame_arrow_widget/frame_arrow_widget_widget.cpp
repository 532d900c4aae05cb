/*
 * Builds a walkthrough bubble's frame and optional arrow from the bubble's alignment pair. The
 * constructor maps the pair to an arrow once with arrowFor and creates the icon only for a matched
 * pair. resizeEvent then places that icon with arrowPlace, insets the bordered frame on the shared
 * model, and keeps the frame on top.
 */
#include "launcher/widgets/frame_arrow_widget/frame_arrow_widget_widget.h"

#include "launcher/quorvin/qv_icon.h"
#include "launcher/widgets/border_widget/border_widget_widget.h"
#include "qv_theme/quorvin_theme.h"

#include <QtMath>

FrameArrowWidgetWidget::FrameArrowWidgetWidget(double x, double y, QWidget *parent)
    : QWidget(parent), m_arrow(arrowFor(x, y))
{
    m_model = createModel<FrameArrowWidgetModel>(this);
    // Mouse events pass through to whatever lies below the decoration.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_arrow) {
        static const char32_t glyphs[] = {0xe5de, 0xe5c7, 0xe5df, 0xe5c5}; // arrow_left, drop_up, arrow_right, drop_down
        m_arrowIcon =
            new QVIconWidget(QVIcon::material(glyphs[int(*m_arrow)], kArrowSize, QuorvinTheme::of().info), this);
        m_arrowIcon->setObjectName(QStringLiteral("walkthroughArrow"));
    }
    // The repaint callback checks the QPointer because it can be invoked after this widget is
    // gone.
    QPointer<FrameArrowWidgetWidget> self(this);
    m_frame = wrapWithModel<BorderWidgetModel>(
        m_model->borderWidgetModel,
        [](QWidget *host) { return new BorderWidgetWidget(4, QuorvinTheme::of().primary, 20, host); },
        [self] {
            if (self)
                self->update();
        },
        this);
    m_frame->setAttribute(Qt::WA_TransparentForMouseEvents);
}

FrameArrowWidgetWidget::~FrameArrowWidgetWidget()
{
    m_model->maybeDispose();
}

std::optional<FrameArrowWidgetWidget::Arrow> FrameArrowWidgetWidget::arrowFor(double x, double y)
{
    // Both sides are shifted by 2 because qFuzzyCompare cannot match a value against 0. For x 1
    // and y 0 this compares 3 with 3 and 2 with 2, giving Right.
    auto is = [](double a, double b) { return qFuzzyCompare(a + 2, b + 2); };
    if (is(x, -1) && is(y, 1))
        return Arrow::Left;
    if (is(x, -0.5) && is(y, 1))
        return Arrow::Up;
    if (is(x, 1) && is(y, 0))
        return Arrow::Right;
    if (is(x, 1) && is(y, -1))
        return Arrow::Down;
    return std::nullopt;
}

QRect FrameArrowWidgetWidget::arrowPlace(Arrow arrow, const QSize &size)
{
    const int a = kArrowSize;
    switch (arrow) {
    case Arrow::Left:
        return QRect(0, 27, a, a);
    case Arrow::Up:
        // Centred on the top edge: in a 500 wide box, x is (500 - 48) / 2 = 226.
        return QRect((size.width() - a) / 2, 0, a, a);
    case Arrow::Right:
        return QRect(size.width() - a, size.height() - a - 30, a, a);
    case Arrow::Down:
        return QRect(size.width() - a - 30, size.height() - a, a, a);
    }
    return {};
}

void FrameArrowWidgetWidget::resizeEvent(QResizeEvent *)
{
    // The frame lies above the arrow and runs along the panel's edge.
    if (m_arrowIcon)
        m_arrowIcon->setGeometry(arrowPlace(*m_arrow, size()));
    // At the default 500 width, the frame is 500 - 2 × 27 = 446 wide.
    m_frame->setGeometry(rect().adjusted(kInset, kInset, -kInset, -kInset));
    m_frame->raise();
}
