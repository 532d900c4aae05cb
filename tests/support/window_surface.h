#pragma once
// What a test of a window on a real display looks at: the native surfaces
// the window loses, and the share of its area that shows a colour on screen.
#include <QColor>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QWidget>

namespace testsupport {

// Counts the surfaces a window is about to lose (install it on its QWindow).
class SurfaceLossCounter : public QObject
{
public:
    int lost = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::PlatformSurface
            && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
                   == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            ++lost;
        return false;
    }
};

// The share of the screen's pixels under `widget` that have `colour`.
inline double shareOnScreen(QWidget *widget, QColor colour)
{
    const QRect area(widget->mapToGlobal(QPoint()), widget->size());
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                      area.height()).toImage();
    int hits = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            hits += shot.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    const int sampled = ((shot.width() + 3) / 4) * ((shot.height() + 3) / 4);
    return sampled ? double(hits) / sampled : 0;
}

} // namespace testsupport
