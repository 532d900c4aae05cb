#pragma once
// Whether the pointer is over a card, for its hover look. Qt reports enter and
// leave only as the pointer moves, and a leave only to a widget it sent an
// enter: a card shown, moved or resized under a still pointer, a pointer that
// jumps (a touch screen, a remote desktop) or a wheel scroll would leave a
// stale look. The tracker reads the pointer's position again whenever the card
// or one of its parents is shown, moved or resized, and after every pointer
// move, wheel turn or window enter/leave anywhere in the program.
#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

class HoverTracker : public QObject
{
    Q_OBJECT
public:
    // Follows `card`, whose child it becomes.
    explicit HoverTracker(QWidget *card);
    ~HoverTracker() override;

    bool isHovered() const { return m_hovered; }

signals:
    void hoverChanged(bool hovered);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class PointerWatch;

    void watchParents();
    void recheck();
    bool pointerInside(QPoint pointer) const;
    void set(bool hovered);

    QWidget *m_card;
    // Its parents up to the window, watched by the one application filter.
    QList<QWidget *> m_watched;
    bool m_hovered = false;
    bool m_recheckPending = false;
};
