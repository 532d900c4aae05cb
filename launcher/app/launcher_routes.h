#pragma once
// The launcher's route table: the one place that names every page, above the
// pages and the router, so neither has to know the other.
#include "launcher/quorvin/nav/nav.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AppStateNotifier;
class QObject;
class QWidget;

// The launcher's route table, in the router's order.
QList<QVRoute> launcherRoutes(AppStateNotifier *notifier);
// The route names an operator may open from outside (the command line, a
// later start): every route of the table but the router's own start route.
QStringList openableRouteNames();
// The openable route that `text` names, by route name or path in any case
// ("DevicesPage", "devicespage", "/devicesPage"); none for anything else.
std::optional<QString> openableRouteName(const QString &text);
// The router with the launcher's routes, showing `start` at once (a route
// name or a path; empty: "/"). An unknown name shows "/".
QVRouter *createRouter(AppStateNotifier *notifier, QWidget *pageHost, QObject *parent = nullptr,
                       const QString &start = {});
