#pragma once
// The launcher's route table: the one place that names every page, above the
// pages and the router, so neither has to know the other.
#include "launcher/quorvin/nav/nav.h"

#include <QList>
#include <QString>

class AppStateNotifier;
class QObject;
class QWidget;

// The launcher's route table, in the router's order.
QList<QVRoute> launcherRoutes(AppStateNotifier *notifier);
// The router with the launcher's routes, showing `start` at once (a route
// name or a path; empty: "/"). An unknown name shows "/".
QVRouter *createRouter(AppStateNotifier *notifier, QWidget *pageHost, QObject *parent = nullptr,
                       const QString &start = {});
