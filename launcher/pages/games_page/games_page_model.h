#pragma once
// The model of the games page: the hovered card and panel, what the page takes
// to be running, the server check's timer and the paths of the last Start and
// Stop.
#include "launcher/backend/schema/structs/game_metadata_struct.h"
#include "launcher/custom_code/actions/host_checks.h"
#include "launcher/quorvin/instant_timer.h"
#include "qv_commons/quorvin_model.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SideNavModel;

// What the page waits for and whom it asks; tests shorten the times and put
// their own server check or adapter count in place.
struct GamesPageSettings
{
    std::chrono::milliseconds serverCheckPeriod{3000};
    // After Start, before the button is offered again.
    std::chrono::milliseconds launchWait{5000};
    std::function<void(QObject *context, std::function<void(GameServerCheckResult)> done)> checkServer =
        checkGameServerRun;
    std::function<void(QObject *context, std::function<void(int count)> done)> countNetworkAdapters =
        getNetworkAdaptersCount;

    static GamesPageSettings &instance();
};

class GamesPageModel : public QuorvinModel
{
public:
    std::optional<GameMetadataStruct> hoveredGame;
    // 0 the Start panel, 1 the Stop panel.
    std::optional<int> hoveredPanel;
    bool isLaunching = false;
    bool isServerRunning = false;
    bool isAdminAppRunning = false;
    std::unique_ptr<InstantTimer> serverCheckTimer;
    std::optional<bool> serverCheckResult;
    // A tick that finds a check still under way starts no second one.
    bool isServerCheckRunning = false;
    // Ticks of the check's timer, whether or not they started a check.
    int serverCheckTicks = 0;
    std::shared_ptr<SideNavModel> sideNavModel;
    std::optional<QString> serverScriptPath;
    std::optional<int> networkAdaptersCount;
    std::optional<bool> networkIssueConfirmed;
    std::optional<QString> adminAppPath;
    std::optional<bool> killGameConfirmed;
    std::optional<QString> killScriptPath;

    void initState(QWidget *context) override;
    void dispose() override;
};
