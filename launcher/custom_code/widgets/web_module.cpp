#include "launcher/custom_code/widgets/web_module.h"

#include "launcher/custom_code/widgets/second_player.h"
#include "launcher/quorvin/quorvin_web_view.h"

QWidget *LauncherWebModule::createWebView(const QVWebViewParams &params, QWidget *parent)
{
    return new QuorvinWebView(params, parent);
}

QVVideoPlayer *LauncherWebModule::createVideoPlayer(const QVVideoPlayerParams &params, QWidget *parent)
{
    return new SecondPlayer(params, parent);
}
