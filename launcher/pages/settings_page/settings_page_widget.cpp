#include "launcher/pages/settings_page/settings_page_widget.h"

#include "launcher/pages/settings_page/settings_page_model.h"
#include "launcher/widgets/page_frame/page_frame.h"

SettingsPageWidget::SettingsPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsPage"));
    m_model = createModel<SettingsPageModel>(this);
    setUpPageFrame(this);
}

SettingsPageWidget::~SettingsPageWidget()
{
    m_model->dispose();
}
