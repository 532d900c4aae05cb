#include "launcher/pages/devices_page/devices_page_widget.h"

#include "launcher/pages/devices_page/devices_page_model.h"
#include "launcher/widgets/page_frame/page_frame.h"

DevicesPageWidget::DevicesPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DevicesPage"));
    m_model = createModel<DevicesPageModel>(this);
    setUpPageFrame(this);
}

DevicesPageWidget::~DevicesPageWidget()
{
    m_model->dispose();
}
