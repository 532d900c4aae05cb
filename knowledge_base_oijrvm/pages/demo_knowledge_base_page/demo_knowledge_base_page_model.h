#pragma once
// The full-window page's model: the browser's model, which it lends the browser.
#include "knowledge_base_oijrvm/pages/kb_page_widget/kb_page_widget_model.h"

class DemoKnowledgeBasePageModel : public QuorvinModel
{
public:
    std::shared_ptr<knowledge_base_oijrvm::KBPageWidgetModel> kBPageWidgetModel;

    void initState(QWidget *context) override
    {
        kBPageWidgetModel = createModel<knowledge_base_oijrvm::KBPageWidgetModel>(context);
    }
    void dispose() override
    {
        if (kBPageWidgetModel)
            kBPageWidgetModel->dispose();
    }
};
