#pragma once
// The model of the devices page: the last slot table from the headset server,
// the monitor state, the hovered card and the launch's busy flag.
#include "launcher/backend/schema/structs/device_info_struct.h"
#include "launcher/custom_code/device_agent_server/device_agent_actions.h"
#include "launcher/quorvin/instant_timer.h"
#include "qv_commons/quorvin_model.h"

#include <QList>
#include <chrono>
#include <memory>
#include <optional>

class SideNavModel;

class DevicesPageModel : public QuorvinModel
{
public:
    QList<DeviceInfoStruct> devices;
    bool isMonitorActive = false;
    // The server's bind failure on this visit.
    std::optional<DeviceMonitorFailure> monitorFailure;
    // Headsets refused for the token of the settings file.
    std::optional<TokenRefusal> tokenRefusal;
    std::optional<qint64> hoveredNumber;
    bool isLaunching = false;
    std::unique_ptr<InstantTimer> monitorTimer;
    std::optional<bool> monitorCheckResult;
    std::shared_ptr<SideNavModel> sideNavModel;

    // Tests shorten these.
    static inline std::chrono::milliseconds monitorPeriod{10000};
    static inline std::chrono::milliseconds launchBusyPeriod{3000};

    void initState(QWidget *context) override;
    void dispose() override;
};
