/*
 * Gives the dialog's state its own close button model when initialised, and disposes that model
 * with it.
 */
#include "launcher/dialogs/version_sync_dialog/get_updates_dialog_model.h"

void GetUpdatesDialogModel::initState(QWidget *context)
{
    closeButtonWidgetModel = createModel<CloseButtonWidgetModel>(context);
}

void GetUpdatesDialogModel::dispose()
{
    if (closeButtonWidgetModel)
        closeButtonWidgetModel->dispose();
}
