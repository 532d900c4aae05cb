#include "launcher/actions/get_versions.h"

#include "launcher/actions/data_action_support.h"
#include "launcher/app_state.h"
#include "launcher/backend/api_requests/api_calls.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/widgets/snack_bar.h"
#include "qv_theme/quorvin_theme.h"

#include <QPointer>

void getVersions(QWidget *context, std::function<void(bool ok)> done)
{
    QPointer<QWidget> screen(context);
    const bool hadScreen = context != nullptr;
    data_actions::runGetVersions(context, [screen, hadScreen, done = std::move(done)](bool ok) {
        if (done && (!hadScreen || screen))
            done(ok);
    });
}

void data_actions::runGetVersions(QPointer<QWidget> screen, std::function<void(bool ok)> finish)
{
    auto *state = QVAppState::instance();
    logMessage(QStringLiteral("\"Versions Get\""));

    bool isGameZoneOverloaded = true;
    for (const DeviceStruct &device : state->devices)
        if (device.gameZoneCode() == state->gameZoneCode())
            isGameZoneOverloaded = false;

    ServiceAPIFunctionsGroup::getVersionsCall.call(
        state->systemID, state->gameZoneCode(), isGameZoneOverloaded, data_actions::languageOf(screen),
        state->pinCode(), data_actions::actionContext(), [state, screen, finish](const ApiCallResponse &response) {
            const auto versions = response.succeeded() ? GetVersionsCall::versions(response.body()) : std::nullopt;
            if (versions) {
                state->versions = *versions;
                state->isDataLoading = false;
                state->update([] {});
                logMessage(QStringLiteral("\"Versions Page\""));
            } else {
                // A 2xx without releases is a failure too, never an empty list.
                const QString error = GetVersionsCall::error(response.body()).value_or(QString());
                showSnackBar(screen, error.isEmpty() ? QStringLiteral("Unknown error") : error, 4000,
                             QuorvinTheme::of(screen).secondary);
            }
            finish(versions.has_value());
        });
}
