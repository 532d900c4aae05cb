#pragma once
// How the web views are drawn, chosen once at start before the first window
// is made: on the GPU through Qt Quick's OpenGL scene graph, or on the CPU
// through its software one. Both web modules read the choice.
#include <QString>

#include <optional>

class QWidget;

namespace qv {

enum class WebGraphics { Software, Gpu };

// What the operator forced (on: the GPU, off: the CPU), else the GPU where
// the PC has one.
WebGraphics chooseWebGraphics(std::optional<bool> forced, bool gpuPresent);

// Sets the choice for the process, once the application object is made and
// before the first window. The GPU also gets the GL context the web engine
// shares with the windows, made now, before any window, in the order Qt's
// AA_ShareOpenGLContexts would make it.
void useWebGraphics(WebGraphics graphics);
// The software scene graph unless useWebGraphics chose the GPU.
WebGraphics webGraphics();

// On the GPU: makes `window`, not yet shown, draw through OpenGL from its
// first show, so that its first web view finds the surface it needs. Does
// nothing on the CPU, where a web view paints as any widget does.
void prepareWindowForWebViews(QWidget *window);

// Makes the one GL context all web views share, if there is none yet.
void shareGraphicsContexts();

// The GL_RENDERER of that context, made now if need be (it loads the
// system's OpenGL); empty where none could be made or made current.
QString sharedContextRenderer();

} // namespace qv
