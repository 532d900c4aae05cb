#include "launcher/pages/starting_page/tap_card.h"

#include "launcher/quorvin/hover_tracker.h"

#include <QMouseEvent>

TapCard::TapCard(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    connect(new HoverTracker(this), &HoverTracker::hoverChanged, this, &TapCard::hovered);
}

void TapCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}
