#pragma once
// Holds the pictures of the game cards in or near the list's view (the view
// and a screen above and below it) and gives back those of cards well away
// from it, so a list of thousands keeps within the budget of held pictures.
// Cards that come near load nearest first; one that goes away before its
// turn is never fetched.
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
