#include "launcher/quorvin/safe_web_page.h"

#include "launcher/quorvin/web_content.h"
#include "qv_commons/web_address.h"
#include "qv_commons/web_safety.h"

#include <QDebug>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

QVSafeWebPage::QVSafeWebPage(QObject *parent, bool mediaNeedsGesture)
    // The default profile is off the record: pages keep no cookies on disk.
    : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent)
{
    qv::applyWebSafety(settings(), /*localStorage=*/true, mediaNeedsGesture);
    // Permission requests (camera, location, ...) stay unanswered, which denies them.
}

bool QVSafeWebPage::isAllowedAddress(const QUrl &url)
{
    return isWebAddress(url);
}

bool QVSafeWebPage::loadAddress(const QUrl &url)
{
    if (!isAllowedAddress(url)) {
        qWarning().noquote() << "Web view: address refused (only http and https are loaded):"
                             << url.toDisplayString();
        return false;
    }
    load(url);
    return true;
}

void QVSafeWebPage::loadHtml(const QString &html)
{
    setHtml(html, QUrl());
}

bool QVSafeWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (isAllowedAddress(url))
        return true;
    const QString scheme = url.scheme().toLower();
    // Our own setHtml() arrives as a typed data: navigation; about:blank frames are inert.
    if (scheme == QLatin1String("about"))
        return true;
    if (scheme == QLatin1String("data") && isMainFrame && type == NavigationTypeTyped)
        return true;
    qWarning().noquote() << "Web view: navigation refused:" << url.toDisplayString();
    return false;
}

QWebEnginePage *QVSafeWebPage::createWindow(WebWindowType)
{
    return nullptr; // no pop-ups, no new tabs
}
