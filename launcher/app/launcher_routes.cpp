/*
 * Builds the route table: a start route that picks the splash or the starting page from the
 * notifier, eight plain page routes and a knowledge base route that reads its ids from parameters.
 * The openable view drops underscore-named routes from a table built without a notifier and serves
 * both for listing names and for resolving typed text, while createRouter builds the router from
 * the full table and moves it to the start.
 */
#include "launcher/app/launcher_routes.h"

#include "knowledge_base_oijrvm/pages/demo_knowledge_base_page/demo_knowledge_base_page_widget.h"
#include "knowledge_base_oijrvm/pages/library_routes.h"
#include "launcher/pages/devices_page/devices_page_widget.h"
#include "launcher/pages/games_page/games_page_widget.h"
#include "launcher/pages/news_page/news_page_widget.h"
#include "launcher/pages/settings_page/settings_page_widget.h"
#include "launcher/pages/starting_page/starting_page_widget.h"
#include "launcher/pages/support_page/support_page_widget.h"
#include "launcher/pages/versions_page/versions_page_widget.h"
#include "launcher/pages/wiki_page/wiki_page_widget.h"
#include "launcher/quorvin/nav/app_state_notifier.h"
#include "launcher/quorvin/nav/splash_page.h"

#include <QPointer>

namespace {
// Each call of the builder makes a new Page parented to the host context; route parameters are
// ignored.
template<class Page>
QVRoute plainRoute(const QString &name, const QString &path)
{
    return {name, path, {}, [](QWidget *context, const QVParameters &) -> QWidget * { return new Page(context); }, {}};
}
// The start route ("_initialize", the splash, then the starting page) is the
// router's own: "StartingPage" opens that page.
QList<QVRoute> openableRoutes()
{
    // Built with no notifier only to read names and paths; the start route, the one that would use
    // it, is dropped below.
    QList<QVRoute> routes = launcherRoutes(nullptr);
    routes.removeIf([](const QVRoute &route) { return route.name.startsWith(QLatin1Char('_')); });
    return routes;
}
} // namespace

QList<QVRoute> launcherRoutes(AppStateNotifier *notifier)
{
    initializeRoutes();
    // Guarded, so a builder that runs with no notifier, or after it is gone, makes the starting
    // page instead of reading a dead object.
    QPointer<AppStateNotifier> guard(notifier);
    QVRoute initial{QStringLiteral("_initialize"), QStringLiteral("/"), {},
                    [guard](QWidget *context, const QVParameters &) -> QWidget * {
                        if (guard && guard->showSplashImage)
                            return new SplashPage(context);
                        return new StartingPageWidget(context);
                    },
                    {}, true};
    QVRoute knowledgeBase{DemoKnowledgeBasePageWidget::routeName, DemoKnowledgeBasePageWidget::routePath, {},
                          [](QWidget *context, const QVParameters &params) -> QWidget * {
                              // Both ids are read from the route parameters "id" and "partnerID"
                              // as integers.
                              return new DemoKnowledgeBasePageWidget(
                                  params.getParamAs<qint64>(QStringLiteral("id"), ParamType::Int),
                                  params.getParamAs<qint64>(QStringLiteral("partnerID"), ParamType::Int), context);
                          },
                          {}};
    return {
        initial,
        plainRoute<SupportPageWidget>(QStringLiteral("SupportPage"), QStringLiteral("/supportPage")),
        plainRoute<VersionsPageWidget>(QStringLiteral("VersionsPage"), QStringLiteral("/versionsPage")),
        plainRoute<NewsPageWidget>(QStringLiteral("NewsPage"), QStringLiteral("/newsPage")),
        plainRoute<SettingsPageWidget>(QStringLiteral("SettingsPage"), QStringLiteral("/settingsPage")),
        plainRoute<GamesPageWidget>(QStringLiteral("GamesPage"), QStringLiteral("/gamesPage")),
        plainRoute<WikiPageWidget>(QStringLiteral("WikiPage"), QStringLiteral("/wikiPage")),
        plainRoute<DevicesPageWidget>(QStringLiteral("DevicesPage"), QStringLiteral("/devicesPage")),
        plainRoute<StartingPageWidget>(QStringLiteral("StartingPage"), QStringLiteral("/startingPage")),
        knowledgeBase,
    };
}

QStringList openableRouteNames()
{
    QStringList names;
    for (const QVRoute &route : openableRoutes())
        names << route.name;
    return names;
}

std::optional<QString> openableRouteName(const QString &text)
{
    for (const QVRoute &route : openableRoutes())
        if (text.compare(route.name, Qt::CaseInsensitive) == 0 || text.compare(route.path, Qt::CaseInsensitive) == 0)
            return route.name;
    return std::nullopt;
}

QVRouter *createRouter(AppStateNotifier *notifier, QWidget *pageHost, QObject *parent, const QString &start)
{
    auto *router = new QVRouter(notifier, launcherRoutes(notifier), pageHost, parent);
    // Empty goes to "/" with the router's usual transition; a path or a name goes there with the
    // instant fade, and a name goNamed rejects falls back to "/".
    if (start.isEmpty())
        router->go(QStringLiteral("/"));
    else if (start.startsWith(QLatin1Char('/')))
        router->go(start, instantFadeExtra());
    else if (!router->goNamed(start, {}, {}, instantFadeExtra()))
        router->go(QStringLiteral("/"));
    return router;
}

