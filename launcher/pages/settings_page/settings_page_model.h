#pragma once
// The model of the settings page: the values its controls show and the
// operator's answers to its two questions.
#include "launcher/quorvin/form_field_controller.h"
#include "qv_commons/quorvin_model.h"

#include <QLineEdit>
#include <QPointer>
#include <memory>
#include <optional>

class SideNavModel;

class SettingsPageModel : public QuorvinModel
{
public:
    std::shared_ptr<SideNavModel> sideNavModel;
    std::optional<QString> zoneDropDownValue;
    std::unique_ptr<FormFieldController<QString>> zoneDropDownController;
    std::optional<bool> zoneChangeAnswer;
    std::optional<double> volumeValue;
    // The field is the page's widget; the model only points at it.
    QPointer<QLineEdit> downloadsPathController;
    std::optional<qint64> retentionDropDownValue;
    std::unique_ptr<FormFieldController<qint64>> retentionDropDownController;
    std::optional<bool> autoLaunchValue;
    std::optional<bool> logOutAnswer;

    void initState(QWidget *context) override;
    void dispose() override;
};
