#pragma once
// The frame every main page starts from: the theme's page background and the
// window's title bar at the top. Returns the layout below the title bar.
#include <QColor>
#include <optional>

class QVBoxLayout;
class QWidget;

// `buttonsBackground` is the strip behind the window buttons (none: the page shows).
QVBoxLayout *setUpPageFrame(QWidget *page, std::optional<QColor> buttonsBackground = std::nullopt);
