#pragma once
// Model of the side navigation rail: the models of its version panel and of
// its download panel. A page model owns it (its sideNavModel field).
#include "qv_commons/quorvin_model.h"

#include <memory>

class DowloadingDialogModel;
class VersionWidgetModel;

class SideNavModel : public QuorvinModel
{
public:
    std::shared_ptr<VersionWidgetModel> versionWidgetModel;
    std::shared_ptr<DowloadingDialogModel> dowloadingDialogModel;

    void initState(QWidget *context) override;
    void dispose() override;
};
