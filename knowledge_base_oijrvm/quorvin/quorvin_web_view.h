#pragma once
// The library's fixed-size web view of one HTML text, made when first shown,
// on the same locked-down page as the knowledge content (links go nowhere).
#include <QPointer>
#include <QWidget>

#include <QWebEngineView>

namespace knowledge_base_oijrvm {

class QuorvinWebView : public QWidget
{
    Q_OBJECT
public:
    QuorvinWebView(const QString &html, double width, double height, QWidget *parent = nullptr);
    QWebEngineView *view() const { return m_view; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_html;
    QPointer<QWebEngineView> m_view;
};

} // namespace knowledge_base_oijrvm
