#pragma once
// What the router refreshes on: for now only whether the splash is still shown.
#include <QObject>

class AppStateNotifier : public QObject
{
    Q_OBJECT
public:
    static AppStateNotifier *instance();

    bool showSplashImage = true;
    // Once, from true to false; notifies.
    void stopShowingSplashImage();

signals:
    void changed();
};
