#pragma once
// Runs a long row of small steps on the UI thread (the cards of a long list)
// in passes of a few milliseconds each, every pass queued behind what came in
// meanwhile (input, layout, paint), so the screen never stands still for the
// whole row. Owned by a context object: nothing runs after the owner is gone.
#include <QObject>
#include <chrono>
#include <functional>
#include <optional>

class TimedPasses : public QObject
{
    Q_OBJECT
public:
    // The work of one pass: with the layout and paint that follow it, a pass
    // stays well under 50 ms on a calm machine. At least one step a pass.
    static constexpr std::chrono::milliseconds kBudget{8};

    explicit TimedPasses(QObject *owner) : QObject(owner) {}

    // Stops the run in progress and runs step(0) .. step(count - 1) in order,
    // the first pass on the next turn of the event loop.
    void start(qsizetype count, std::function<void(qsizetype index)> step);
    void stop();
    bool isRunning() const { return m_next < m_count; }
    // The longest pass of the run started last, for the benches.
    qint64 longestPassMs() const { return m_longestPassMs; }

    // Test seam: the budget of every pass (0: one step a pass); none restores it.
    static void setBudgetForTesting(std::optional<std::chrono::milliseconds> budget);

signals:
    // After each pass, with the steps done so far.
    void passEnded(qsizetype done);
    void finished();

private:
    void runPass(quint64 run);
    void scheduleNextPass(quint64 run);

    std::function<void(qsizetype)> m_step;
    qsizetype m_count = 0;
    qsizetype m_next = 0;
    quint64 m_run = 0;
    qint64 m_longestPassMs = 0;
};
