#pragma once
// A picture kept of a widget goes stale when anything under it changes: the
// keeper's event filter goes on the widget and every widget below it.
// A child added later is the keeper's to watch (ChildAdded).
#include <QObject>

namespace qv {

inline void watchWidgetTree(QObject *object, QObject *filter)
{
    if (!object->isWidgetType())
        return;
    object->installEventFilter(filter);
    for (QObject *child : object->children())
        watchWidgetTree(child, filter);
}

} // namespace qv
