/*
 * An application-wide event filter, a child of the scope widget, clears the focus in the scope's
 * window when a mouse press lands on the scope or inside it. This happens only when no widget
 * between the pressed one and the scope takes click focus; scroll areas and their viewports do not
 * count.
 */
#include "qv_commons/focus_drop.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPointer>

namespace {

class FocusDropper : public QObject
{
public:
    explicit FocusDropper(QWidget *scope) : QObject(scope), m_scope(scope) { qApp->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
            return false;
        auto *target = static_cast<QWidget *>(watched);
        // Presses outside the scope, or after it is gone, pass untouched.
        if (!m_scope || (target != m_scope && !m_scope->isAncestorOf(target)))
            return false;
        if (tapTakenByControl(target, m_scope))
            return false;
        if (QWidget *focused = QApplication::focusWidget();
            focused && focused->window() == m_scope->window())
            focused->clearFocus();
        // Always false: the press still reaches its widget, and only the focus changes.
        return false;
    }

private:
    QPointer<QWidget> m_scope;
};

bool isScrollViewport(const QWidget *w)
{
    const auto *area = w->parentWidget() ? qobject_cast<const QAbstractScrollArea *>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w;
}

} // namespace

bool tapTakenByControl(const QWidget *widget, const QWidget *scope)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // A scroll area takes focus for its keys, not for a tap on its free space.
        const bool scrollPart = qobject_cast<const QAbstractScrollArea *>(w) || isScrollViewport(w);
        if (!scrollPart && (w->focusPolicy() & Qt::ClickFocus))
            return true;
        if (w == scope)
            break;
    }
    return false;
}

void dropFocusOnFreeTap(QWidget *scope)
{
    if (scope)
        new FocusDropper(scope);
}
