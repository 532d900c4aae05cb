#pragma once
// A card of the starting page that reports whether the pointer is over it
// and a tap (a left-button release inside it, or Space or Enter when Tab has
// brought the focus to it; it then shows the buttons' keyboard-focus ring).
#include <QWidget>

class KeyboardFocusMark;

class TapCard : public QWidget
{
    Q_OBJECT
public:
    explicit TapCard(QWidget *parent = nullptr);

    // Focused from the keyboard: the focus ring is drawn.
    bool showsFocusMark() const;

signals:
    void hovered(bool inside);
    void tapped();

protected:
    // The corner radius of the card's outline, which the focus ring follows.
    void setFocusMarkRadius(double radius) { m_focusMarkRadius = radius; }

    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    double m_focusMarkRadius = 12;
    KeyboardFocusMark *m_focusMark;
};
