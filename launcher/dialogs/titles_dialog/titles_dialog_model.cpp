/*
 * Creates the close button's model in initState and disposes it in dispose, which skips it if
 * initState never ran.
 */
#include "launcher/dialogs/titles_dialog/titles_dialog_model.h"

#include "launcher/widgets/close_button_widget/close_button_widget_model.h"

void TitlesDialogModel::initState(QWidget *context)
{
    Q_UNUSED(context);
    closeButtonWidgetModel = std::make_shared<CloseButtonWidgetModel>();
}

void TitlesDialogModel::dispose()
{
    if (closeButtonWidgetModel)
        closeButtonWidgetModel->dispose();
}
