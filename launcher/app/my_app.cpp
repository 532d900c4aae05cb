#include "launcher/app/my_app.h"

#include "launcher/custom_code/desktop/desktop_shell.h"
#include "launcher/quorvin/nav/app_state_notifier.h"
#include "launcher/app/launcher_routes.h"
#include "launcher/quorvin/nav/nav.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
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

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pageHost = new QWidget(this);
    m_pageHost->setObjectName(QStringLiteral("pageHost"));
    layout->addWidget(m_pageHost);

    AppStateNotifier *notifier = AppStateNotifier::instance();
    m_router = createRouter(notifier, m_pageHost, this, startRoute);
    QPointer<AppStateNotifier> guard(notifier);
    QTimer::singleShot(kSplashMs, this, [this, guard] {
        runFirstFrameWork();
        if (guard && guard->showSplashImage)
            guard->stopShowingSplashImage();
    });

    desktop_shell::setMainWindow(this);
    desktop_shell::runWindowSetup(this);
}

MyApp::~MyApp() = default;

MyApp *MyApp::of(const QWidget *context)
{
    return context ? qobject_cast<MyApp *>(context->window()) : nullptr;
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
