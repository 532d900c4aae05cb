#include "launcher/pages/support_page/support_page_widget.h"

#include "launcher/pages/support_page/support_page_model.h"
#include "launcher/widgets/page_frame/page_frame.h"

SupportPageWidget::SupportPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SupportPage"));
    m_model = createModel<SupportPageModel>(this);
    setUpPageFrame(this);
}

SupportPageWidget::~SupportPageWidget()
{
    m_model->dispose();
}
