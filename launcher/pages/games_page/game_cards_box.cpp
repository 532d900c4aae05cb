#include "launcher/pages/games_page/game_cards_box.h"

#include "launcher/pages/games_page/game_card_widget.h"

#include <QPaintEvent>
#include <QPainter>

void GameCardsBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QPixmap shadow = GameCardWidget::shadowPixmap(devicePixelRatioF());
    for (QObject *child : children()) {
        auto *card = qobject_cast<GameCardWidget *>(child);
        if (!card || !card->hasShadow() || card->isHidden())
            continue;
        const QRect where = card->shadowGeometry();
        if (event->region().intersects(where))
            painter.drawPixmap(where.topLeft(), shadow);
    }
}
