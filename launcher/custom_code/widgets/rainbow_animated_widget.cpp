#include "launcher/custom_code/widgets/rainbow_animated_widget.h"

#include "qv_theme/quorvin_theme.h"

#include <QChildEvent>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace {
// The side of the cells a frame repaints: fine enough to leave what lies
// inside an outline (a button over the frame) alone, coarse enough that a
// frame is a handful of rectangles for the display, not one per run of ink.
constexpr int kCell = 8;

// The cells of `mask` with any ink, in logical coordinates.
QRegion cellsWithInk(const QImage &mask)
{
    const double dpr = mask.devicePixelRatio();
    const int cell = qMax(1, int(std::lround(kCell * dpr)));
    QList<QRect> rects;
    for (int top = 0; top < mask.height(); top += cell) {
        const int bottom = qMin(mask.height(), top + cell);
        for (int left = 0; left < mask.width(); left += cell) {
            const int right = qMin(mask.width(), left + cell);
            bool ink = false;
            for (int y = top; y < bottom && !ink; ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
                for (int x = left; x < right && !ink; ++x)
                    ink = qAlpha(line[x]) != 0;
            }
            if (ink) {
                const QPoint from(int(std::floor(left / dpr)), int(std::floor(top / dpr)));
                const QPoint to(int(std::ceil(right / dpr)), int(std::ceil(bottom / dpr)));
                rects << QRect(from, to - QPoint(1, 1));
            }
        }
    }
    QRegion cells;
    cells.setRects(rects.constData(), int(rects.size()));
    return cells;
}
} // namespace

const QList<QColor> &RainbowEffect::colours()
{
    return LightModeTheme::rainbow;
}

void RainbowEffect::setShift(double clockValue)
{
    m_clock = clockValue;
    repaintInk();
}

void RainbowEffect::setOpacity(double opacity)
{
    opacity = qBound(0.0, opacity, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    repaintInk();
}

void RainbowEffect::repaintInk()
{
    auto *box = qobject_cast<QWidget *>(parent());
    if (box && box->parentWidget() && !m_maskDirty)
        box->parentWidget()->update(m_ink.translated(box->pos()));
    else
        update();
}

void RainbowEffect::invalidateMask()
{
    m_maskDirty = true;
    update();
}

void RainbowEffect::draw(QPainter *painter)
{
    if (m_maskDirty) {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        // After the picture: what taking it sends the child is no change.
        m_maskDirty = false;
        ++m_masksTaken;
        m_mask = source.isNull() ? QImage()
                                 : source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_maskOffset = offset;
        m_ink = m_mask.isNull() ? QRegion() : cellsWithInk(m_mask).translated(offset);
    }
    if (m_mask.isNull() || m_opacity <= 0)
        return;
    const double dpr = m_mask.devicePixelRatio();
    const double w = m_mask.width() / dpr;
    const double h = m_mask.height() / dpr;
    const double shift = w > 0 ? std::fmod(w * m_clock, w) : 0;

    QLinearGradient g(shift, 0, shift + w, 0);
    g.setSpread(QGradient::RepeatSpread);
    const QList<QColor> &c = colours();
    for (int i = 0; i < c.size(); ++i)
        g.setColorAt(i / 7.0, c[i]);

    if (m_frame.size() != m_mask.size())
        m_frame = QImage(m_mask.size(), QImage::Format_ARGB32_Premultiplied);
    m_frame.setDevicePixelRatio(dpr);
    QPainter p(&m_frame);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRectF(0, 0, w, h), g);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn); // the child's alpha, rainbow colours
    p.drawImage(QPointF(0, 0), m_mask);
    p.end();
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->drawImage(m_maskOffset, m_frame);
    painter->restore();
}

RainbowAnimatedWidget::RainbowAnimatedWidget(double width, double height,
                                             std::function<QWidget *()> childBuilder, bool animate,
                                             QWidget *parent)
    : QWidget(parent), m_childBuilder(std::move(childBuilder)), m_animate(animate),
      m_box(new QWidget(this)), m_clock(new QVariantAnimation(this))
{
    // The box always takes the full available width.
    Q_UNUSED(width);
    setSizePolicy(QSizePolicy::Expanding,
                  std::isfinite(height) ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    if (std::isfinite(height))
        setFixedHeight(qMax(0, qRound(height)));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_box);
    auto *inner = new QVBoxLayout(m_box);
    inner->setContentsMargins(0, 0, 0, 0);
    watch(m_box);

    m_clock->setStartValue(0.0);
    m_clock->setEndValue(1.0);
    m_clock->setDuration(2000);
    m_clock->setLoopCount(-1);
    connect(m_clock, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (RainbowEffect *e = effect())
            e->setShift(v.toDouble());
    });
    m_clock->start();
    rebuild();
    applyEffect();
    followClock();
}

void RainbowAnimatedWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followClock();
}

void RainbowAnimatedWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    followClock();
}

// A clock someone stopped (a test holding a frame) is left stopped.
void RainbowAnimatedWidget::followClock()
{
    const bool run = m_animate && isVisible();
    if (run && m_clock->state() == QAbstractAnimation::Paused)
        m_clock->resume();
    else if (!run && m_clock->state() == QAbstractAnimation::Running)
        m_clock->pause();
}

void RainbowAnimatedWidget::setAnimate(bool animate)
{
    if (animate == m_animate)
        return;
    m_animate = animate;
    applyEffect();
    followClock();
}

void RainbowAnimatedWidget::rebuild()
{
    delete m_child;
    m_child = m_childBuilder ? m_childBuilder() : nullptr;
    if (m_child)
        m_box->layout()->addWidget(m_child);
}

RainbowEffect *RainbowAnimatedWidget::effect() const
{
    return qobject_cast<RainbowEffect *>(m_box->graphicsEffect());
}

void RainbowAnimatedWidget::setPaintOpacity(double opacity)
{
    m_opacity = qBound(0.0, opacity, 1.0);
    if (RainbowEffect *e = effect())
        e->setOpacity(m_opacity);
}

QRegion RainbowAnimatedWidget::frameRegion() const
{
    const RainbowEffect *e = effect();
    return e ? e->inkRegion().translated(m_box->pos()) : QRegion();
}

int RainbowAnimatedWidget::masksTaken() const
{
    const RainbowEffect *e = effect();
    return m_masksBefore + (e ? e->masksTaken() : 0);
}

void RainbowAnimatedWidget::childChanged()
{
    if (RainbowEffect *e = effect())
        e->invalidateMask();
}

void RainbowAnimatedWidget::watch(QObject *object)
{
    if (!object->isWidgetType())
        return;
    object->installEventFilter(this);
    for (QObject *child : object->children())
        watch(child);
}

bool RainbowAnimatedWidget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        watch(static_cast<QChildEvent *>(event)->child());
        childChanged();
        break;
    // What changes the child's shapes without a word from it: its size,
    // place and children, a new text layout (a label's text), its font and style.
    case QEvent::ChildRemoved:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::ContentsRectChange:
        childChanged();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void RainbowAnimatedWidget::applyEffect()
{
    if (RainbowEffect *old = effect())
        m_masksBefore += old->masksTaken();
    if (m_animate) {
        auto *e = new RainbowEffect(m_box);
        e->setShift(m_clock->currentValue().toDouble());
        e->setOpacity(m_opacity);
        m_box->setGraphicsEffect(e);
    } else {
        m_box->setGraphicsEffect(nullptr);
    }
}
