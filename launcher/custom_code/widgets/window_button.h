#pragma once
// One button of our own title bar (minimise, maximise, restore, close): a
// flat box whose background and drawn icon change at rest, under the pointer
// and while pressed.
#include <QAbstractButton>
#include <QColor>

class KeyboardFocusMark;

struct WindowButtonColors
{
    QColor normal;
    QColor mouseOver;
    QColor mouseDown;
    QColor iconNormal;
    QColor iconMouseOver;
    QColor iconMouseDown;
};

class WindowButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Kind { Minimize, Maximize, Restore, Close };

    WindowButton(Kind kind, const WindowButtonColors &colors, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    QSize sizeHint() const override;

    // The colours for the current pointer state.
    QColor currentBackground() const;
    QColor currentIconColor() const;
    // Focused from the keyboard: the focus mark is drawn.
    bool showsFocusMark() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Kind m_kind;
    WindowButtonColors m_colors;
    bool m_hovered = false;
    KeyboardFocusMark *m_focusMark;
};
