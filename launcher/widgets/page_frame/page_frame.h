#pragma once
// The frame every main page starts from: the theme's page background and the
// window's title bar at the top. Returns the layout below the title bar.
#include "qv_theme/quorvin_theme.h"

#include <QColor>
#include <QWidget>
#include <memory>
#include <optional>

class QVBoxLayout;
class SideNavModel;

// `buttonsBackground` is the strip behind the window buttons (none: the page shows).
QVBoxLayout *setUpPageFrame(QWidget *page, std::optional<QColor> buttonsBackground = std::nullopt);

// A main page with the rail: the rail at the left on the page model's
// `sideNavModel` (a change inside it runs `onRailUpdate`, the page's redraw),
// and right of it the content area with the title bar across its top. The
// rail's soft shadow is painted on the content area's left edge, where the
// rail itself cannot paint. The returned layout is the content area's, below
// the title bar, with no margins; nothing is added to it yet.
struct PageFrameWithRail
{
    QWidget *rail = nullptr;      // the host of the SideNavWidget
    QWidget *content = nullptr;   // the content area right of the rail
    QVBoxLayout *layout = nullptr;
};

struct PageFrameOptions
{
    QColor contentBackground = QuorvinTheme::of().eerieBlack;
    QColor accentColor = QuorvinTheme::of().primary;
    std::optional<QColor> buttonsBackground = QuorvinTheme::of().eerieBlack;
    int contentCornerRadius = 0;  // the support page's content panel is rounded
};

PageFrameWithRail setUpPageFrame(QWidget *page, const std::shared_ptr<SideNavModel> &sideNavModel,
                                 int selectedIndex, std::function<void()> onRailUpdate = {},
                                 const PageFrameOptions &options = {});
