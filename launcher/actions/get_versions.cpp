/*
 * Fetches the game versions for the current zone, system ID, language and PIN, and stores them in
 * QVAppState::versions only when every release decoded. runGetVersions waits for the system ID and
 * binds its reply to actionContext. On failure, the backend's error text, or a localized note
 * about unreadable releases, appears in a snack bar.
 */
#include "launcher/actions/get_versions.h"

#include "launcher/actions/data_action_support.h"
#include "launcher/actions/system_id_wait.h"
#include "launcher/app_state.h"
#include "launcher/backend/api_requests/api_calls.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/widgets/snack_bar.h"
#include "launcher/quorvin/localizations.h"
#include "qv_theme/quorvin_theme.h"

#include <QPointer>

namespace {

QString versionsUnreadableText(const QWidget *context)
{
    return QVLocalizations::of(context).getVariableText(
        {{"en", QStringLiteral("Some versions could not be read")},
         {"ru", QStringLiteral("Не удалось прочитать некоторые версии")},
         {"es", QStringLiteral("No se pudieron leer algunas versiones")},
         {"de", QStringLiteral("Einige Versionen konnten nicht gelesen werden")},
         {"zh_Hans", QStringLiteral("部分版本无法读取")},
         {"pt", QStringLiteral("Não foi possível ler algumas versões")}});
}

} // namespace

void getVersions(QWidget *context, std::function<void(bool ok)> done)
{
    QPointer<QWidget> screen(context);
    // This follows the same rule as data_actions::guarded, repeated here because done takes a
    // bool.
    const bool hadScreen = context != nullptr;
    data_actions::runGetVersions(context, [screen, hadScreen, done = std::move(done)](bool ok) {
        if (done && (!hadScreen || screen))
            done(ok);
    });
}

void data_actions::runGetVersions(QPointer<QWidget> screen, std::function<void(bool ok)> finish)
{
    if (deferUntilSystemId([screen, finish] { runGetVersions(screen, finish); }))
        return;
    auto *state = QVAppState::instance();
    logMessage(QStringLiteral("\"Versions Get\""));

    // The flag stays true unless some device record carries the current zone code, so an empty
    // devices list leaves it true.
    bool isGameZoneOverloaded = true;
    for (const DeviceStruct &device : state->devices)
        if (device.gameZoneCode() == state->gameZoneCode())
            isGameZoneOverloaded = false;

    ServiceAPIFunctionsGroup::getVersionsCall.call(
        state->systemID, state->gameZoneCode(), isGameZoneOverloaded, data_actions::languageOf(screen),
        state->pinCode(), data_actions::actionContext(), [state, screen, finish](const ApiCallResponse &response) {
            const auto read = response.succeeded() ? GetVersionsCall::versions(response.body()) : std::nullopt;
            // A list with a release that did not decode is never stored: the
            // folder of that release would be offered for deletion.
            const bool ok = read && read->isComplete();
            // On success the loading flag is cleared before screens are notified through update.
            if (ok) {
                state->versions = read->records;
                state->isDataLoading = false;
                state->update([] {});
                logMessage(QStringLiteral("\"Versions Page\""));
            } else {
                // A 2xx without releases is a failure too, never an empty list.
                QString error = GetVersionsCall::error(response.body()).value_or(QString());
                if (read) {
                    // With 2 releases dropped and 5 read, this logs "2 of 7".
                    logMessage(QStringLiteral("Versions Get error: %1 of %2 releases could not be read")
                                   .arg(read->dropped)
                                   .arg(read->dropped + read->records.size()));
                    if (error.isEmpty())
                        error = versionsUnreadableText(screen);
                } else if (!response.error.isEmpty()) {
                    logMessage(QStringLiteral("Versions Get error: ") + response.error);
                }
                // Only a failure shows a snack bar, and with no text at all it says Unknown error.
                showSnackBar(screen, error.isEmpty() ? QStringLiteral("Unknown error") : error, 4000,
                             QuorvinTheme::of(screen).secondary);
            }
            // finish runs on both paths, and a failure leaves isDataLoading as it was.
            finish(ok);
        });
}
