#include "launcher/pages/wiki_page/wiki_page_widget.h"

#include "launcher/pages/wiki_page/wiki_page_model.h"
#include "launcher/widgets/page_frame/page_frame.h"

WikiPageWidget::WikiPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WikiPage"));
    m_model = createModel<WikiPageModel>(this);
    setUpPageFrame(this);
}

WikiPageWidget::~WikiPageWidget()
{
    m_model->dispose();
}
