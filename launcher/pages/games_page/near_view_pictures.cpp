#include "launcher/pages/games_page/near_view_pictures.h"

#include "launcher/pages/games_page/game_card_widget.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

NearViewPictures::NearViewPictures(QScrollArea *scroll) : QObject(scroll), m_scroll(scroll), m_look(new QTimer(this))
{
    m_look->setSingleShot(true);
    m_look->setInterval(0);
    connect(m_look, &QTimer::timeout, this, &NearViewPictures::placeHolds);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_look, qOverload<>(&QTimer::start));
    scroll->viewport()->installEventFilter(this);
    if (QWidget *list = scroll->widget())
        list->installEventFilter(this);
}

void NearViewPictures::addCard(GameCardWidget *card)
{
    m_cards.append(card);
    // The box the card flows in: a card placed in a row that was already
    // there changes no size.
    if (QWidget *box = card->parentWidget())
        box->installEventFilter(this);
    m_look->start();
}

void NearViewPictures::clear()
{
    m_cards.clear();
}

bool NearViewPictures::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
        m_look->start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void NearViewPictures::placeHolds()
{
    QWidget *list = m_scroll->widget();
    if (!list)
        return;
    // In the list's coordinates: the part shown, the part whose cards are
    // held, and the wider part beyond which they give their pictures back
    // (a card at the edge does not flip at every step).
    const int screen = m_scroll->viewport()->height();
    const QRect view(QPoint(0, -list->y()), m_scroll->viewport()->size());
    const QRect near = view.adjusted(0, -screen, 0, screen);
    const QRect kept = view.adjusted(0, -2 * screen, 0, 2 * screen);
    for (const QPointer<GameCardWidget> &card : std::as_const(m_cards)) {
        if (!card)
            continue;
        const bool shown = card->isVisibleTo(list);
        const QRect where(card->mapTo(list, QPoint(0, 0)), card->size());
        if (!shown || !where.intersects(kept)) {
            card->setPictureHeld(false);
            continue;
        }
        if (!where.intersects(near) && !card->isPictureHeld())
            continue;
        // Those waiting move up as the view comes nearer.
        const int distance = std::max({0, where.top() - view.bottom(), view.top() - where.bottom()});
        card->setPictureHeld(true, distance);
    }
}
