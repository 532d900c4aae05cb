#pragma once
// Shows one knowledge page's HTML on a transparent background and hands every
// link click to `onLinkClick` instead of following it. The HTML is read once,
// when the view first shows; another page needs a new view.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include <QWebEngineView>

#include "knowledge_base_oijrvm/custom_code/widgets/knowledge_web_page.h"

namespace knowledge_base_oijrvm {

class CustomWebViewWidget : public QWidget
{
    Q_OBJECT
public:
    CustomWebViewWidget(double width, double height, const QString &html, std::function<void(const QString &)> onLinkClick,
                        QWidget *parent = nullptr);

    QString html() const { return m_html; }
    // None until the view is first shown.
    KnowledgeWebPage *page() const { return m_page; }
    QWebEngineView *view() const { return m_view; }

signals:
    void loadFinished(bool ok);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void initWebView();

    QString m_html;
    std::function<void(const QString &)> m_onLinkClick;
    QPointer<QWebEngineView> m_view;
    QPointer<KnowledgeWebPage> m_page;
};

} // namespace knowledge_base_oijrvm
