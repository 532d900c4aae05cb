#pragma once
// Whether this PC has a graphics adapter the web views can be drawn on. The
// first look loads no graphics driver: Linux looks for a DRM render node this
// user may open, Windows for a DXGI adapter that is not a software one. Only
// where it finds one is the OpenGL that then loads asked what draws.
#include <QString>

#include <functional>

namespace qv {

bool pcHasGpu();

// A render node (renderD*) in `deviceFolder` that opens for reading and
// writing. Linux keeps them in /dev/dri; Windows has none.
bool hasOpenableRenderNode(const QString &deviceFolder);

// Whether an OpenGL GL_RENDERER names one that draws on the CPU (Mesa's
// llvmpipe, softpipe and swrast, Windows' own, SwiftShader), or none at all.
bool isSoftwareRenderer(const QString &renderer);

// A GPU draws here: `adapterPresent` (pcHasGpu), and the OpenGL renderer
// `renderer` gives is not a software one. `renderer` loads the system's
// OpenGL, so it is asked only where an adapter is present.
bool gpuDrawsHere(bool adapterPresent, const std::function<QString()> &renderer);

} // namespace qv
