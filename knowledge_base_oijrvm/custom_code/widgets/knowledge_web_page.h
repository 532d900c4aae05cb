#pragma once
// The web page that shows a knowledge page's HTML. The HTML is outside data:
// a content policy lets only our interception script run (by a nonce fresh
// for every document), and that script alone reaches the link bridge. The
// page never navigates away, opens no window and reads no file.
#include <QObject>
#include <QString>
#include <QWebEnginePage>

class QWebChannel;

namespace knowledge_base_oijrvm {

// What the page's link clicks reach: the one object of the web channel.
class KnowledgeLinkBridge : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void notify(const QString &message) { emit linkClicked(message); }

signals:
    void linkClicked(const QString &url);
};

class KnowledgeWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit KnowledgeWebPage(QObject *parent = nullptr);

    // Loads the prepared document; documents too large for setHtml are
    // written into a small shell page of the same policy instead.
    void loadDocument(const QString &prepared, const QString &nonce);
    KnowledgeLinkBridge *bridge() const { return m_bridge; }
    // Windows the page asked for (always refused).
    int refusedWindows() const { return m_refusedWindows; }

    // The largest document loaded with setHtml (its data: address is capped at 2 MB).
    static constexpr qsizetype kSetHtmlLimit = 1200 * 1024;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    KnowledgeLinkBridge *m_bridge;
    QWebChannel *m_channel;
    int m_refusedWindows = 0;
    bool m_loadingOwnDocument = false;
};

// The document as the page shows it: script elements written exactly
// "<script>" removed with their content, the content policy at the start,
// and the style and interception script before the first "</body>" (or at
// the end). `nonce` marks the one script that may run.
QString prepareKnowledgeDocument(const QString &html, const QString &nonce);
// A fresh random nonce.
QString makeScriptNonce();

} // namespace knowledge_base_oijrvm
