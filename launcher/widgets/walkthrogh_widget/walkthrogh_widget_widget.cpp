/*
 * Builds a fixed-width bubble with three layers. The step's text sits in a label inset by kInset
 * plus padding. A rounded panel is painted in that inset. A rainbow overlay wraps a frame arrow
 * made from the stored x and y. m_frameArrow stays null until the rainbow widget calls its
 * factory.
 */
#include "launcher/widgets/walkthrogh_widget/walkthrogh_widget_widget.h"

#include "launcher/custom_code/widgets/rainbow_animated_widget.h"
#include "launcher/widgets/frame_arrow_widget/frame_arrow_widget_widget.h"
#include "qv_theme/quorvin_theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <limits>

namespace {
constexpr int kInset = FrameArrowWidgetWidget::kInset;
constexpr int kTextPadding = 16;
const QColor kPanelColor = QuorvinTheme::of().alternate;
} // namespace

WalkthroghWidgetWidget::WalkthroghWidgetWidget(const QString &text, double x, double y, double height,
                                               QWidget *parent)
    : QWidget(parent), m_x(x), m_y(y)
{
    m_model = createModel<WalkthroghWidgetModel>(this);
    // The height never drops below 2 × kInset + 1, so the inset panel keeps a positive height; a
    // height of 0 gives exactly that minimum.
    setFixedSize(FrameArrowWidgetWidget::kWidth, qMax(2 * kInset + 1, int(height)));

    // Empty text shows a dash.
    m_text = new QLabel(text.isEmpty() ? QStringLiteral("-") : text, this);
    m_text->setObjectName(QStringLiteral("walkthroughText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QVTextStyle style = QuorvinTheme::of(this).titleMedium();
    style.fontFamily = QuorvinTheme::kDisplayFont;
    style.applyTo(m_text);

    const double inf = std::numeric_limits<double>::infinity();
    m_rainbow = new RainbowAnimatedWidget(
        inf, inf,
        [this] {
            m_frameArrow = new FrameArrowWidgetWidget(m_x, m_y);
            return m_frameArrow;
        },
        true, this);
    // The overlay sits on top but lets clicks through to the bubble.
    m_rainbow->setAttribute(Qt::WA_TransparentForMouseEvents);
}

WalkthroghWidgetWidget::~WalkthroghWidgetWidget()
{
    m_model->maybeDispose();
}

void WalkthroghWidgetWidget::resizeEvent(QResizeEvent *)
{
    const QRect panel = rect().adjusted(kInset, kInset, -kInset, -kInset);
    m_text->setGeometry(panel.adjusted(kTextPadding, kTextPadding, -kTextPadding, -kTextPadding));
    // The overlay covers the whole widget, inset area included, and is raised above the text
    // label.
    m_rainbow->setGeometry(rect());
    m_rainbow->raise();
}

void WalkthroghWidgetWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect().adjusted(kInset, kInset, -kInset, -kInset)), 20, 20);
    p.fillPath(path, kPanelColor);
}
