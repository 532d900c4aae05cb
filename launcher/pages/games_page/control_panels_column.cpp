#include "launcher/pages/games_page/control_panels_column.h"

#include "launcher/pages/games_page/control_panel.h"

#include <QPaintEvent>
#include <QPainter>

void ControlPanelsColumn::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    for (QObject *child : children()) {
        auto *panel = qobject_cast<ControlPanel *>(child);
        if (!panel || panel->isHidden())
            continue;
        const QRect where = panel->shadowGeometry();
        const QRegion asked = event->region() & where;
        if (asked.isEmpty())
            continue;
        // Piece by piece: under the Start frame's clip of many bands, Qt's
        // raster engine hands the whole picture to its thread pool on every
        // frame of the rainbow.
        const QPixmap shadow = panel->shadowPixmap(devicePixelRatioF());
        for (const QRect &r : asked) {
            painter.setClipRect(r);
            painter.drawPixmap(where.topLeft(), shadow);
        }
    }
}
