#include "launcher/quorvin/instant_timer.h"

std::unique_ptr<InstantTimer> InstantTimer::periodic(std::chrono::milliseconds interval, Callback callback,
                                                     bool startImmediately)
{
    std::unique_ptr<InstantTimer> timer(new InstantTimer);
    timer->m_callback = std::move(callback);
    timer->m_timer = std::make_unique<QTimer>();
    timer->m_timer->setInterval(interval);
    InstantTimer *self = timer.get();
    QObject::connect(timer->m_timer.get(), &QTimer::timeout, [self] { self->fire(); });
    timer->m_timer->start();
    if (startImmediately) {
        // Bound to the QTimer: destroying the InstantTimer drops the call, and
        // fire() drops it after cancel().
        QTimer::singleShot(0, timer->m_timer.get(), [self] { self->fire(); });
    }
    return timer;
}

InstantTimer::~InstantTimer() = default;

void InstantTimer::cancel()
{
    m_cancelled = true;
    if (m_timer)
        m_timer->stop();
}

bool InstantTimer::isActive() const
{
    return !m_cancelled && m_timer && m_timer->isActive();
}

void InstantTimer::fire()
{
    if (m_cancelled || !m_callback)
        return;
    // A copy: the callback may cancel or even destroy this timer.
    const Callback callback = m_callback;
    callback(*this);
}
