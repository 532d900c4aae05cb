#pragma once
// The clock every interval of the headset server is measured on: steady, so
// that a step of the wall clock (NTP at boot, after a sleep, by hand) moves
// no ping, let-go, deadline or rank. Tests move it on by hand.
#include <QtGlobal>

#include <chrono>

class HeadsetClock
{
public:
    qint64 nowMs() const
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + m_advancedMs;
    }
    void advance(qint64 milliseconds) { m_advancedMs += milliseconds; }

private:
    qint64 m_advancedMs = 0;
};
