#include "launcher/pages/starting_page/starting_page_widget.h"

#include "launcher/pages/starting_page/starting_page_model.h"
#include "launcher/widgets/page_frame/page_frame.h"

StartingPageWidget::StartingPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StartingPage"));
    m_model = createModel<StartingPageModel>(this);
    setUpPageFrame(this);
}

StartingPageWidget::~StartingPageWidget()
{
    m_model->dispose();
}
