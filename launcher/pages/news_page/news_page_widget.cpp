#include "launcher/pages/news_page/news_page_widget.h"

#include "launcher/pages/news_page/news_page_model.h"
#include "launcher/widgets/page_frame/page_frame.h"

NewsPageWidget::NewsPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NewsPage"));
    m_model = createModel<NewsPageModel>(this);
    setUpPageFrame(this, QColor::fromRgba(0xFF1C1C1C));
}

NewsPageWidget::~NewsPageWidget()
{
    m_model->dispose();
}
