#include "launcher/custom_code/widgets/web_module.h"

#include "launcher/custom_code/widgets/second_player.h"
#include "launcher/quorvin/quorvin_web_view.h"
#include "launcher/quorvin/safe_web_page.h"

#include <QCoreApplication>

QWidget *LauncherWebModule::createWebView(const QVWebViewParams &params, QWidget *parent)
{
    return new QuorvinWebView(params, parent);
}

QVVideoPlayer *LauncherWebModule::createVideoPlayer(const QVVideoPlayerParams &params, QWidget *parent)
{
    return new SecondPlayer(params, parent);
}

LauncherWebModule::~LauncherWebModule()
{
    // A module unloaded after the application has no engine left to free it with.
    if (QCoreApplication::instance())
        releaseWarmPage();
}

void LauncherWebModule::warmUp()
{
    if (m_warmPage)
        return;
    // A page starts the engine's browser side and its first helper process;
    // kept for the run, so the engine never winds down to start again. Gone
    // before the application, as the engine's profile must outlive its pages.
    m_warmPage = new QVSafeWebPage(nullptr, /*mediaNeedsGesture=*/true);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &LauncherWebModule::releaseWarmPage);
    m_warmPage->loadHtml(QString());
}

void LauncherWebModule::releaseWarmPage()
{
    delete m_warmPage;
}
