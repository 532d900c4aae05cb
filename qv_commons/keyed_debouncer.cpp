/*
 * Runs only the last action handed in for a key, once that key has had no new call for its delay.
 * Each key has one single-shot timer owned by this object, so the timers and actions go when the
 * owner goes.
 */
#include "qv_commons/keyed_debouncer.h"

#include <QTimer>

void KeyedDebouncer::run(const QString &key, int delayMs, std::function<void()> action)
{
    Pending &pending = m_pending[key];
    // A later call for the same key reuses this timer, restarting the delay and replacing the
    // action.
    if (!pending.timer) {
        pending.timer = new QTimer(this);
        pending.timer->setSingleShot(true);
        connect(pending.timer, &QTimer::timeout, this, [this, key] {
            auto it = m_pending.find(key);
            if (it == m_pending.end())
                return;
            // Taken out and erased before running, so the action may call run() for the same key
            // and get a fresh entry.
            std::function<void()> fire = std::move(it->action);
            it->timer->deleteLater();
            m_pending.erase(it);
            if (fire)
                fire();
        });
    }
    pending.action = std::move(action);
    pending.timer->start(delayMs);
}

void KeyedDebouncer::cancel(const QString &key)
{
    auto it = m_pending.find(key);
    if (it == m_pending.end())
        return;
    it->timer->stop();
    it->timer->deleteLater();
    m_pending.erase(it);
}

void KeyedDebouncer::cancelAll()
{
    for (const Pending &pending : std::as_const(m_pending)) {
        pending.timer->stop();
        pending.timer->deleteLater();
    }
    m_pending.clear();
}

bool KeyedDebouncer::isPending(const QString &key) const
{
    return m_pending.contains(key);
}
