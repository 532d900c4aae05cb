/*
 * Creates the close button's model with the panel's context and disposes of it along with this
 * one.
 */
#include "launcher/widgets/system_id_widget/system_id_widget_model.h"

void SystemIDWidgetModel::initState(QWidget *context)
{
    closeButtonWidgetModel = createModel<CloseButtonWidgetModel>(context);
}

void SystemIDWidgetModel::dispose()
{
    if (closeButtonWidgetModel)
        closeButtonWidgetModel->dispose();
}
