/*
 * initState creates the page's three child models, and dispose disposes each one; the null checks
 * let dispose run even if initState never did. The context argument is not used.
 */
#include "launcher/pages/support_page/support_page_model.h"

#include "launcher/widgets/calvent/calvent_model.h"
#include "launcher/widgets/contact_widget/contact_widget_model.h"
#include "launcher/widgets/side_nav/side_nav_model.h"

void SupportPageModel::initState(QWidget *context)
{
    Q_UNUSED(context);
    sideNavModel = std::make_shared<SideNavModel>();
    calventModel = std::make_shared<CalventModel>();
    contactWidgetModel = std::make_shared<ContactWidgetModel>();
}

void SupportPageModel::dispose()
{
    if (sideNavModel)
        sideNavModel->dispose();
    if (calventModel)
        calventModel->dispose();
    if (contactWidgetModel)
        contactWidgetModel->dispose();
}
