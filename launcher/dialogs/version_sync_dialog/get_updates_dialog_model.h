#pragma once
// State of the version sync dialog: the result it shows, the check running
// for it, and the operator's last answer.
#include "launcher/backend/schema/structs/version_sync_state_struct.h"
#include "launcher/custom_code/actions/sync_files.h"
#include "launcher/widgets/close_button_widget/close_button_widget_model.h"
#include "qv_commons/quorvin_model.h"

#include <memory>
#include <optional>

class GetUpdatesDialogModel : public QuorvinModel
{
public:
    // 0..1 while a check of this dialog runs, none otherwise.
    std::optional<double> progress;
    std::optional<VersionSyncStateStruct> syncState;
    std::optional<VersionSyncStateStruct> firstRunResult;
    std::shared_ptr<CloseButtonWidgetModel> closeButtonWidgetModel;
    std::optional<VersionSyncStateStruct> manualRunResult;
    std::optional<bool> useVersionAnswer;

    // What the last check could not do; shown until the next result.
    SyncFailure failure = SyncFailure::None;
    // Number of the latest check; an answer of an older one is dropped.
    quint64 latestRun = 0;
    // The latest check was cancelled: its progress is no longer shown.
    bool latestRunCancelled = false;

    void initState(QWidget *context) override;
    void dispose() override;
};
