/*
 * Creates the version panel and download panel models in initState, and disposes each of them in
 * dispose, skipping any that was never created.
 */
#include "launcher/widgets/side_nav/side_nav_model.h"

#include "launcher/dialogs/dowloading_dialog/dowloading_dialog_model.h"
#include "launcher/widgets/side_nav/version_widget_model.h"

void SideNavModel::initState(QWidget *context)
{
    versionWidgetModel = createModel<VersionWidgetModel>(context);
    dowloadingDialogModel = createModel<DowloadingDialogModel>(context);
}

void SideNavModel::dispose()
{
    if (versionWidgetModel)
        versionWidgetModel->dispose();
    if (dowloadingDialogModel)
        dowloadingDialogModel->dispose();
}
