#pragma once
// Whether the pointer is over a card, for its hover look. Qt reports enter and
// leave only as the pointer moves, so a card shown, moved or resized under a
// still pointer (or away from it) would keep a stale look: the tracker reads
// the pointer's position again whenever the card or one of its parents is
// shown, moved or resized.
#include <QObject>
#include <QPointer>

class QWidget;

class HoverTracker : public QObject
{
    Q_OBJECT
public:
    // Follows `card`, whose child it becomes.
    explicit HoverTracker(QWidget *card);

    bool isHovered() const { return m_hovered; }

signals:
    void hoverChanged(bool hovered);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchParents();
    void recheck();
    bool pointerInside() const;
    void set(bool hovered);

    QWidget *m_card;
    QList<QPointer<QWidget>> m_watched;
    bool m_hovered = false;
    bool m_recheckPending = false;
};
