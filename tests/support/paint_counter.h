#pragma once
// Counts the paint events each widget of the application receives while it
// lives, to tell what a frame repaints.
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

namespace testsupport {

class PaintCounter : public QObject
{
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    int of(const QWidget *widget) const { return m_paints.value(widget); }
    // Paints of `widget` and everything inside it.
    int within(const QWidget *widget) const
    {
        int n = of(widget);
        for (const QWidget *w : widget->findChildren<QWidget *>())
            n += of(w);
        return n;
    }
    // Everything `widget` was asked to paint, in its own coordinates.
    QRegion regionOf(const QWidget *widget) const { return m_regions.value(widget); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const auto *widget = static_cast<QWidget *>(watched);
            ++m_paints[widget];
            m_regions[widget] += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }

private:
    QHash<const QWidget *, int> m_paints;
    QHash<const QWidget *, QRegion> m_regions;
};

} // namespace testsupport
