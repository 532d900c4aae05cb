#pragma once
// What pages use of web content. The web engine is large (most of the
// launcher's memory and start time), so its views live in the module
// "launcher_web", loaded after the first frame (or when a page first shows
// one); nothing here links it.
#include "qv_theme/quorvin_theme.h"

#include <QColor>
#include <QString>
#include <QUrl>
#include <QtPlugin>
#include <functional>

class QWidget;

// A fixed-size view of one address (or of one HTML text).
struct QVWebViewParams
{
    QString content; // the address, or the HTML text when `html` is set
    double width = 80;
    double height = 80;
    bool html = false;

    // Field by field: joining the fields as text lets different pages collide.
    bool operator==(const QVWebViewParams &) const = default;
};

struct QVVideoPlayerParams
{
    QString videoUrl;
    QColor backgroundColor = QuorvinTheme::of().videoBackground;
    QColor loadingColor = QuorvinTheme::of().primary;
    double volume = 0; // 0..100
    bool removeScriptOnDispose = false;
    // Gaussian blur of the video (CSS px); 0 = sharp. A widget effect
    // would miss what the web view paints, so the page's script applies it.
    double blurSigma = 0;
};

// A video page that plays by itself and loops (the module's SecondPlayer).
class QVVideoPlayer
{
public:
    virtual ~QVVideoPlayer() = default;
    // The player itself, owned by the parent it was made with.
    virtual QWidget *widget() = 0;
    virtual const QVVideoPlayerParams &params() const = 0;
    // Only a new volume is applied to a running player.
    virtual void setParams(const QVVideoPlayerParams &params) = 0;
    // Called after every load of the page, with its outcome, while the player lives.
    virtual void onPageLoaded(std::function<void(bool ok)> handler) = 0;
};

class QVWebContentFactory
{
public:
    virtual ~QVWebContentFactory() = default;
    virtual QWidget *createWebView(const QVWebViewParams &params, QWidget *parent) = 0;
    virtual QVVideoPlayer *createVideoPlayer(const QVVideoPlayerParams &params, QWidget *parent) = 0;
    // Starts the engine (its profile and a hidden page) on the UI thread, for
    // a moment nobody waits on: the first view then costs what any page does.
    virtual void warmUp() = 0;
};

#define QVWebContentFactory_iid "com.holvane.launcher.WebContentFactory/2"
Q_DECLARE_INTERFACE(QVWebContentFactory, QVWebContentFactory_iid)

namespace web_content {
// The module's factory, loaded on the first call. Null when the module cannot
// be loaded: the reason is logged once and pages show no web content.
QVWebContentFactory *factory();
} // namespace web_content
