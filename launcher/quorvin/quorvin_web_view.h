#pragma once
// The builder's embedded web page: a fixed-size view of one address (or of
// one HTML text). Changing any parameter replaces the view with a new one.
#include "launcher/quorvin/web_content.h"

#include <QPointer>
#include <QWidget>

#include <QWebEngineView>
class QVSafeWebPage;

class QuorvinWebView : public QWidget
{
    Q_OBJECT
public:
    using Params = QVWebViewParams;

    explicit QuorvinWebView(const Params &params, QWidget *parent = nullptr);

    // Rebuild with new parameters; equal parameters keep the loaded page.
    void setParams(const Params &params);
    const Params &params() const { return m_params; }

    QWebEngineView *view() const { return m_view; }
    QVSafeWebPage *page() const;

signals:
    void loadFinished(bool ok);

private:
    void createView();

    Params m_params;
    QPointer<QWebEngineView> m_view;
};
