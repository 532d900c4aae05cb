#pragma once
// Every engine view of both web modules is made here. The engine draws its
// views through Qt Quick; on Quick's default (OpenGL) scene graph a view is a
// texture child, and the first one in a window makes Qt destroy the window's
// native surface and make an OpenGL one in its place: the whole window is
// blank until it has painted again (a third of a second on a calm PC,
// seconds beside busy processes). On the software scene graph a view paints
// as any widget does and the window keeps its surface; the start-up makes no
// OpenGL surface either. Header-only, so only a module that links the web
// engine includes it.
#include <QQuickWindow>
#include <QWebEngineView>

namespace qv {

inline QWebEngineView *newWebEngineView(QWidget *parent = nullptr)
{
    // Before the engine starts and before its first Quick scene; set once
    // for the process (both modules come here).
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return new QWebEngineView(parent);
}

} // namespace qv
