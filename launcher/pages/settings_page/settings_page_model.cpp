/*
 * Creates the page's side-navigation model when its state is set up, and disposes it at teardown
 * if it exists.
 */
#include "launcher/pages/settings_page/settings_page_model.h"

#include "launcher/widgets/side_nav/side_nav_model.h"

void SettingsPageModel::initState(QWidget *context)
{
    Q_UNUSED(context);
    sideNavModel = std::make_shared<SideNavModel>();
}

void SettingsPageModel::dispose()
{
    if (sideNavModel)
        sideNavModel->dispose();
}
