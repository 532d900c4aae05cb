#pragma once
// Whether this PC has a graphics adapter the web views can be drawn on, found
// without loading any graphics driver: Linux looks for a DRM render node this
// user may open, Windows for a DXGI adapter that is not a software one.
#include <QString>

namespace qv {

bool pcHasGpu();

// A render node (renderD*) in `deviceFolder` that opens for reading and
// writing. Linux keeps them in /dev/dri; Windows has none.
bool hasOpenableRenderNode(const QString &deviceFolder);

} // namespace qv
