/*
 * Answers two questions about the host without blocking; for each, a platform helper's result is
 * turned into a plain value for the caller's callback. Replies go to the given context, or to the
 * application object when the context is null.
 */
#include "launcher/custom_code/actions/host_checks.h"

#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/platform/network_adapters.h"
#include "launcher/custom_code/platform/process_list.h"

#include <QCoreApplication>
#include <QDebug>

namespace {
QObject *receiver(QObject *context)
{
    return context ? context : QCoreApplication::instance();
}
} // namespace

void checkGameServerRun(QObject *context, std::function<void(GameServerCheckResult)> done)
{
    // The search result maps field for field: found becomes isRunning, and the search's error is
    // passed on unchanged.
    process_list::findProcessByImageName(
        kGameServerImageName, receiver(context),
        [done = std::move(done)](const process_list::SearchResult &result) {
            done({result.found, result.error});
        });
}

void getNetworkAdaptersCount(QObject *context, std::function<void(int count)> done)
{
    qInfo().noquote() << QStringLiteral("getNetworkAdaptersCount");
    network_adapters::countAdaptersUp(
        receiver(context), [done = std::move(done)](const network_adapters::CountResult &result) {
            using Status = network_adapters::CountResult::Status;
            // Only Ok returns early with the count. Both failure statuses are logged and then fall
            // through to done(0), so done is called once per result.
            switch (result.status) {
            case Status::Ok:
                qInfo().noquote() << QStringLiteral("Adapters count: %1").arg(result.count);
                done(result.count);
                return;
            case Status::CommandFailed:
                logMessage(QStringLiteral("Ошибка выполнения команды: ") + result.errorText);
                break;
            case Status::Failed:
                logMessage(QStringLiteral("Ошибка получения сетевых адаптеров: ") + result.errorText);
                break;
            }
            done(0);
        });
}
