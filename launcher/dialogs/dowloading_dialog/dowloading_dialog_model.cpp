/*
 * initState creates the close button's sub-model for the given context; dispose passes disposal on
 * to it when one was made.
 */
#include "launcher/dialogs/dowloading_dialog/dowloading_dialog_model.h"

void DowloadingDialogModel::initState(QWidget *context)
{
    closeButtonWidgetModel = createModel<CloseButtonWidgetModel>(context);
}

void DowloadingDialogModel::dispose()
{
    if (closeButtonWidgetModel)
        closeButtonWidgetModel->dispose();
}
