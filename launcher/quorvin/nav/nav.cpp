/*
 * Shows one page at a time in a stacked layout on the host widget. Routes are matched on
 * slash-separated segments, where a ":name" segment captures a path parameter; go() parses a
 * location, while goNamed() builds one from a route name and its parameters. show() builds the
 * page through the route's builder, replaces the previous page, optionally fades the new one in,
 * records the state and emits pageChanged. The most recently built router becomes the global
 * instance behind the free goNamed(), and a change from AppStateNotifier rebuilds the current page
 * when its route follows the notifier.
 */
#include "launcher/quorvin/nav/nav.h"

#include "launcher/quorvin/nav/app_state_notifier.h"

#include <QGraphicsOpacityEffect>
#include <QLoggingCategory>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>

Q_LOGGING_CATEGORY(qvRouterLog, "qv.router")

namespace {
// A QPointer, so instance() returns null once the router is destroyed.
QPointer<QVRouter> g_router;
}

QVariantMap QVRouteState::allParams() const
{
    // Later inserts overwrite earlier ones, so for one name extra beats query, which beats path:
    // path id=3 with query id=7 gives 7.
    QVariantMap all = pathParameters;
    for (auto it = queryParameters.cbegin(); it != queryParameters.cend(); ++it)
        all.insert(it.key(), it.value());
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

TransitionInfo QVRouteState::transitionInfo() const
{
    // The first key holding exactly a TransitionInfo wins; a value that merely converts to one, or
    // anything else, falls through to the app default.
    for (const char *key : {TransitionInfo::kKey, TransitionInfo::kLibraryKey}) {
        const QVariant value = extra.value(QString::fromLatin1(key));
        if (value.canConvert<TransitionInfo>() && value.metaType() == QMetaType::fromType<TransitionInfo>())
            return value.value<TransitionInfo>();
    }
    return TransitionInfo::appDefault();
}

QVParameters::QVParameters(QVRouteState state, QMap<QString, AsyncParamLoader> asyncParams)
    : m_state(std::move(state)), m_asyncParams(std::move(asyncParams))
{
}

QVariant QVParameters::getParam(const QString &name, ParamType type) const
{
    // A value produced by an async loader takes precedence over the raw parameter it came from.
    if (m_futureParamValues.contains(name))
        return m_futureParamValues.value(name);
    const QVariantMap all = m_state.allParams();
    if (!all.contains(name))
        return {};
    const QVariant value = all.value(name);
    // Only strings go through deserializeParam with the requested type; values of any other type,
    // as from extra, are returned as stored.
    if (value.metaType() == QMetaType::fromType<QString>())
        return deserializeParam(value.toString(), type, false);
    return value;
}

bool QVParameters::isAsyncParam(const QString &name, const QVariant &value) const
{
    // A parameter counts as async only while still a string under a name that has a loader.
    return m_asyncParams.contains(name) && value.metaType() == QMetaType::fromType<QString>();
}

bool QVParameters::hasFutures() const
{
    const QVariantMap all = m_state.allParams();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (isAsyncParam(it.key(), it.value()))
            return true;
    }
    return false;
}

bool QVParameters::completeFutures()
{
    // Each loader's failure, whether an empty result or an exception of any type, only clears this
    // flag; the other loaded values are still kept.
    bool all = true;
    const QVariantMap params = m_state.allParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (!isAsyncParam(it.key(), it.value()))
            continue;
        std::optional<QVariant> loaded;
        try {
            loaded = m_asyncParams.value(it.key())(it.value().toString());
        } catch (...) {
            loaded.reset();
        }
        if (loaded)
            m_futureParamValues.insert(it.key(), *loaded);
        else
            all = false;
    }
    return all;
}

QVRouter::QVRouter(AppStateNotifier *notifier, QList<QVRoute> routes, QWidget *pageHost, QObject *parent)
    : QObject(parent), m_routes(std::move(routes)), m_pageHost(pageHost)
{
    // The host keeps this layout; show() casts the host's layout back to QStackedLayout.
    g_router = this;
    auto *layout = new QStackedLayout(pageHost);
    layout->setContentsMargins(0, 0, 0, 0);
    // Any location that matches no route shows what "/" shows.
    if (const QVRoute *initial = match(QStringLiteral("/"), nullptr)) {
        m_errorRoute = *initial;
        m_errorRoute.name.clear();
    }
    if (notifier)
        connect(notifier, &AppStateNotifier::changed, this, &QVRouter::refresh);
}

QVRouter::~QVRouter() = default;

QVRouter *QVRouter::instance()
{
    return g_router;
}

const QVRoute *QVRouter::findByName(const QString &name) const
{
    for (const QVRoute &route : m_routes) {
        if (route.name == name)
            return &route;
    }
    return nullptr;
}

const QVRoute *QVRouter::match(const QString &path, QVariantMap *pathParameters) const
{
    // Empty segments are skipped, so "/a//b/" matches like "a/b". Routes are tried in list order
    // and the first match wins.
    const QStringList wanted = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QVRoute &route : m_routes) {
        const QStringList pattern = route.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (pattern.size() != wanted.size())
            continue;
        QVariantMap found;
        bool same = true;
        // Pattern "/game/:id" against "/game/42" captures id="42"; the first literal mismatch ends
        // the loop.
        for (qsizetype i = 0; i < pattern.size() && same; ++i) {
            if (pattern[i].startsWith(QLatin1Char(':')))
                found.insert(pattern[i].mid(1), wanted[i]);
            else
                same = pattern[i] == wanted[i];
        }
        if (same) {
            // The caller's map is only written when a route matches.
            if (pathParameters)
                *pathParameters = found;
            return &route;
        }
    }
    return nullptr;
}

void QVRouter::go(const QString &location, const QVariantMap &extra)
{
    const QUrl url(location);
    QVRouteState state;
    state.location = location;
    state.extra = extra;
    const QUrlQuery query(url);
    // Query values are fully decoded: "/search?q=a%20b" gives q="a b".
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        state.queryParameters.insert(key, value);
    const QVRoute *route = match(url.path(), &state.pathParameters);
    if (!route) {
        qCDebug(qvRouterLog) << "no route for" << location << "- showing the error page";
        show(&m_errorRoute, state);
        return;
    }
    show(route, state);
}

bool QVRouter::goNamed(const QString &name, const QVariantMap &pathParameters,
                       const QMap<QString, QString> &queryParameters, const QVariantMap &extra)
{
    const QVRoute *route = findByName(name);
    if (!route) {
        qWarning().noquote() << "No route named" << name;
        return false;
    }
    QStringList segments;
    for (const QString &segment : route->path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Parameter values are percent-encoded into the location; a missing value gives an empty
        // segment, so "/game/:id" without id becomes "/game/".
        segments << (segment.startsWith(QLatin1Char(':'))
                         ? QString::fromLatin1(QUrl::toPercentEncoding(pathParameters.value(segment.mid(1)).toString()))
                         : segment);
    }
    QUrl url;
    url.setPath(QLatin1Char('/') + segments.join(QLatin1Char('/')));
    QUrlQuery query;
    for (auto it = queryParameters.cbegin(); it != queryParameters.cend(); ++it)
        query.addQueryItem(it.key(), it.value());
    if (!query.isEmpty())
        url.setQuery(query);

    QVRouteState state;
    state.location = url.toString();
    // The state keeps the maps as passed, not values parsed back from the built location.
    state.pathParameters = pathParameters;
    state.queryParameters = queryParameters;
    state.extra = extra;
    show(route, state);
    return true;
}

void QVRouter::show(const QVRoute *route, QVRouteState state)
{
    if (!m_pageHost)
        return;
    state.name = route->name;
    state.path = route->path;
    // Every show, a refresh included, gets a fresh key: "page-1", then "page-2".
    state.pageKey = QStringLiteral("page-%1").arg(++m_pageCounter);
    qCDebug(qvRouterLog) << "showing" << state.location << "as" << (state.name.isEmpty() ? "error page" : state.name);

    QVParameters params(state, route->asyncParams);
    // No launcher route loads parameters asynchronously; a loader runs here
    // before the page is built, and a failed one leaves the value absent.
    if (params.hasFutures())
        params.completeFutures();
    // A missing builder, or one that returns null, still leaves a blank page, so the layout always
    // has a current widget.
    QWidget *page = route->builder ? route->builder(m_pageHost, params) : nullptr;
    if (!page)
        page = new QWidget;

    auto *layout = static_cast<QStackedLayout *>(m_pageHost->layout());
    // The old page may be the one whose handler navigates: delete it later.
    if (m_page) {
        m_page->hide();
        layout->removeWidget(m_page);
        m_page->deleteLater();
    }
    m_page = page;
    layout->addWidget(page);
    layout->setCurrentWidget(page);

    m_transition = state.transitionInfo();
    // Fades only with a transition of positive duration; the effect and animation are children of
    // the page and go with it.
    if (m_transition.hasTransition && m_transition.duration.count() > 0) {
        auto *effect = new QGraphicsOpacityEffect(page);
        effect->setOpacity(0.0);
        page->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", page);
        fade->setDuration(int(m_transition.duration.count()));
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::Linear);
        // Drop the effect once faded in: it would keep painting off-screen.
        connect(fade, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    page->show();
    // The state and route are recorded only after the new page is shown; listeners get the route
    // name, empty for the error page.
    m_state = state;
    m_currentRoute = route;
    emit pageChanged(state.name);
}

void QVRouter::refresh()
{
    // Pages that do not depend on the notifier keep their state.
    if (!m_currentRoute || !m_currentRoute->followsNotifier)
        return;
    // The stored state is shown again as a copy: a new page instance with a new key, replaying its
    // transition.
    QVRouteState state = m_state;
    show(m_currentRoute, state);
}

bool goNamed(const QString &name, const QVariantMap &extra, const QMap<QString, QString> &queryParameters)
{
    QVRouter *router = QVRouter::instance();
    if (!router) {
        qWarning().noquote() << "No router to go to" << name;
        return false;
    }
    // No path parameters are passed, so any ":" segment of the named route becomes empty.
    return router->goNamed(name, {}, queryParameters, extra);
}
