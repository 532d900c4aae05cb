/*
 * Creates the side-nav model on init; dispose cancels and drops the monitor timer, then disposes
 * the side-nav model if it exists.
 */
#include "launcher/pages/devices_page/devices_page_model.h"

#include "launcher/widgets/side_nav/side_nav_model.h"

void DevicesPageModel::initState(QWidget *context)
{
    Q_UNUSED(context);
    sideNavModel = std::make_shared<SideNavModel>();
}

void DevicesPageModel::dispose()
{
    if (monitorTimer)
        monitorTimer->cancel();
    monitorTimer.reset();
    if (sideNavModel)
        sideNavModel->dispose();
}
