#include "qv_commons/web_graphics.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QVariant>

// Exported by Qt Gui (what its start-up uses for the shared context).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace qv {

namespace {
// On the application object: each web module carries its own copy of this
// library, and all of them must read what the program chose.
constexpr char kChoiceProperty[] = "qvWebGraphicsOnGpu";
} // namespace

WebGraphics chooseWebGraphics(std::optional<bool> forced, bool gpuPresent)
{
    return forced.value_or(gpuPresent) ? WebGraphics::Gpu : WebGraphics::Software;
}

void useWebGraphics(WebGraphics graphics)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    app->setProperty(kChoiceProperty, graphics == WebGraphics::Gpu);
    if (graphics == WebGraphics::Gpu)
        shareGraphicsContexts();
}

WebGraphics webGraphics()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && app->property(kChoiceProperty).toBool() ? WebGraphics::Gpu : WebGraphics::Software;
}

void prepareWindowForWebViews(QWidget *window)
{
    if (webGraphics() != WebGraphics::Gpu || !window || window->testAttribute(Qt::WA_WState_Created))
        return;
    // Qt picks a window's surface when it makes it, from whether a child of
    // it draws into a texture. A web view on the OpenGL scene graph is one:
    // the first one put into a window made without such a child makes Qt
    // destroy the window's surface and make another, and the window is blank
    // until it has painted again. A hidden child never draws; being there
    // when the window is made is all it does.
    auto *textureChild = new QOpenGLWidget(window);
    textureChild->setObjectName(QStringLiteral("webViewSurfaceHolder"));
    textureChild->hide();
}

// The web engine needs one GL context that all its views share, made before
// its first view (without it the first view crashes). Qt makes it at
// start-up when asked by an attribute, but then every start loads the
// system's OpenGL, tens of MiB, even one that never shows web content. So it
// is made here, the way Qt would, once: at the choice for the GPU, else
// before the first web module is loaded.
void shareGraphicsContexts()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    // Set even when it fails, as Qt's start-up does: the web engine then
    // says what it lacks.
    if (!context->create())
        qWarning().noquote() << "No OpenGL context could be made for the web views";
    qt_gl_set_global_share_context(context);
    QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
}

QString sharedContextRenderer()
{
    shareGraphicsContexts();
    QOpenGLContext *context = QOpenGLContext::globalShareContext();
    if (!context || !context->isValid())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (!context->makeCurrent(&surface))
        return {};
    const auto *renderer = reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER));
    const QString name = renderer ? QString::fromLatin1(renderer) : QString();
    context->doneCurrent();
    return name;
}

} // namespace qv
