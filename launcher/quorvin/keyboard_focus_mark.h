#pragma once
// Whether a control holds focus that came from the keyboard (Tab, Backtab, a
// shortcut), the only focus whose ring it draws; repaints it as that changes.
#include <QObject>

class QWidget;

class KeyboardFocusMark : public QObject
{
public:
    // Follows `control`, whose child it becomes.
    explicit KeyboardFocusMark(QWidget *control);

    bool isShown() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_control;
    bool m_fromKeyboard = false;
};
