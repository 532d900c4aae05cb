/*
 * Reloads data as a chain: zone records through runGetDevice, then games, then versions, each step
 * starting in the previous one's callback. Games are fetched only when isGamesReloadRequired is
 * set, and versions only when isVersionsReloadRequired is still set after the games step. done is
 * guarded once in reloadData and passed down, so it runs at the end of the chain unless the screen
 * is gone.
 */
#include "launcher/actions/reload_data.h"

#include "launcher/actions/data_action_support.h"
#include "launcher/app_state.h"
#include "launcher/backend/api_requests/api_calls.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/widgets/snack_bar.h"
#include "launcher/quorvin/localizations.h"
#include "qv_theme/quorvin_theme.h"


namespace {

QString gamesReloadFailedText(const QWidget *context)
{
    return QVLocalizations::of(context).getVariableText(
        {{"en", QStringLiteral("Could not reload the games")},
         {"ru", QStringLiteral("Не удалось обновить список игр")},
         {"es", QStringLiteral("No se pudieron recargar los juegos")},
         {"de", QStringLiteral("Die Spiele konnten nicht neu geladen werden")},
         {"zh_Hans", QStringLiteral("无法重新加载游戏")},
         {"pt", QStringLiteral("Não foi possível recarregar os jogos")}});
}

void reloadVersions(QPointer<QWidget> screen, std::function<void()> finish)
{
    auto *state = QVAppState::instance();
    // end ignores ok: isDataLoading is cleared and finish runs whether or not the versions loaded.
    auto end = [state, finish](bool) {
        state->isDataLoading = false;
        finish();
    };
    if (state->isVersionsReloadRequired)
        data_actions::runGetVersions(screen, end);
    else
        end(true);
}

void reloadGames(QPointer<QWidget> screen, std::function<void()> finish)
{
    auto *state = QVAppState::instance();
    // Skipping games also skips raising isDataLoading, and the chain moves straight to versions.
    if (!state->isGamesReloadRequired) {
        reloadVersions(screen, finish);
        return;
    }
    state->isDataLoading = true;
    logMessage(QStringLiteral("\"Get games\""));
    ServiceAPIFunctionsGroup::getGamesCall.call(
        state->systemID, state->gameZoneCode(), data_actions::languageOf(screen), state->pinCode(),
        data_actions::actionContext(), [state, screen, finish](const ApiCallResponse &response) {
            const auto games = response.succeeded() ? GetGamesCall::games(response.body()) : std::nullopt;
            logMessage(QStringLiteral("Received games: ")
                       + answerForLog(response, games ? std::optional<qsizetype>(games->records.size()) : std::nullopt));
            // A complete game list clears both reload flags, so reloadVersions then skips its
            // call. Versions are fetched after games only when the games step failed and their
            // flag was already set.
            if (games && games->isComplete()) {
                state->games = games->records;
                state->isGamesReloadRequired = false;
                state->isVersionsReloadRequired = false;
            } else {
                // A 2xx without games is a failure too, never an empty list;
                // of a list with a game that did not decode the rest is shown.
                if (games)
                    logMessage(QStringLiteral("Get games error: %1 games could not be read").arg(games->dropped));
                else if (!response.error.isEmpty())
                    logMessage(QStringLiteral("Get games error: ") + response.error);
                // A partial list is still stored and a failed call stores an empty one. The games
                // flag is cleared either way, so the next reload does not retry unless something
                // sets it again.
                state->games = games ? games->records : QList<GameMetadataStruct>();
                state->isGamesReloadRequired = false;
                state->isDataLoading = false;
                // On failure, screens are notified at once with loading cleared, before the snack
                // bar appears.
                state->update([] {});
                showSnackBar(screen, gamesReloadFailedText(screen), 4000, QuorvinTheme::of(screen).error);
            }
            reloadVersions(screen, finish);
        });
}

} // namespace

void reloadData(QWidget *context, std::function<void()> done)
{
    auto finish = data_actions::guarded(context, std::move(done));
    QPointer<QWidget> screen(context);
    logMessage(QStringLiteral("reload data"));
    // runGetDevice calls finish on failure too, so the games step is reached even when the device
    // call failed.
    data_actions::runGetDevice(screen, [screen, finish]() {
        logMessage(QStringLiteral("Device received"));
        reloadGames(screen, finish);
    });
}
