#pragma once
// Holds the pictures of the game cards in the list's view and a screen above
// and below it, nearest first, and gives back those of cards well away from
// it: a list of thousands keeps within the budget of held pictures.
#include <QList>
#include <QObject>
#include <QPointer>

class GameCardWidget;
class QScrollArea;
class QTimer;

class NearViewPictures : public QObject
{
    Q_OBJECT
public:
    explicit NearViewPictures(QScrollArea *scroll);

    // Cards in the list's order, as they are built.
    void addCard(GameCardWidget *card);
    void clear();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeHolds();

    QScrollArea *m_scroll;
    QList<QPointer<GameCardWidget>> m_cards;
    // One look after the layout has placed what changed, however many
    // scroll steps and passes came before it.
    QTimer *m_look;
};
