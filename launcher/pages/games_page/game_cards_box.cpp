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
        // Piece by piece: a card under the Start frame (a wide window puts
        // one there) drew its whole shadow under the clip of the frame's
        // bands, which Qt's raster engine hands to its thread pool, on every
        // frame of the rainbow.
        for (const QRect &r : event->region() & where) {
            painter.setClipRect(r);
            painter.drawPixmap(where.topLeft(), shadow);
        }
    }
}
