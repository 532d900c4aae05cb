/*
 * Moves a frameless window from a strip of the title bar. A left press first asks the platform to
 * run the move. Only when that is refused does it record the press offset from the window frame,
 * so that later mouse moves reposition the window by hand. A double-click toggles between
 * maximised and normal.
 */
#include "launcher/custom_code/widgets/window_drag_area.h"

#include <QMouseEvent>
#include <QWindow>

WindowDragArea::WindowDragArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("windowDragArea"));
}

void WindowDragArea::toggleMaximized(QWidget *widget)
{
    QWidget *top = widget->window();
    if (top->isMaximized())
        top->showNormal();
    else
        top->showMaximized();
}

void WindowDragArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    QWidget *top = window();
    // The window manager moves the window itself where it can (also snapping
    // and dragging out of the maximised state); elsewhere we move it by hand.
    if (QWindow *handle = top->windowHandle(); handle && handle->startSystemMove()) {
        event->accept();
        return;
    }
    m_dragging = true;
    // Keeps the same point of the window under the pointer. Example: a press at (500,300) on a
    // frame at (400,280) stores (100,20).
    m_pressOffset = event->globalPosition().toPoint() - top->frameGeometry().topLeft();
    event->accept();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent *event)
{
    // A maximised window is never moved by hand.
    if (m_dragging && (event->buttons() & Qt::LeftButton) && !window()->isMaximized())
        window()->move(event->globalPosition().toPoint() - m_pressOffset);
    QWidget::mouseMoveEvent(event);
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The second press has already started a drag; clearing it keeps the toggled window from
        // following the still-held mouse.
        m_dragging = false;
        toggleMaximized(this);
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}
