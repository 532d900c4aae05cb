#include "launcher/quorvin/hover_tracker.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHash>
#include <QSet>
#include <QWidget>
#include <map>
#include <utility>

// One filter on the application for all trackers: after a pointer event it
// reads the pointer once for every card, a turn later, when a wheel turn has
// scrolled and Qt has sent its own enters and leaves.
class PointerWatch : public QObject
{
public:
    static PointerWatch *instance()
    {
        if (!s_watch && qApp) {
            s_watch = new PointerWatch(qApp);
            qApp->installEventFilter(s_watch);
        }
        return s_watch;
    }
    static PointerWatch *existing() { return s_watch; }

    QList<HoverTracker *> trackers;

    // The cards' parents, each counted once per card in it: a parent shown,
    // moved or resized (a scroll, a list growing) means one pass over all
    // cards, not one pointer read per card (an X round trip each; with 2,000
    // cards a growing list took seconds).
    void watchParents(const QList<QWidget *> &parents)
    {
        for (QWidget *parent : parents)
            ++m_parents[parent];
    }
    void unwatchParents(const QList<QWidget *> &parents)
    {
        for (QWidget *parent : parents) {
            auto it = m_parents.find(parent);
            if (it != m_parents.end() && --it.value() <= 0)
                m_parents.erase(it);
        }
    }

    void schedule()
    {
        if (m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(this, [this] { follow(); }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::Wheel:
            schedule();
            break;
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            if (m_parents.contains(watched))
                schedule();
            break;
        case QEvent::ParentChange:
            if (m_parents.contains(watched)) {
                m_chainsChanged = true;
                schedule();
            }
            break;
        case QEvent::Enter:
        case QEvent::Leave:
            // A jump into or out of a window; the enters among widgets follow moves.
            if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
                schedule();
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;

    void follow()
    {
        m_pending = false;
        if (std::exchange(m_chainsChanged, false))
            for (HoverTracker *tracker : std::as_const(trackers))
                tracker->watchParents();
        // Every leave before any enter, as when a layout moves the cards. A
        // page that hears one may rebuild its cards: each is looked up anew.
        // The widget under the pointer is found once a window, not once a
        // card, and only the trackers that change are followed by pointer:
        // with thousands of cards, one look instead of a mapping each.
        const QPoint pointer = QCursor::pos();
        QList<QPointer<HoverTracker>> left;
        QList<QPointer<HoverTracker>> entered;
        PointersPath under(pointer);
        for (HoverTracker *tracker : std::as_const(trackers)) {
            if (!tracker->m_card->isVisible())
                continue;
            const bool inside = under.contains(tracker);
            if (!inside && tracker->m_hovered)
                left.append(tracker);
            else if (inside && !tracker->m_hovered)
                entered.append(tracker);
        }
        for (const QPointer<HoverTracker> &tracker : std::as_const(left))
            if (tracker)
                tracker->set(false);
        // The leaves may have changed the widgets: looked at again.
        PointersPath underNow(pointer);
        for (const QPointer<HoverTracker> &tracker : std::as_const(entered))
            if (tracker && tracker->m_card->isVisible() && underNow.contains(tracker))
                tracker->set(true);
    }

    // The widget under the pointer in each window asked about, and its parents.
    class PointersPath
    {
    public:
        explicit PointersPath(QPoint pointer) : m_pointer(pointer) {}
        // Whether the tracker's card is that widget or one of its parents.
        bool contains(const HoverTracker *tracker)
        {
            // The top of the parents it watches is its window.
            const QWidget *window = tracker->m_watched.isEmpty() ? tracker->m_card : tracker->m_watched.last();
            if (window != m_lastWindow) {
                auto it = m_paths.find(window);
                if (it == m_paths.end()) {
                    QSet<const QWidget *> path;
                    const QWidget *top = window->childAt(window->mapFromGlobal(m_pointer));
                    for (const QWidget *w = top; w && w != window; w = w->parentWidget())
                        path.insert(w);
                    it = m_paths.emplace(window, std::move(path)).first;
                }
                m_lastWindow = window;
                m_lastPath = &it->second;
            }
            return m_lastPath->contains(tracker->m_card);
        }

    private:
        QPoint m_pointer;
        // Its values stay where they are as others are added.
        std::map<const QWidget *, QSet<const QWidget *>> m_paths;
        const QWidget *m_lastWindow = nullptr;
        const QSet<const QWidget *> *m_lastPath = nullptr;
    };

    static inline QPointer<PointerWatch> s_watch;
    QHash<const QObject *, int> m_parents;
    bool m_pending = false;
    bool m_chainsChanged = false;
};

HoverTracker::HoverTracker(QWidget *card) : QObject(card), m_card(card)
{
    card->installEventFilter(this);
    if (PointerWatch *watch = PointerWatch::instance())
        watch->trackers.append(this);
    watchParents();
}

HoverTracker::~HoverTracker()
{
    if (PointerWatch *watch = PointerWatch::existing()) {
        watch->trackers.removeOne(this);
        watch->unwatchParents(m_watched);
    }
}

void HoverTracker::watchParents()
{
    // A card in a scrolled list or a laid-out row moves with its parents.
    QList<QWidget *> chain;
    for (QWidget *widget = m_card; !widget->isWindow() && widget->parentWidget();) {
        widget = widget->parentWidget();
        chain.append(widget);
    }
    if (chain == m_watched)
        return;
    if (PointerWatch *watch = PointerWatch::existing()) {
        watch->unwatchParents(m_watched);
        watch->watchParents(chain);
    }
    m_watched = chain;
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
        if (own)
            watchParents();
        recheck();
        break;
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        // One pass for all cards a turn later: a list of cards built or laid
        // out at once reads the pointer once.
        if (PointerWatch *watch = PointerWatch::existing())
            watch->schedule();
        break;
    default:
        break;
    }
    return false;
}

bool HoverTracker::pointerInside(QPoint pointer) const
{
    if (!m_card->isVisible())
        return false;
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
    if (!pointerInside(QCursor::pos())) {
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
            if (pointerInside(QCursor::pos()))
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
