/*
 * Runs a press handler of either form and turns any return, done call or throw into one call of
 * finished. A throw is logged through the function setFailureLog stored, or to the console when
 * none is set.
 */
#include "launcher/quorvin/qv_async_callback.h"

#include <QDebug>
#include <exception>
#include <memory>

namespace {
std::function<void(const QString &)> &failureLog()
{
    static std::function<void(const QString &)> log;
    return log;
}
} // namespace

void QVAsyncCallback::setFailureLog(std::function<void(const QString &)> log)
{
    failureLog() = std::move(log);
}

QVAsyncCallback::QVAsyncCallback(std::function<void()> handler) : m_sync(std::move(handler)) {}

QVAsyncCallback::QVAsyncCallback(std::function<void(Done)> handler) : m_async(std::move(handler)) {}

QString QVAsyncCallback::describeFailure(std::exception_ptr failure)
{
    // A null failure rethrows nothing and gives an empty text.
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
    return {};
}

void QVAsyncCallback::run(Done finished) const
{
    // The flag is shared, so every copy of once the async handler keeps sees the first call; if a
    // handler calls done and then throws, the catch's call is ignored.
    auto called = std::make_shared<bool>(false);
    const Done once = [called, finished] {
        if (*called)
            return;
        *called = true;
        if (finished)
            finished();
    };
    try {
        if (m_sync) {
            m_sync();
            once();
        } else if (m_async) {
            m_async(once);
        } else {
            once();
        }
    } catch (...) {
        // No exception may cross the event loop: log it here and free the button.
        const QString text = QStringLiteral("Button action failed: ")
                             + describeFailure(std::current_exception());
        if (const auto &log = failureLog())
            log(text);
        else
            qWarning().noquote() << text;
        once();
    }
}
