#include "launcher/quorvin/hover_tracker.h"

#include <QCursor>
#include <QEvent>
#include <QWidget>

HoverTracker::HoverTracker(QWidget *card) : QObject(card), m_card(card)
{
    watchParents();
}

void HoverTracker::watchParents()
{
    // A card in a scrolled list or a laid-out row moves with its parents.
    QList<QPointer<QWidget>> chain;
    for (QWidget *widget = m_card; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
        chain.append(widget);
    if (chain == m_watched)
        return;
    for (const QPointer<QWidget> &widget : std::as_const(m_watched))
        if (widget)
            widget->removeEventFilter(this);
    m_watched = chain;
    for (const QPointer<QWidget> &widget : std::as_const(m_watched))
        widget->installEventFilter(this);
}

bool HoverTracker::eventFilter(QObject *watched, QEvent *event)
{
    const bool own = watched == m_card;
    switch (event->type()) {
    case QEvent::Enter:
        if (own)
            set(true);
        break;
    case QEvent::Leave:
        if (own)
            set(false);
        break;
    case QEvent::ParentChange:
        watchParents();
        recheck();
        break;
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        recheck();
        break;
    default:
        break;
    }
    return false;
}

bool HoverTracker::pointerInside() const
{
    if (!m_card->isVisible())
        return false;
    const QPoint pointer = QCursor::pos();
    if (!m_card->rect().contains(m_card->mapFromGlobal(pointer)))
        return false;
    // Not through a dialog or an overlay that lies over the card.
    const QWidget *window = m_card->window();
    const QWidget *top = window->childAt(window->mapFromGlobal(pointer));
    return top && (top == m_card || m_card->isAncestorOf(top));
}

void HoverTracker::recheck()
{
    // A hidden card is Qt's: it sends the leave, and none while the window
    // is being torn down, when the page behind the card is half gone.
    if (!m_card->isVisible())
        return;
    if (!pointerInside()) {
        set(false);
        return;
    }
    if (m_hovered || m_recheckPending)
        return;
    // Lit a turn later: when a layout moves one card away from the pointer and
    // another under it, the page hears the first leave before the second enter,
    // whatever order they moved in.
    m_recheckPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_recheckPending = false;
            if (pointerInside())
                set(true);
        },
        Qt::QueuedConnection);
}

void HoverTracker::set(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    emit hoverChanged(hovered);
}
