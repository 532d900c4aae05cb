/*
 * Creates the side navigation model at start. On disposal it ends any walkthrough still held and
 * disposes that model.
 */
#include "launcher/pages/versions_page/versions_page_model.h"

#include "launcher/walkthroughs/versions_first_steps.h"
#include "launcher/walkthroughs/walkthrough_controller.h"
#include "launcher/widgets/side_nav/side_nav_model.h"

void VersionsPageModel::initState(QWidget *)
{
    sideNavModel = std::make_shared<SideNavModel>();
    applicationIsQuitting(); // starts watching for the program's end
}

void VersionsPageModel::dispose()
{
    // Set first, so that a finish callback run during disposal only writes flags and refreshes no
    // widget.
    isPageGoing = true;
    if (WalkthroughController *controller = versionsFirstStepsController) {
        if (applicationIsQuitting())
            controller->removeOverlay();
        else
            controller->finish();
        controller->deleteLater();
    }
    versionsFirstStepsController = nullptr;
    if (sideNavModel)
        sideNavModel->dispose();
}
