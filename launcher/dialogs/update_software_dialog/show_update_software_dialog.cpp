/*
 * Creates the update dialog for a script and hands it to a DialogHost over the window of context,
 * 375 x 420 on a transparent background.
 */
#include "launcher/dialogs/update_software_dialog/show_update_software_dialog.h"

#include "launcher/dialogs/update_software_dialog/update_software_dialog_widget.h"
#include "launcher/quorvin/dialog_host.h"
#include "qv_commons/focus_drop.h"

void showUpdateSoftwareDialog(QWidget *context, const QString &scriptPath, std::function<void()> done)
{
    auto *dialog = new UpdateSoftwareDialogWidget(scriptPath);
    dropFocusOnFreeTap(dialog);
    DialogHost *host = DialogHost::show(context, dialog, {QSize(375, 420), false, Qt::transparent}, std::move(done));
    // With no host there is nothing to name or wire; otherwise a close request from the dialog
    // closes the host.
    if (!host)
        return;
    host->setObjectName(QStringLiteral("updateSoftwareDialog"));
    QObject::connect(dialog, &UpdateSoftwareDialogWidget::closeRequested, host, &DialogHost::closeDialog);
}
