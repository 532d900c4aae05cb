#pragma once
// The router: every page by route name and path, one page shown at a time
// (a navigation replaces it, there is no stack), route and query parameters
// read through the page-parameter forms, and the page transition taken from
// the navigation's extra map.
#include "launcher/backend/schema/util/serialization_util.h"
#include "launcher/quorvin/nav/transition_info.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class AppStateNotifier;
class QWidget;

// The router's state of one navigation.
struct QVRouteState
{
    QString location;      // path with query, as navigated to
    QString path;          // the matched route's path
    QVariantMap pathParameters;
    QMap<QString, QString> queryParameters;
    QVariantMap extra;
    QString pageKey;
    QString name;          // route name; empty for the error page

    QVariantMap extraMap() const { return extra; }
    // Path parameters, then query parameters, then the extra map; later wins.
    QVariantMap allParams() const;
    TransitionInfo transitionInfo() const;
};

// Turns a parameter's text into its value; none counts as a failure.
using AsyncParamLoader = std::function<std::optional<QVariant>(const QString &text)>;

class QVParameters
{
public:
    QVParameters(QVRouteState state, QMap<QString, AsyncParamLoader> asyncParams = {});

    const QVRouteState &state() const { return m_state; }
    // The loaded value, else the text read as `type`, else the extra value
    // unchanged; an invalid QVariant when the navigation lacks the name.
    QVariant getParam(const QString &name, ParamType type) const;
    template<class T>
    std::optional<T> getParamAs(const QString &name, ParamType type) const
    {
        const QVariant value = getParam(name, type);
        if (!value.isValid() || !value.canConvert<T>())
            return std::nullopt;
        return value.value<T>();
    }

    bool hasFutures() const;
    bool isAsyncParam(const QString &name, const QVariant &value) const;
    // Runs every loader; true when each gave a value.
    bool completeFutures();

private:
    QVRouteState m_state;
    QMap<QString, AsyncParamLoader> m_asyncParams;
    QVariantMap m_futureParamValues;
};

struct QVRoute
{
    QString name;
    QString path;
    QMap<QString, AsyncParamLoader> asyncParams;
    std::function<QWidget *(QWidget *context, const QVParameters &params)> builder;
    QList<QVRoute> routes;
    // Built again when the router's notifier notifies (the splash route).
    bool followsNotifier = false;
};

class QVRouter : public QObject
{
    Q_OBJECT
public:
    // Pages are shown inside `pageHost`, which the router fills alone.
    QVRouter(AppStateNotifier *notifier, QList<QVRoute> routes, QWidget *pageHost, QObject *parent = nullptr);
    ~QVRouter() override;

    // The router of the running launcher (the last one made), or null.
    static QVRouter *instance();

    // Goes to a location ("/kb?id=12"); one that matches no route shows the error page.
    void go(const QString &location, const QVariantMap &extra = {});
    // By route name; false (and nothing shown) for an unknown name.
    bool goNamed(const QString &name, const QVariantMap &pathParameters = {},
                 const QMap<QString, QString> &queryParameters = {}, const QVariantMap &extra = {});

    const QVRouteState &currentState() const { return m_state; }
    QString currentRouteName() const { return m_state.name; }
    QString currentLocation() const { return m_state.location; }
    QWidget *currentPage() const { return m_page; }
    const QList<QVRoute> &routes() const { return m_routes; }
    // The transition the current page was shown with.
    TransitionInfo currentTransition() const { return m_transition; }

signals:
    // After each page change, with the route name ("" for the error page).
    void pageChanged(const QString &name);

private:
    const QVRoute *findByName(const QString &name) const;
    const QVRoute *match(const QString &path, QVariantMap *pathParameters) const;
    void show(const QVRoute *route, QVRouteState state);
    void refresh();

    QList<QVRoute> m_routes;
    QVRoute m_errorRoute;
    QPointer<QWidget> m_pageHost;
    QPointer<QWidget> m_page;
    QVRouteState m_state;
    TransitionInfo m_transition;
    const QVRoute *m_currentRoute = nullptr;
    quint64 m_pageCounter = 0;
};

// What screens call: the go-by-name of the running router, with the zero-length
// fade every launcher navigation uses unless `extra` says otherwise.
bool goNamed(const QString &name, const QVariantMap &extra = instantFadeExtra(),
             const QMap<QString, QString> &queryParameters = {});
