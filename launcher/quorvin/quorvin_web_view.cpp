/*
 * Embedded page widget: createView runs on construction and on every change of parameters. It
 * deletes any current view, fixes the finite sides, and loads the content as HTML text or as an
 * address into a fresh view whose page's loadFinished is forwarded.
 */
#include "launcher/quorvin/quorvin_web_view.h"

#include "launcher/quorvin/safe_web_page.h"
#include "qv_commons/web_engine_view.h"

#include <QVBoxLayout>
#include <cmath>

QuorvinWebView::QuorvinWebView(const Params &params, QWidget *parent)
    : QWidget(parent), m_params(params)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    createView();
}

void QuorvinWebView::setParams(const Params &params)
{
    if (params == m_params)
        return;
    m_params = params;
    createView();
}

QVSafeWebPage *QuorvinWebView::page() const
{
    // Null with no view, or when the view's page is not a QVSafeWebPage.
    return m_view ? qobject_cast<QVSafeWebPage *>(m_view->page()) : nullptr;
}

void QuorvinWebView::createView()
{
    if (m_view) {
        layout()->removeWidget(m_view);
        delete m_view;
    }
    const auto toPixels = [](double v) {
        return std::isfinite(v) ? qMax(0, qRound(v)) : QWIDGETSIZE_MAX;
    };
    // A non-finite width or height leaves that side to the layout.
    if (std::isfinite(m_params.width))
        setFixedWidth(toPixels(m_params.width));
    if (std::isfinite(m_params.height))
        setFixedHeight(toPixels(m_params.height));

    m_view = qv::newWebEngineView(this);
    // Media that would play by itself waits for a user gesture here.
    auto *page = new QVSafeWebPage(m_view, /*mediaNeedsGesture=*/true);
    m_view->setPage(page);
    connect(page, &QWebEnginePage::loadFinished, this, &QuorvinWebView::loadFinished);
    layout()->addWidget(m_view);

    if (m_params.html)
        page->loadHtml(m_params.content);
    else
        page->loadAddress(QUrl(m_params.content));
}
