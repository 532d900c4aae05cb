/*
 * Gives the games page's settings one shared instance, and sets up and tears down the model's
 * side-nav model and server-check timer.
 */
#include "launcher/pages/games_page/games_page_model.h"

#include "launcher/widgets/side_nav/side_nav_model.h"

GamesPageSettings &GamesPageSettings::instance()
{
    static GamesPageSettings settings;
    return settings;
}

void GamesPageModel::initState(QWidget *context)
{
    Q_UNUSED(context);
    sideNavModel = std::make_shared<SideNavModel>();
}

void GamesPageModel::dispose()
{
    if (serverCheckTimer)
        serverCheckTimer->cancel();
    serverCheckTimer.reset();
    if (sideNavModel)
        sideNavModel->dispose();
}
