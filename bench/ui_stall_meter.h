#pragma once
// The UI thread's longest stall, for the benches that run screens or jobs on
// it: a 5 ms timer on this thread, whose longest gap between two ticks is the
// longest the UI would have stood still. The idle floor is the same timer with
// nothing beside it over the same time: what the machine alone puts on the
// figure (on a loaded machine a figure without it says nothing).
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace bench {

class UiStallMeter
{
public:
    UiStallMeter()
    {
        m_ticks.setTimerType(Qt::PreciseTimer);
        m_ticks.setInterval(5);
        QObject::connect(&m_ticks, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTick.nsecsElapsed() / 1e6);
            m_sinceTick.restart();
        });
        m_sinceTick.start();
        m_ticks.start();
    }
    UiStallMeter(const UiStallMeter &) = delete;
    UiStallMeter &operator=(const UiStallMeter &) = delete;

    // In milliseconds, the gap still open counted.
    double longestMs() const { return std::max(m_longest, m_sinceTick.nsecsElapsed() / 1e6); }

private:
    QTimer m_ticks;
    QElapsedTimer m_sinceTick;
    double m_longest = 0;
};

// The meter's longest gap with the event loop idle for `seconds`.
inline double idleStallFloorMs(double seconds)
{
    UiStallMeter meter;
    QEventLoop loop;
    QTimer::singleShot(std::max(1, int(seconds * 1000)), &loop, &QEventLoop::quit);
    loop.exec();
    return meter.longestMs();
}

} // namespace bench
