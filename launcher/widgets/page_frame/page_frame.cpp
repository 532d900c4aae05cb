/*
 * Builds the shell of a main page in one of two shapes. The plain setUpPageFrame fills the page
 * background and stacks a title bar over a stretch. The rail variant puts the side navigation host
 * at a fixed width on the left and a RailContentArea on the right. That area holds the title bar
 * and the returned empty layout, and paints both its own background and the rail's shadow.
 */
#include "launcher/widgets/page_frame/page_frame.h"

#include "launcher/custom_code/widgets/windows_buttons_bar.h"
#include "launcher/widgets/side_nav/side_nav_model.h"
#include "launcher/widgets/side_nav/side_nav_widget.h"
#include "qv_commons/focus_drop.h"
#include "qv_commons/quorvin_model.h"
#include "qv_theme/quorvin_theme.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

void fillPageBackground(QWidget *page)
{
    // The page paints its palette's Window colour, which is set to the theme background below.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QuorvinTheme::of(page).primaryBackground);
    page->setPalette(palette);
}

// The content area right of the rail; it paints the rail's shadow (clay, blur
// 4, 2 down) along its left edge.
class RailContentArea : public QWidget
{
public:
    RailContentArea(const PageFrameOptions &options, QWidget *parent) : QWidget(parent), m_options(options)
    {
        setObjectName(QStringLiteral("pageContent"));
        // Opaque painting is promised only for square corners; with rounded ones, the corners stay
        // unpainted and the page behind must show through.
        setAttribute(Qt::WA_OpaquePaintEvent, m_options.contentCornerRadius == 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_options.contentCornerRadius > 0) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), m_options.contentCornerRadius, m_options.contentCornerRadius);
            painter.fillPath(path, m_options.contentBackground);
        } else {
            painter.fillRect(rect(), m_options.contentBackground);
        }
        const QColor clay = QuorvinTheme::of(this).clay;
        // A horizontal fade runs from clay at 80% opacity at x 0 to transparent at x 4, starting 2
        // px down. It reads as a shadow cast to the right by the rail.
        QLinearGradient shadow(0, 0, kShadowBlur, 0);
        QColor edge = clay;
        edge.setAlphaF(0.8);
        QColor clear = clay;
        clear.setAlpha(0);
        shadow.setColorAt(0, edge);
        shadow.setColorAt(1, clear);
        painter.fillRect(QRect(0, kShadowOffsetY, kShadowBlur, height() - kShadowOffsetY), shadow);
    }

private:
    static constexpr int kShadowBlur = 4;
    static constexpr int kShadowOffsetY = 2;
    PageFrameOptions m_options;
};

} // namespace

QVBoxLayout *setUpPageFrame(QWidget *page, std::optional<QColor> buttonsBackground)
{
    fillPageBackground(page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new WindowsButtonsBar(QuorvinTheme::of().primary, buttonsBackground, page));
    // The stretch holds the title bar at the top while nothing else fills the page.
    layout->addStretch(1);
    return layout;
}

PageFrameWithRail setUpPageFrame(QWidget *page, const std::shared_ptr<SideNavModel> &sideNavModel,
                                 int selectedIndex, std::function<void()> onRailUpdate,
                                 const PageFrameOptions &options)
{
    fillPageBackground(page);
    dropFocusOnFreeTap(page);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    PageFrameWithRail frame;
    frame.rail = wrapWithModel<SideNavModel>(
        sideNavModel, [selectedIndex](QWidget *host) { return new SideNavWidget(selectedIndex, host); },
        onRailUpdate ? std::move(onRailUpdate) : std::function<void()>([] {}), page);
    frame.rail->setObjectName(QStringLiteral("sideNavHost"));
    frame.rail->setFixedWidth(SideNavWidget::kWidth);
    row->addWidget(frame.rail);

    frame.content = new RailContentArea(options, page);
    // Stretch 1 gives the content area all the width left after the fixed-width rail.
    row->addWidget(frame.content, 1);
    auto *column = new QVBoxLayout(frame.content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new WindowsButtonsBar(options.accentColor, options.buttonsBackground, frame.content));
    frame.layout = new QVBoxLayout;
    frame.layout->setContentsMargins(0, 0, 0, 0);
    frame.layout->setSpacing(0);
    // The returned layout is parented through this call and takes all the height below the title
    // bar.
    column->addLayout(frame.layout, 1);
    return frame;
}
