#pragma once
// Every engine view of both web modules is made here. The engine draws its
// views through Qt Quick, on the scene graph chosen at start (see
// web_graphics.h): OpenGL where the PC has a GPU, in a window made ready for
// it before its first show; else the software one, where a view paints as
// any widget does and nothing at start makes an OpenGL surface.
// Header-only, so only a module that links the web engine includes it.
#include "qv_commons/web_graphics.h"

#include <QQuickWindow>
#include <QWebEngineView>

namespace qv {

inline QWebEngineView *newWebEngineView(QWidget *parent = nullptr)
{
    // Before the engine starts and before its first Quick scene; set once
    // for the process (both modules come here; a second setting warns).
    // Quick's widget draws through OpenGL only, whatever the platform's
    // default. The software scene graph shows in its backend's name alone:
    // the graphics API still reads OpenGL then.
    if (webGraphics() == WebGraphics::Gpu) {
        if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL)
            QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    } else if (QQuickWindow::sceneGraphBackend() != QLatin1String("software")) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    return new QWebEngineView(parent);
}

} // namespace qv
