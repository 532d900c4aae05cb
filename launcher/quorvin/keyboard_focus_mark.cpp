/*
 * Filters only the control's own focus events: a FocusIn whose reason isKeyboardFocus accepts sets
 * the flag, and isShown also needs the control to hold focus right now.
 */
#include "launcher/quorvin/keyboard_focus_mark.h"

#include "launcher/quorvin/qv_button_widget.h"

#include <QFocusEvent>
#include <QWidget>

KeyboardFocusMark::KeyboardFocusMark(QWidget *control) : QObject(control), m_control(control)
{
    control->installEventFilter(this);
}

bool KeyboardFocusMark::isShown() const
{
    return m_fromKeyboard && m_control->hasFocus();
}

bool KeyboardFocusMark::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_control && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Every FocusOut clears the flag, so a later mouse focus never shows a ring left over from
        // Tab.
        m_fromKeyboard = event->type() == QEvent::FocusIn && isKeyboardFocus(static_cast<QFocusEvent *>(event)->reason());
        m_control->update();
    }
    return false;
}
