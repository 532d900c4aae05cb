#include "launcher/custom_code/widgets/web_module.h"

#include "launcher/custom_code/widgets/second_player.h"
#include "launcher/quorvin/quorvin_web_view.h"
#include "launcher/quorvin/safe_web_page.h"
#include "qv_commons/web_engine_view.h"

#include <QCoreApplication>

QWidget *LauncherWebModule::createWebView(const QVWebViewParams &params, QWidget *parent)
{
    return new QuorvinWebView(params, parent);
}

QVVideoPlayer *LauncherWebModule::createVideoPlayer(const QVVideoPlayerParams &params, QWidget *parent)
{
    return new SecondPlayer(params, parent);
}

void LauncherWebModule::warmUp()
{
    if (m_warm)
        return;
    // A page starts the engine's browser side and its first helper process;
    // kept for the run, so the engine never winds down to start again. Gone
    // before the application, as the engine's profile must outlive its pages.
    auto *page = new QVSafeWebPage(nullptr, /*mediaNeedsGesture=*/true);
    m_warm = page;
    // A view, never shown, makes what the first shown one would: Qt Quick's scene.
    QWebEngineView *view = qv::newWebEngineView();
    view->setPage(page);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, page, [page, view] {
        delete view;
        delete page;
    });
    page->loadHtml(QString());
}
