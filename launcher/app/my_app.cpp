#include "launcher/app/my_app.h"

#include "launcher/custom_code/desktop/desktop_shell.h"
#include "launcher/quorvin/nav/app_state_notifier.h"
#include "launcher/app/launcher_routes.h"
#include "launcher/quorvin/nav/nav.h"
#include "qv_commons/web_graphics.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {
constexpr int kSplashMs = 1000;
}

MyApp::MyApp(QWidget *parent, const QString &startRoute) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("MyApp"));
    setWindowTitle(QStringLiteral("LAUNCHER"));
    setMinimumSize(1024, 800);
    resize(1024, 800);
    // Before the first show: a first web view on the GPU then keeps the window's surface.
    qv::prepareWindowForWebViews(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pageHost = new QWidget(this);
    m_pageHost->setObjectName(QStringLiteral("pageHost"));
    layout->addWidget(m_pageHost);

    AppStateNotifier *notifier = AppStateNotifier::instance();
    m_router = createRouter(notifier, m_pageHost, this, startRoute);
    QTimer::singleShot(kSplashMs, this, &MyApp::endSplash);

    desktop_shell::setMainWindow(this);
    desktop_shell::runWindowSetup(this);
}

MyApp::~MyApp() = default;

MyApp *MyApp::of(const QWidget *context)
{
    return context ? qobject_cast<MyApp *>(context->window()) : nullptr;
}

void MyApp::endSplash()
{
    runFirstFrameWork();
    // Before the splash stops: a route the splash routes on would make the
    // starting page, and its first reads, only to leave it.
    if (!m_routeAfterSplash.isEmpty())
        m_router->goNamed(std::exchange(m_routeAfterSplash, {}), {}, {}, instantFadeExtra());
    AppStateNotifier *notifier = AppStateNotifier::instance();
    if (notifier->showSplashImage)
        notifier->stopShowingSplashImage();
}

bool MyApp::splashShown() const
{
    const QVRoute *shown = nullptr;
    for (const QVRoute &route : m_router->routes())
        if (route.name == m_router->currentRouteName())
            shown = &route;
    return shown && shown->followsNotifier && AppStateNotifier::instance()->showSplashImage;
}

void MyApp::openRoute(const QString &name)
{
    if (splashShown())
        m_routeAfterSplash = name;
    // Asked again for the page it shows: kept as it is, not made anew.
    else if (m_router->currentRouteName() != name)
        m_router->goNamed(name, {}, {}, instantFadeExtra());
}

void MyApp::bringToFront(const QString &route)
{
    desktop_shell::showMainWindow();
    if (!route.isEmpty())
        openRoute(route);
}

void MyApp::runAfterFirstFrame(std::function<void()> work)
{
    m_afterFirstFrame = std::move(work);
}

void MyApp::runFirstFrameWork()
{
    if (std::function<void()> work = std::exchange(m_afterFirstFrame, {}))
        work();
}

void MyApp::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // A zero timer runs once this paint is flushed to the screen.
    if (m_afterFirstFrame)
        QTimer::singleShot(0, this, &MyApp::runFirstFrameWork);
}

void MyApp::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit closed();
    if (m_quitOnClose)
        QCoreApplication::quit();
}
