#pragma once
// The part of our own title bar that moves the frameless window: press and
// drag moves it, a double-click maximises or restores it.
#include <QWidget>

class WindowDragArea : public QWidget
{
    Q_OBJECT
public:
    explicit WindowDragArea(QWidget *parent = nullptr);

    // Maximised <-> normal, for the window that holds `widget`.
    static void toggleMaximized(QWidget *widget);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPoint m_pressOffset;
    bool m_dragging = false;
};
