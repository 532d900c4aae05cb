/*
 * Fetches the PC's zone records for its system ID, stores them in QVAppState::devices, reports the
 * launcher's version when needed, and then checks a PIN-chosen game server. runGetDevice first
 * waits for the system ID and reruns itself once it is known. Its reply is bound to actionContext,
 * so the state work finishes even after the screen closes. getDevice wraps done with guarded,
 * while reloadData calls runGetDevice directly.
 */
#include "launcher/actions/get_device.h"

#include "launcher/actions/data_action_support.h"
#include "launcher/actions/system_id_wait.h"
#include "launcher/app_state.h"
#include "launcher/backend/api_requests/api_calls.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/widgets/snack_bar.h"
#include "qv_theme/quorvin_theme.h"

#include <QPointer>

namespace {

// The backend changed the mode of the zone whose server a PIN sign-in chose
// while no PIN is stored any more: the sign-in is dropped.
void checkGameServerMode(QVAppState *state)
{
    // Nothing is checked without a zone, while a PIN is still stored, or for a demo server.
    const QString zone = state->gameServer.gameZoneCode();
    const QString type = state->gameServer.type().toLower();
    if (zone.isEmpty() || !state->pinCode().isEmpty() || type == QLatin1String("demo"))
        return;
    const DeviceStruct *record = nullptr;
    for (const DeviceStruct &device : state->devices)
        if (device.gameZoneCode() == zone) {
            record = &device;
            break;
        }
    const bool cachedLocal = type == QLatin1String("local");
    // Server type 1 is a local server; 0 and the others (demo, cloud) are not.
    const bool remoteLocal = record && record->serverType() == 1;
    // The server is kept only when its zone still has a record and both sides agree on whether it
    // is local. A cached local server whose record now has serverType 0, or a zone with no record,
    // clears it.
    if (record && cachedLocal == remoteLocal)
        return;
    logMessage(QStringLiteral("Game-server mode changed for zone %1 — cached(type=%2) vs remote(serverType=%3). "
                              "Invalidating gameServer, PIN re-entry required.")
                   .arg(zone, type, record ? QString::number(record->serverType()) : QStringLiteral("null")));
    // The server, the zone code and the PIN are all cleared together.
    state->gameServer = GameServerStruct();
    state->setGameZoneCode(QString());
    state->setPinCode(QString());
}

} // namespace

void getDevice(QWidget *context, std::function<void()> done)
{
    data_actions::runGetDevice(context, data_actions::guarded(context, std::move(done)));
}

void data_actions::runGetDevice(QPointer<QWidget> screen, std::function<void()> finish)
{
    // When deferUntilSystemId returns true it has taken this retry, and nothing else runs now.
    if (deferUntilSystemId([screen, finish] { runGetDevice(screen, finish); }))
        return;
    auto *state = QVAppState::instance();
    logMessage(QStringLiteral("Get device: ") + state->systemID);

    ServiceAPIFunctionsGroup::getDevicesCall.call(
        state->systemID, data_actions::actionContext(), [state, screen, finish](const ApiCallResponse &response) {
            const auto read = response.succeeded() ? GetDevicesCall::devices(response.body()) : std::nullopt;
            // A failed call, an unreadable body or a list with dropped records leaves devices
            // unchanged and shows an error snack bar; finish still runs.
            if (!read || !read->isComplete()) {
                // The last list stays: a shorter one would change the zone
                // folder rule and move every version folder.
                if (read)
                    logMessage(QStringLiteral("Get device error: %1 zone records could not be read").arg(read->dropped));
                else
                    logMessage(response.error.isEmpty() ? QStringLiteral("Get device error")
                                                        : QStringLiteral("Get device error: ") + response.error);
                clearSnackBars(screen);
                const auto theme = QuorvinTheme::of(screen);
                showSnackBar(screen, QStringLiteral("An error occured.."), 4000, theme.alternate, theme.error);
                finish();
                return;
            }
            state->devices = read->records;

            // afterReport runs after the version report, whatever its answer, so the check sees
            // the newly stored records.
            auto afterReport = [state, finish]() {
                checkGameServerMode(state);
                finish();
            };
            // Only the first record's appLauncherVersion is compared, and an empty list also
            // triggers a report.
            const QString reported = read->records.isEmpty() ? QString() : read->records.first().appLauncherVersion();
            if (read->records.isEmpty() || reported != state->appVersion) {
                ServiceAPIFunctionsGroup::updateLauncherVersionCall.call(
                    state->appVersion, state->systemID, data_actions::actionContext(),
                    [afterReport](const ApiCallResponse &) { afterReport(); });
                return;
            }
            afterReport();
        });
}
