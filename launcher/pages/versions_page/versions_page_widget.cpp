#include "launcher/pages/versions_page/versions_page_widget.h"

#include "launcher/pages/versions_page/versions_page_model.h"
#include "launcher/widgets/page_frame/page_frame.h"

VersionsPageWidget::VersionsPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VersionsPage"));
    m_model = createModel<VersionsPageModel>(this);
    setUpPageFrame(this, QColor::fromRgba(0xFF1C1C1C));
}

VersionsPageWidget::~VersionsPageWidget()
{
    m_model->dispose();
}
