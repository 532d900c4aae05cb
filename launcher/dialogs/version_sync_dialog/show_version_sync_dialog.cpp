#include "launcher/dialogs/version_sync_dialog/show_version_sync_dialog.h"

#include "launcher/backend/schema/structs/version_struct.h"

namespace {
VersionSyncDialogOpener &testOpener()
{
    static VersionSyncDialogOpener opener;
    return opener;
}
} // namespace

void setVersionSyncDialogOpenerForTesting(VersionSyncDialogOpener opener)
{
    testOpener() = std::move(opener);
}

void showVersionSyncDialog(const VersionStruct &version, QWidget *window, const VersionSyncDialogOptions &options,
                           std::function<void()> done)
{
    if (testOpener()) {
        testOpener()(version, window);
        return;
    }
    // The dialog itself (GetUpdatesDialogWidget) arrives with the game
    // screens; until then opening it does nothing.
    Q_UNUSED(version);
    Q_UNUSED(window);
    Q_UNUSED(options);
    Q_UNUSED(done);
}
