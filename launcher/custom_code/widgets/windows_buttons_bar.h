/*
 * Declares the frameless window's title bar. An accent colour, which defaults to the theme's
 * primary colour, and an optional background colour are set at construction. The class keeps
 * separate colour sets for the buttons and for close. Getters hand callers the drag area and each
 * button directly. The window being followed sits in a QPointer, which reads null once that window
 * is destroyed. eventFilter and showEvent are the overridden hooks, and private steps build the
 * buttons and refresh the middle one.
 */
#pragma once
// The title bar at the top of every page of the frameless window: a drag
// area, then minimise, maximise-or-restore and close. The middle button
// follows the window's real state, however it changed.
#include "launcher/custom_code/widgets/window_button.h"
#include "qv_theme/quorvin_theme.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class WindowDragArea;

class WindowsButtonsBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 32;

    explicit WindowsButtonsBar(QColor accentColor = QuorvinTheme::of().primary,
                               std::optional<QColor> backgroundColor = std::nullopt, QWidget *parent = nullptr);

    QColor accentColor() const { return m_accentColor; }
    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    const WindowButtonColors &buttonColors() const { return m_buttonColors; }
    const WindowButtonColors &closeButtonColors() const { return m_closeButtonColors; }

    WindowButton *minimizeButton() const { return m_minimize; }
    WindowButton *maximizeOrRestoreButton() const { return m_maximizeOrRestore; }
    WindowButton *closeButton() const { return m_close; }
    WindowDragArea *dragArea() const { return m_dragArea; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void initState();
    void buttons();
    void maximizeOrRestore();
    void followWindow();
    void refreshMiddleButton();

    QColor m_accentColor;
    std::optional<QColor> m_backgroundColor;
    WindowButtonColors m_buttonColors;
    WindowButtonColors m_closeButtonColors;
    WindowDragArea *m_dragArea = nullptr;
    QWidget *m_buttonsBox = nullptr;
    WindowButton *m_minimize = nullptr;
    WindowButton *m_maximizeOrRestore = nullptr;
    WindowButton *m_close = nullptr;
    QPointer<QWidget> m_watchedWindow;
};
