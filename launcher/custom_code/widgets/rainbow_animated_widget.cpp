#include "launcher/custom_code/widgets/rainbow_animated_widget.h"

#include "qv_commons/widget_tree_watch.h"
#include "qv_theme/quorvin_theme.h"

#include <QChildEvent>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// A frame repaints bands of this height where the mask has ink, each band
// in as few rectangles as leave out gaps of kGap or more: fine enough to
// leave what lies inside an outline (a button over the frame) alone, and a
// handful of rectangles for the painting and the display; a region of one
// rectangle per run of ink cost more than the ink's whole bounding box.
constexpr int kBand = 8;
constexpr int kGap = 48;

// The bands of `mask` with ink, in logical coordinates.
QRegion inkBands(const QImage &mask)
{
    const double dpr = mask.devicePixelRatio();
    const int band = qMax(1, int(std::lround(kBand * dpr)));
    const int gap = qMax(1, int(std::lround(kGap * dpr)));
    QList<QRect> rects;
    std::vector<bool> inked(size_t(mask.width()));
    for (int top = 0; top < mask.height(); top += band) {
        const int bottom = qMin(mask.height(), top + band);
        std::fill(inked.begin(), inked.end(), false);
        for (int y = top; y < bottom; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
            for (int x = 0; x < mask.width(); ++x)
                if (qAlpha(line[x]) != 0)
                    inked[size_t(x)] = true;
        }
        const auto add = [&](int left, int right) {
            const QPoint from(int(std::floor(left / dpr)), int(std::floor(top / dpr)));
            const QPoint to(int(std::ceil(right / dpr)), int(std::ceil(bottom / dpr)));
            rects << QRect(from, to - QPoint(1, 1));
        };
        int runStart = -1, runEnd = -1;
        for (int x = 0; x < mask.width(); ++x) {
            if (!inked[size_t(x)])
                continue;
            if (runStart >= 0 && x - runEnd >= gap) {
                add(runStart, runEnd);
                runStart = -1;
            }
            if (runStart < 0)
                runStart = x;
            runEnd = x + 1;
        }
        if (runStart >= 0)
            add(runStart, runEnd);
    }
    QRegion bands;
    for (const QRect &r : rects)
        bands += r;
    return bands;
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
    if (box && box->parentWidget() && !m_maskDirty) {
        // The cover first: painted alone only while nothing painted through the window is dirty yet.
        QRegion rest = m_ink;
        if (m_cover && m_cover->isVisible()) {
            const QRegion covered = m_ink & m_covered;
            m_cover->update(covered.translated(box->mapTo(box->window(), QPoint()) - m_cover->mapTo(box->window(), QPoint())));
            rest -= covered;
        }
        if (!rest.isEmpty())
            box->parentWidget()->update(rest.translated(box->pos()));
    } else
        update();
}

void RainbowEffect::invalidateMask()
{
    m_maskDirty = true;
    update();
}

void RainbowEffect::draw(QPainter *painter)
{
    if (!m_inkShown)
        return;
    if (m_maskDirty) {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        // After the picture: what taking it sends the child is no change.
        m_maskDirty = false;
        ++m_masksTaken;
        m_mask = source.isNull() ? QImage()
                                 : source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_maskOffset = offset;
        m_ink = m_mask.isNull() ? QRegion() : inkBands(m_mask).translated(offset);
        emit inkChanged();
    }
    paintInk(painter);
}

void RainbowEffect::setCover(QWidget *cover, const QRegion &covered)
{
    m_cover = cover;
    m_covered = covered;
}

void RainbowEffect::paintInk(QPainter *painter)
{
    if (m_mask.isNull() || m_opacity <= 0)
        return;
    const double dpr = m_mask.devicePixelRatio();
    const double w = m_mask.width() / dpr;
    const double shift = w > 0 ? std::fmod(w * m_clock, w) : 0;

    QLinearGradient g(shift, 0, shift + w, 0);
    g.setSpread(QGradient::RepeatSpread);
    const QList<QColor> &c = colours();
    for (int i = 0; i < c.size(); ++i)
        g.setColorAt(i / 7.0, c[i]);

    if (m_frame.size() != m_mask.size())
        m_frame = QImage(m_mask.size(), QImage::Format_ARGB32_Premultiplied);
    m_frame.setDevicePixelRatio(dpr);
    // Band by band: Qt's raster engine hands a fill or copy of more than
    // about 96 lines to its thread pool, and waking it costs more than the
    // work; only the bands with ink are made and shown.
    const QRegion bands = m_ink.translated(-m_maskOffset);
    QPainter p(&m_frame);
    for (const QRect &r : bands) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(r, g);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn); // the child's alpha, rainbow colours
        p.drawImage(r, m_mask, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
    }
    p.end();
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    for (const QRect &r : bands)
        painter->drawImage(r.translated(m_maskOffset), m_frame,
                           QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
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
    qv::watchWidgetTree(m_box, this);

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

bool RainbowAnimatedWidget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        qv::watchWidgetTree(static_cast<QChildEvent *>(event)->child(), this);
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
        e->setCover(m_cover, m_covered.translated(-m_box->pos()));
        connect(e, &RainbowEffect::inkChanged, this, &RainbowAnimatedWidget::frameRegionChanged, Qt::QueuedConnection);
        m_box->setGraphicsEffect(e);
    } else {
        m_box->setGraphicsEffect(nullptr);
    }
    emit frameRegionChanged();
}

void RainbowAnimatedWidget::setCover(QWidget *cover, const QRegion &covered)
{
    m_cover = cover;
    m_covered = covered;
    if (RainbowEffect *e = effect())
        e->setCover(m_cover, m_covered.translated(-m_box->pos()));
    emit frameRegionChanged();
}
