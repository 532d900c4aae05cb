#include "qv_commons/timed_passes.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {
std::optional<std::chrono::milliseconds> &testBudget()
{
    static std::optional<std::chrono::milliseconds> budget;
    return budget;
}
} // namespace

void TimedPasses::start(qsizetype count, std::function<void(qsizetype index)> step)
{
    stop();
    m_step = std::move(step);
    m_count = count;
    m_next = 0;
    m_longestPassMs = 0;
    scheduleNextPass(m_run);
}

void TimedPasses::stop()
{
    ++m_run;
    m_count = 0;
    m_next = 0;
}

void TimedPasses::runPass(quint64 run)
{
    if (run != m_run || !isRunning())
        return;
    const std::chrono::milliseconds budget = testBudget().value_or(kBudget);
    // A step may start or stop a run of its own: the copy keeps this one's
    // step alive, and the run number says whether it still goes on.
    const std::function<void(qsizetype)> step = m_step;
    QElapsedTimer clock;
    clock.start();
    do {
        step(m_next++);
        if (run != m_run)
            return;
    } while (m_next < m_count && clock.elapsed() < budget.count());
    m_longestPassMs = std::max(m_longestPassMs, clock.elapsed());
    emit passEnded(m_next);
    if (run != m_run)
        return;
    if (m_next < m_count)
        scheduleNextPass(run);
    else
        emit finished();
}

void TimedPasses::scheduleNextPass(quint64 run)
{
    // A zero singleShot is a posted event, and posted events run before any
    // timer: passes chained that way held the UI's own timers back for the
    // whole build. A real timer lets those due run between two passes, and
    // between the first pass and the work that started the run.
    QTimer::singleShot(1, Qt::PreciseTimer, this, [this, run] { runPass(run); });
}

void TimedPasses::setBudgetForTesting(std::optional<std::chrono::milliseconds> budget)
{
    testBudget() = budget;
}
