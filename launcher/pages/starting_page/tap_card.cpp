/*
 * TapCard makes a widget act as a tappable card: a pointing-hand cursor, focus by Tab only, a
 * HoverTracker whose hoverChanged is passed on as hovered, and tapped emitted on a left-button
 * release inside the card or on Space, Return or Enter. The focus ring is painted after
 * QWidget::event has run the subclass's own paintEvent.
 */
#include "launcher/pages/starting_page/tap_card.h"

#include "launcher/quorvin/hover_tracker.h"
#include "launcher/quorvin/keyboard_focus_mark.h"
#include "launcher/quorvin/qv_button_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TapCard::TapCard(QWidget *parent) : QWidget(parent), m_focusMark(new KeyboardFocusMark(this))
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches every card a click reaches; a click leaves the focus where
    // it was, as on a touch screen.
    setFocusPolicy(Qt::TabFocus);
    connect(new HoverTracker(this), &HoverTracker::hoverChanged, this, &TapCard::hovered);
}

bool TapCard::showsFocusMark() const
{
    return m_focusMark->isShown();
}

bool TapCard::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Over whatever the card itself paints.
    if (event->type() == QEvent::Paint && showsFocusMark()) {
        QPainter painter(this);
        paintFocusMark(painter, QRectF(rect()), QVCornerRadii::all(m_focusMarkRadius));
    }
    return handled;
}

void TapCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the card, such as a press dragged off it, emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

void TapCard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Holding the key down emits one tap, not one per repeat, and the key is still accepted so
        // it does not reach the parent.
        if (!event->isAutoRepeat())
            emit tapped();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
