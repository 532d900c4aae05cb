/*
 * Holds one process-wide wait: expectSystemId opens it, deferUntilSystemId queues calls while it
 * is open, and systemIdKnown closes it and runs the queue in arrival order.
 */
#include "launcher/actions/system_id_wait.h"

#include <QList>
#include <utility>

namespace {
struct Wait
{
    bool pending = false;
    QList<std::function<void()>> calls;
};

Wait &wait()
{
    static Wait w;
    return w;
}
} // namespace

namespace data_actions {

void expectSystemId()
{
    wait().pending = true;
}

void systemIdKnown()
{
    wait().pending = false;
    // Emptied before the calls run, so a second systemIdKnown runs none of them again.
    const QList<std::function<void()>> calls = std::exchange(wait().calls, {});
    for (const auto &call : calls)
        call();
}

bool deferUntilSystemId(std::function<void()> call)
{
    if (!wait().pending)
        return false;
    wait().calls.append(std::move(call));
    return true;
}

} // namespace data_actions
