#include "launcher/pages/games_page/start_frame_cover.h"

#include "launcher/custom_code/widgets/rainbow_animated_widget.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {
// The frame's ink lies within this distance of the panel's edges; what
// repaints inside it (the Start button) is not under the ink.
constexpr int kRing = 16;
} // namespace

StartFrameCover::StartFrameCover(RainbowAnimatedWidget *rainbow, QWidget *parent)
    : QWidget(parent), m_rainbow(rainbow)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(QRect(m_rainbow->mapTo(parent, QPoint()), m_rainbow->size()));
    hide();
    connect(m_rainbow, &RainbowAnimatedWidget::frameRegionChanged, this, &StartFrameCover::followInk);
    m_rainbow->setCover(this, QRegion(m_rainbow->rect()));
    // What lies under the panel is painted through the panel's parent (the
    // shadows' column): a paint of it near the ink means the picture is old.
    if (parent->parentWidget())
        parent->parentWidget()->installEventFilter(this);
}

// Opaque only where it paints: the ink (an empty mask would be none).
void StartFrameCover::followInk()
{
    const QRegion ink = m_rainbow->frameRegion();
    if (ink.isEmpty()) {
        hide();
        return;
    }
    const QRegion mine = ink.translated(m_rainbow->mapTo(parentWidget(), QPoint()) - pos());
    if (mask() != mine)
        setMask(mine);
    if (isHidden()) {
        takePicture();
        show();
        raise();
    } else {
        takeLater();
    }
}

void StartFrameCover::takeLater()
{
    if (m_takeDue)
        return;
    m_takeDue = true;
    QMetaObject::invokeMethod(this, [this] {
        if (!m_takeDue)
            return;
        takePicture();
        update();
    }, Qt::QueuedConnection);
}

// The window as it shows here without the ink: taken while this widget
// paints nothing and hides nothing under it.
void StartFrameCover::takePicture()
{
    m_takeDue = false;
    QWidget *top = window();
    const qreal dpr = devicePixelRatioF();
    QImage picture(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    RainbowEffect *effect = m_rainbow->effect();
    m_taking = true;
    if (effect)
        effect->setInkShown(false);
    const bool opaque = testAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    const QRect here(mapTo(top, QPoint()), size());
    top->render(&picture, QPoint(), QRegion(here), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    if (effect)
        effect->setInkShown(true);
    m_taking = false;
    m_under = picture;
    ++m_picturesTaken;
}

bool StartFrameCover::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && !m_taking && isVisible()) {
        auto *column = static_cast<QWidget *>(watched);
        const QRect box(mapTo(column, QPoint()), size());
        const QRegion ring = QRegion(box) - QRegion(box.adjusted(kRing, kRing, -kRing, -kRing));
        if (static_cast<QPaintEvent *>(event)->region().intersects(ring))
            takeLater();
    }
    return QWidget::eventFilter(watched, event);
}

void StartFrameCover::paintEvent(QPaintEvent *event)
{
    if (m_taking)
        return;
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &r : event->region())
        p.drawImage(r, m_under, QRectF(QPointF(r.topLeft()) * m_under.devicePixelRatio(),
                                         QSizeF(r.size()) * m_under.devicePixelRatio()));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    RainbowEffect *effect = m_rainbow->effect();
    auto *box = effect ? qobject_cast<QWidget *>(effect->parent()) : nullptr;
    if (!box)
        return;
    p.translate(box->mapTo(window(), QPoint()) - mapTo(window(), QPoint()));
    effect->paintInk(&p);
}
