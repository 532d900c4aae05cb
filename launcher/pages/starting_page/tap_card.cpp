#include "launcher/pages/starting_page/tap_card.h"

#include <QMouseEvent>

TapCard::TapCard(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void TapCard::enterEvent(QEnterEvent *)
{
    emit hovered(true);
}

void TapCard::leaveEvent(QEvent *)
{
    emit hovered(false);
}

void TapCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}
