#pragma once
// The model of the support page: the rail's, the (unshown) credit line's and
// the contact panel's models.
#include "qv_commons/quorvin_model.h"

#include <memory>

class CalventModel;
class ContactWidgetModel;
class SideNavModel;

class SupportPageModel : public QuorvinModel
{
public:
    std::shared_ptr<SideNavModel> sideNavModel;
    std::shared_ptr<CalventModel> calventModel;
    std::shared_ptr<ContactWidgetModel> contactWidgetModel;

    void initState(QWidget *context) override;
    void dispose() override;
};
