#pragma once
// A press handler of a button: either done when it returns, or handed a
// `done` to call once its asynchronous work ends. A handler that throws is
// caught, logged and counted as done, so no failure ends the process and no
// button stays busy.
#include <QString>
#include <functional>
#include <type_traits>

class QVAsyncCallback
{
public:
    using Done = std::function<void()>;

    QVAsyncCallback() = default;
    QVAsyncCallback(std::nullptr_t) {}
    QVAsyncCallback(std::function<void()> handler);
    QVAsyncCallback(std::function<void(Done)> handler);
    // Lambdas of either form.
    template<class F, std::enable_if_t<std::is_invocable_v<F &>, int> = 0>
    QVAsyncCallback(F handler) : m_sync(std::move(handler))
    {
    }
    template<class F, std::enable_if_t<!std::is_invocable_v<F &> && std::is_invocable_v<F &, Done>, int> = 0>
    QVAsyncCallback(F handler) : m_async(std::move(handler))
    {
    }

    explicit operator bool() const { return bool(m_sync) || bool(m_async); }

    // Runs the handler; `finished` runs exactly once, when the handler ends,
    // throws, or calls its done (later calls of done are ignored).
    void run(Done finished = {}) const;

    // What a caught failure is logged with.
    static QString describeFailure(std::exception_ptr failure);
    // Where a caught failure is written: start-up hands in the day log; by
    // default the console. An empty function restores the default.
    static void setFailureLog(std::function<void(const QString &)> log);

private:
    std::function<void()> m_sync;
    std::function<void(Done)> m_async;
};
