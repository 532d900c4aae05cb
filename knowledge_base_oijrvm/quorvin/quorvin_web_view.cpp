/*
 * Creates the web engine view only when the widget is first shown. It puts the view on a
 * KnowledgeWebPage and loads the stored HTML, prepared with a fresh script nonce. The widget's
 * size is fixed at construction from the rounded width and height.
 */
#include "knowledge_base_oijrvm/quorvin/quorvin_web_view.h"

#include "knowledge_base_oijrvm/custom_code/widgets/knowledge_web_page.h"
#include "qv_commons/web_engine_view.h"

#include <QVBoxLayout>

namespace knowledge_base_oijrvm {

QuorvinWebView::QuorvinWebView(const QString &html, double width, double height, QWidget *parent)
    : QWidget(parent), m_html(html)
{
    setFixedSize(qRound(width), qRound(height));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void QuorvinWebView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows, such as after a hide, keep the page already loaded instead of reloading it.
    if (m_view)
        return;
    m_view = qv::newWebEngineView(this);
    auto *page = new KnowledgeWebPage(m_view);
    m_view->setPage(page);
    layout()->addWidget(m_view);
    const QString nonce = makeScriptNonce();
    page->loadDocument(prepareKnowledgeDocument(m_html, nonce), nonce);
}

} // namespace knowledge_base_oijrvm
