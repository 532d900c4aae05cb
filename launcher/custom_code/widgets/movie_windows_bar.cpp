/*
 * A strip exactly as tall as WindowsButtonsBar, filled edge to edge by one stretched
 * WindowDragArea, so its whole width drags the window.
 */
#include "launcher/custom_code/widgets/movie_windows_bar.h"

#include "launcher/custom_code/widgets/window_drag_area.h"
#include "launcher/custom_code/widgets/windows_buttons_bar.h"

#include <QHBoxLayout>

MovieWindowsBar::MovieWindowsBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(WindowsButtonsBar::kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new WindowDragArea(this), 1);
}
