/*
 * A Qt plugin class that makes web views and video players through QVWebContentFactory and keeps
 * one warm-up page.
 */
#pragma once
// The root object of the module "launcher_web": it makes the web views.
#include "launcher/quorvin/web_content.h"

#include <QObject>
#include <QPointer>

class QVSafeWebPage;

class LauncherWebModule : public QObject, public QVWebContentFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QVWebContentFactory_iid)
    Q_INTERFACES(QVWebContentFactory)
public:
    ~LauncherWebModule() override;
    QWidget *createWebView(const QVWebViewParams &params, QWidget *parent) override;
    QVVideoPlayer *createVideoPlayer(const QVVideoPlayerParams &params, QWidget *parent) override;
    void warmUp() override;

private:
    void releaseWarmPage();

    // Being a QPointer, it reads null after the first delete, so a second releaseWarmPage from
    // aboutToQuit or the destructor deletes nothing.
    QPointer<QVSafeWebPage> m_warmPage;
};
