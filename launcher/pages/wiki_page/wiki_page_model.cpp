/*
 * Creates the wiki page's rail model and knowledge-base browser model in initState, and disposes
 * each in dispose only when it was created.
 */
#include "launcher/pages/wiki_page/wiki_page_model.h"

#include "knowledge_base_oijrvm/pages/kb_page_widget/kb_page_widget_model.h"
#include "launcher/widgets/side_nav/side_nav_model.h"

void WikiPageModel::initState(QWidget *context)
{
    sideNavModel = std::make_shared<SideNavModel>();
    kBPageWidgetModel = createModel<knowledge_base_oijrvm::KBPageWidgetModel>(context);
}

void WikiPageModel::dispose()
{
    if (sideNavModel)
        sideNavModel->dispose();
    if (kBPageWidgetModel)
        kBPageWidgetModel->dispose();
}
