/*
 * Paints a flat title-bar button by hand. The background and icon colours come from the pressed
 * state first, then from a hover flag set by enter and leave events. One of four 10 px glyphs is
 * stroked with a 1 px cosmetic pen, and the keyboard focus mark is drawn on top when its object
 * reports it shown.
 */
#include "launcher/custom_code/widgets/window_button.h"

#include "launcher/quorvin/keyboard_focus_mark.h"
#include "launcher/quorvin/qv_button_widget.h"

#include <QPainter>

WindowButton::WindowButton(Kind kind, const WindowButtonColors &colors, QWidget *parent)
    : QAbstractButton(parent), m_kind(kind), m_colors(colors), m_focusMark(new KeyboardFocusMark(this))
{
    // Tab reaches it (Space presses it); a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // Fixed at the 46 x 32 hint, so layouts never stretch or squeeze it.
    setFixedSize(sizeHint());
}

void WindowButton::setKind(Kind kind)
{
    // The same kind again needs no repaint.
    if (m_kind == kind)
        return;
    m_kind = kind;
    update();
}

QSize WindowButton::sizeHint() const
{
    return QSize(46, 32);
}

QColor WindowButton::currentBackground() const
{
    // Pressed takes precedence over hovered.
    if (isDown())
        return m_colors.mouseDown;
    return m_hovered ? m_colors.mouseOver : m_colors.normal;
}

QColor WindowButton::currentIconColor() const
{
    if (isDown())
        return m_colors.iconMouseDown;
    return m_hovered ? m_colors.iconMouseOver : m_colors.iconNormal;
}

void WindowButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WindowButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool WindowButton::showsFocusMark() const
{
    return m_focusMark->isShown();
}

void WindowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), currentBackground());
    QPen pen(currentIconColor(), 1.0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    // Crisp 1 px strokes, like the desktop's own caption glyphs.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A 10 px glyph in the middle, like the desktop's own caption buttons.
    const QRectF box(width() / 2.0 - 5, height() / 2.0 - 5, 10, 10);
    switch (m_kind) {
    case Kind::Minimize:
        // The +0.5 puts the line in the middle of a pixel row, so with antialiasing off it fills
        // exactly one row.
        painter.drawLine(QPointF(box.left(), box.center().y() + 0.5), QPointF(box.right(), box.center().y() + 0.5));
        break;
    case Kind::Maximize:
        painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    case Kind::Restore: {
        // The front box sits 2 px lower and 2 px narrower on the right. The back box shows only
        // its top and right edges, which stop 2 px inside the front box. Example: for box
        // (0,0)-(10,10), front runs (0.5,2.5)-(7.5,9.5), and the back top runs from x = 2.5 to
        // 9.5.
        const QRectF front = box.adjusted(0.5, 2.5, -2.5, -0.5);
        painter.drawRect(front);
        painter.drawLine(QPointF(front.left() + 2, box.top() + 0.5), QPointF(box.right() - 0.5, box.top() + 0.5));
        painter.drawLine(QPointF(box.right() - 0.5, box.top() + 0.5), QPointF(box.right() - 0.5, front.bottom() - 2));
        break;
    }
    case Kind::Close:
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
        break;
    }
    if (showsFocusMark())
        paintFocusMark(painter, QRectF(rect()), QVCornerRadii::all(0));
}
