/*
 * Shows one HTML document in a web view built on first show and forwards the link clicks reported
 * by the page's bridge to a callback. The constructor only sets up the layout; the view, the page
 * and their connections come in initWebView, which loads the HTML once with a fresh nonce.
 */
#include "knowledge_base_oijrvm/custom_code/widgets/custom_web_view_widget.h"

#include "knowledge_base_oijrvm/custom_code/widgets/knowledge_web_page.h"
#include "qv_commons/web_engine_view.h"

#include <QVBoxLayout>

namespace knowledge_base_oijrvm {

CustomWebViewWidget::CustomWebViewWidget(double, double, const QString &html,
                                         std::function<void(const QString &)> onLinkClick, QWidget *parent)
    : QWidget(parent), m_html(html), m_onLinkClick(std::move(onLinkClick))
{
    setObjectName(QStringLiteral("CustomWebView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void CustomWebViewWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The QPointer stays set after the first show, so hiding and showing again reuses the view
    // instead of loading the HTML a second time.
    if (!m_view)
        initWebView();
}

void CustomWebViewWidget::initWebView()
{
    m_view = qv::newWebEngineView(this);
    m_page = new KnowledgeWebPage(m_view);
    m_view->setPage(m_page);
    // Clicks reach us only while this view lives. Queued: the handler may
    // replace this very view (another page opens).
    connect(
        m_page->bridge(), &KnowledgeLinkBridge::linkClicked, this,
        [this](const QString &url) {
            if (m_onLinkClick)
                m_onLinkClick(url);
        },
        Qt::QueuedConnection);
    connect(m_page, &QWebEnginePage::loadFinished, this, &CustomWebViewWidget::loadFinished);
    layout()->addWidget(m_view);
    // One nonce serves both the document's script tag and, for a large document, the shell page's
    // policy in loadDocument.
    const QString nonce = makeScriptNonce();
    m_page->loadDocument(prepareKnowledgeDocument(m_html, nonce), nonce);
}

} // namespace knowledge_base_oijrvm
