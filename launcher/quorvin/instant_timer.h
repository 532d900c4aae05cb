#pragma once
// The screens' polling timer: periodic, optionally with one extra call right
// away. Once cancelled (or destroyed) it never calls its callback again, the
// pending immediate call included, so no callback reaches a disposed model.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class InstantTimer
{
public:
    using Callback = std::function<void(InstantTimer &)>;

    // Calls callback(timer) every `interval`; with startImmediately also once
    // on the next turn of the event loop.
    static std::unique_ptr<InstantTimer> periodic(std::chrono::milliseconds interval, Callback callback,
                                                  bool startImmediately = false);

    ~InstantTimer();
    InstantTimer(const InstantTimer &) = delete;
    InstantTimer &operator=(const InstantTimer &) = delete;

    void cancel();
    bool isActive() const;

private:
    InstantTimer() = default;
    void fire();

    std::unique_ptr<QTimer> m_timer;
    Callback m_callback;
    bool m_cancelled = false;
};

// False when there is no timer.
inline bool isActive(const std::unique_ptr<InstantTimer> &timer)
{
    return timer && timer->isActive();
}
inline bool isActive(const InstantTimer *timer)
{
    return timer && timer->isActive();
}
