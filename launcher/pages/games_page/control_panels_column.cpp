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
        if (event->region().intersects(where))
            painter.drawPixmap(where.topLeft(), panel->shadowPixmap(devicePixelRatioF()));
    }
}
