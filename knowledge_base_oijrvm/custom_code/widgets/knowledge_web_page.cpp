/*
 * Prepares outside HTML so that only one injected script can run, and loads it into a page that
 * reports link clicks instead of following them. prepareKnowledgeDocument strips plain script
 * elements, adds the style and the interception script before "</body>", and puts a
 * Content-Security-Policy tag carrying the nonce from makeScriptNonce at the start.
 * KnowledgeWebPage publishes a KnowledgeLinkBridge on its web channel for the script's notify
 * calls, loads the document directly or through a shell page when it is large, and lets no
 * navigation or window through beyond that load and about:blank.
 */
#include "knowledge_base_oijrvm/custom_code/widgets/knowledge_web_page.h"

#include "qv_commons/web_safety.h"

#include <QColor>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace knowledge_base_oijrvm {

namespace {

QString webChannelScript()
{
    // Read once per process; if the resource cannot be opened an empty string is cached, the
    // script then finds no QWebChannel, and link clicks stay queued inside the page.
    static const QString script = [] {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning() << "Knowledge page: qwebchannel.js is missing; link clicks cannot be reported";
            return QString();
        }
        return QString::fromUtf8(file.readAll());
    }();
    return script;
}

QString contentPolicy(const QString &nonce)
{
    // default-src 'none' blocks whatever is not listed; scripts run only with this nonce, so
    // inline handlers and unmarked scripts never do; frames, plugins, base changes and form posts
    // are all refused.
    return QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                          "script-src 'nonce-%1'; style-src 'unsafe-inline' https: http:; "
                          "img-src https: http: data:; font-src https: http: data:; media-src https: http:; "
                          "frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'\">")
        .arg(nonce);
}

// The script strips each href, which also drops the browser's hand cursor, so the cursor is
// forced; in-page targets stop 25 px below the top.
const char *const kInterceptionStyle = R"(<style>
html { scroll-behavior: smooth !important; }
[id] { scroll-margin-top: 25px; }
a { cursor: pointer !important; }
</style>)";

// The script moves each href into data-url so a click cannot navigate, catches clicks in the
// capture phase, scrolls to "#" targets itself and reports every URL to kbLinkBridge; messages
// sent before the channel is ready are queued and flushed in order, and links added later are
// silenced too.
const char *const kInterceptionScript = R"(
(function () {
  var bridge = null, queue = [];
  function notify(message) {
    if (bridge) bridge.notify(String(message)); else queue.push(String(message));
  }
  if (window.qt && qt.webChannelTransport && typeof QWebChannel === 'function') {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      bridge = channel.objects.kbLinkBridge;
      queue.splice(0).forEach(function (m) { bridge.notify(m); });
    });
  }
  function silence(a) {
    if (a.hasAttribute('href')) {
      a.setAttribute('data-url', a.getAttribute('href'));
      a.removeAttribute('href');
    }
  }
  function init() { Array.prototype.forEach.call(document.querySelectorAll('a'), silence); }
  function handle(url) {
    if (url.charAt(0) === '#') {
      var target = document.getElementById(url.substring(1));
      if (target) target.scrollIntoView({ behavior: 'smooth', block: 'start' });
    }
    notify(url);
  }
  document.addEventListener('click', function (event) {
    var start = event.target && event.target.nodeType === 1 ? event.target : event.target && event.target.parentElement;
    var anchor = start && start.closest ? start.closest('a') : null;
    if (!anchor) return;
    var url = anchor.getAttribute('data-url');
    if (!url) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    event.stopPropagation();
    handle(url);
  }, true);
  if (document.body) {
    new MutationObserver(function (mutations) {
      mutations.forEach(function (m) {
        m.addedNodes.forEach(function (node) {
          if (node.nodeType !== 1) return;
          if (node.tagName === 'A') silence(node);
          Array.prototype.forEach.call(node.querySelectorAll('a'), silence);
        });
      });
    }).observe(document.body, { childList: true, subtree: true });
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', init); else init();
})();
)";

} // namespace

QString makeScriptNonce()
{
    // Two 64-bit words: 16 bytes from the system generator, written as 32 hex characters.
    quint64 words[2];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

QString prepareKnowledgeDocument(const QString &html, const QString &nonce)
{
    // Only the exact lowercase "<script>" matches, up to the first "</script>"; a script tag with
    // attributes stays in the text but cannot run, as it lacks the fresh nonce.
    static const QRegularExpression plainScript(QStringLiteral("<script>.*?</script>"),
                                                QRegularExpression::DotMatchesEverythingOption);
    QString document = html;
    document.remove(plainScript);

    // The web channel library shares the nonce'd element and comes first, so QWebChannel exists
    // when the interception code runs.
    const QString block = QString::fromLatin1(kInterceptionStyle) + QStringLiteral("<script nonce=\"") + nonce +
                          QStringLiteral("\">") + webChannelScript() + QString::fromLatin1(kInterceptionScript) +
                          QStringLiteral("</script>");
    const qsizetype body = document.indexOf(QLatin1String("</body>"));
    if (body >= 0)
        document.insert(body, block);
    else
        document.append(block);

    // The policy must come before anything that could run: right after a doctype.
    static const QRegularExpression doctype(QStringLiteral("^\\s*<!doctype[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = doctype.match(document);
    // For "<!DOCTYPE html><p>" the match ends at 15 and the policy is inserted there; without a
    // doctype it goes at 0.
    document.insert(match.hasMatch() ? match.capturedEnd() : 0, contentPolicy(nonce));
    return document;
}

KnowledgeWebPage::KnowledgeWebPage(QObject *parent)
    : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent), m_bridge(new KnowledgeLinkBridge(this)),
      m_channel(new QWebChannel(this))
{
    qv::applyWebSafety(settings(), /*localStorage=*/false, /*mediaNeedsGesture=*/true);
    setBackgroundColor(Qt::transparent);
    m_channel->registerObject(QStringLiteral("kbLinkBridge"), m_bridge);
    setWebChannel(m_channel);
}

void KnowledgeWebPage::loadDocument(const QString &prepared, const QString &nonce)
{
    m_loadingOwnDocument = true;
    // Counted in UTF-8 bytes: at most 1200 × 1024 = 1,228,800.
    if (prepared.toUtf8().size() <= kSetHtmlLimit) {
        setHtml(prepared, QUrl());
        return;
    }
    // Too large for a data: address: an empty shell under the same policy, then
    // the document written into it (its nonce'd script still runs).
    setHtml(QStringLiteral("<!doctype html>") + contentPolicy(nonce), QUrl());
    // A one-element JSON array is a correctly escaped JavaScript literal for any text; [0] takes
    // the string back out.
    const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{prepared}).toJson(QJsonDocument::Compact));
    connect(this, &QWebEnginePage::loadFinished, this, [this, literal](bool) {
        runJavaScript(QStringLiteral("document.open();document.write(%1[0]);document.close();").arg(literal));
    }, Qt::SingleShotConnection);
}

bool KnowledgeWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Only the document we load ourselves; links are reported, never followed.
    const QString scheme = url.scheme().toLower();
    // setHtml arrives as a typed data: load of the main frame; clearing the flag makes any later
    // data: address be refused.
    if (isMainFrame && m_loadingOwnDocument && type == NavigationTypeTyped && scheme == QLatin1String("data")) {
        m_loadingOwnDocument = false;
        return true;
    }
    if (scheme == QLatin1String("about") && url.path() == QLatin1String("blank"))
        return true;
    qWarning().noquote() << "Knowledge page: navigation refused:" << url.toDisplayString().left(200);
    return false;
}

QWebEnginePage *KnowledgeWebPage::createWindow(WebWindowType)
{
    // Every window request is refused; the count only feeds refusedWindows.
    ++m_refusedWindows;
    return nullptr;
}

} // namespace knowledge_base_oijrvm
