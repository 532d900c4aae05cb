#pragma once
// State of the launch dialog: whether its program still runs, the last chunk
// of output it printed and its exit code.
#include "qv_commons/quorvin_model.h"

#include <QString>
#include <optional>

class LaunchDialogModel : public QuorvinModel
{
public:
    bool isRunning = true;
    std::optional<QString> lastOutputLine;
    // -1 when the program could not be started.
    std::optional<int> exitCode;
};
