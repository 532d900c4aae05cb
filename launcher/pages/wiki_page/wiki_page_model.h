#pragma once
// The model of the wiki page: the rail's model and the knowledge-base
// browser's, which the page lends to them and disposes.
#include "qv_commons/quorvin_model.h"

#include <memory>

class SideNavModel;
namespace knowledge_base_oijrvm {
class KBPageWidgetModel;
}

class WikiPageModel : public QuorvinModel
{
public:
    std::shared_ptr<SideNavModel> sideNavModel;
    std::shared_ptr<knowledge_base_oijrvm::KBPageWidgetModel> kBPageWidgetModel;

    void initState(QWidget *context) override;
    void dispose() override;
};
