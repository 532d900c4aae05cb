#include "qv_commons/quorvin_animations.h"
#include "qv_theme/quorvin_theme.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {
AnimationEffect makeEffect(AnimationEffect::Kind kind, int delayMs, int durationMs, QEasingCurve curve,
                           double begin, double end)
{
    AnimationEffect e;
    e.kind = kind;
    e.delayMs = qMax(0, delayMs);
    e.durationMs = qMax(0, durationMs);
    e.curve = curve;
    e.begin = begin;
    e.end = end;
    return e;
}
} // namespace

AnimationEffect AnimationEffect::fade(int delayMs, int durationMs, QEasingCurve curve, double begin,
                                      double end)
{
    return makeEffect(Kind::Fade, delayMs, durationMs, curve, begin, end);
}

AnimationEffect AnimationEffect::move(int delayMs, int durationMs, QEasingCurve curve, QPointF begin,
                                      QPointF end)
{
    AnimationEffect e = makeEffect(Kind::Move, delayMs, durationMs, curve, 0, 1);
    e.beginOffset = begin;
    e.endOffset = end;
    return e;
}

AnimationEffect AnimationEffect::scale(int delayMs, int durationMs, QEasingCurve curve, double begin,
                                       double end)
{
    return makeEffect(Kind::Scale, delayMs, durationMs, curve, begin, end);
}

AnimationEffect AnimationEffect::shimmer(int delayMs, int durationMs, QEasingCurve curve, QColor color,
                                         double angle, double begin, double end)
{
    AnimationEffect e = makeEffect(Kind::Shimmer, delayMs, durationMs, curve, begin, end);
    e.color = color;
    e.angle = angle;
    return e;
}

AnimationEffect AnimationEffect::rotate(int delayMs, int durationMs, QEasingCurve curve,
                                        double beginTurns, double endTurns)
{
    return makeEffect(Kind::Rotate, delayMs, durationMs, curve, beginTurns, endTurns);
}

AnimationEffect AnimationEffect::flip(int delayMs, int durationMs, QEasingCurve curve, double beginTurns,
                                      double endTurns, double perspective)
{
    AnimationEffect e = makeEffect(Kind::Flip, delayMs, durationMs, curve, beginTurns, endTurns);
    e.perspective = perspective;
    return e;
}

double AnimationEffect::progressAt(double ms) const
{
    if (ms < delayMs)
        return curve.valueForProgress(0);
    if (durationMs <= 0 || ms >= endMs())
        return curve.valueForProgress(1);
    return curve.valueForProgress((ms - delayMs) / double(durationMs));
}

double AnimationEffect::valueAt(double ms) const
{
    const double p = progressAt(ms);
    return begin + (end - begin) * p;
}

QPointF AnimationEffect::offsetAt(double ms) const
{
    const double p = progressAt(ms);
    return beginOffset + (endOffset - beginOffset) * p;
}

AnimationInfo::AnimationInfo(EffectsBuilder effectsBuilder, bool loop, bool reverse)
    : loop(loop), reverse(reverse), m_builder(std::move(effectsBuilder))
{
}

const QList<AnimationEffect> &AnimationInfo::effects() const
{
    if (!m_effects)
        m_effects = m_builder ? m_builder() : QList<AnimationEffect>{};
    return *m_effects;
}

AnimationInfo buttonShimmerAnimation(QColor band)
{
    return AnimationInfo(
        [band] {
            return QList<AnimationEffect>{
                AnimationEffect::shimmer(5000, 600, QEasingCurve::InOutQuad, band, 0.524)};
        },
        /*loop=*/true, /*reverse=*/false);
}

AnimationInfo buttonShimmerAnimation(std::function<QColor()> bandSource)
{
    return AnimationInfo(
        [bandSource] {
            AnimationEffect e = AnimationEffect::shimmer(5000, 600, QEasingCurve::InOutQuad,
                                                         QuorvinTheme::of().shimmer, 0.524);
            e.colorSource = bandSource;
            return QList<AnimationEffect>{e};
        },
        true, false);
}

AnimationInfo pulsingFadeAnimation()
{
    return AnimationInfo(
        [] { return QList<AnimationEffect>{AnimationEffect::fade(0, 1000, QEasingCurve::InOutQuad)}; },
        /*loop=*/true, /*reverse=*/true);
}

namespace {
// The shimmer's band over its widget: the widget's top child, empty but
// while the effect draws the widget straight with a band showing.
class BandLayer : public QWidget
{
public:
    BandLayer(std::function<void(QPainter &)> paint, QWidget *element)
        : QWidget(element), m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(element->rect());
        show();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_paint(p);
    }

private:
    std::function<void(QPainter &)> m_paint;
};
} // namespace

PageLoadEffect::PageLoadEffect(const AnimationInfo &info, QWidget *element)
    : QGraphicsEffect(element), m_effects(info.effects()), m_element(element)
{
    for (const AnimationEffect &e : m_effects)
        m_cycleMs = qMax(m_cycleMs, e.endMs());

    // The clock's value is the time on the timeline; with reverse one run is
    // forward then backward.
    m_animation = new QVariantAnimation(this);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    m_animation->setStartValue(0.0);
    if (info.reverse) {
        m_animation->setDuration(2 * m_cycleMs);
        m_animation->setKeyValueAt(0.5, double(m_cycleMs));
        m_animation->setEndValue(0.0);
    } else {
        m_animation->setDuration(m_cycleMs);
        m_animation->setEndValue(double(m_cycleMs));
    }
    m_animation->setLoopCount(info.loop ? -1 : 1);
    // A frame that draws the widget as it is (the shimmer's band outside it,
    // full opacity, no move) is not drawn again, nor through a picture.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] {
        const bool plain = drawsPlain();
        if (!plain && m_drewPlain)
            m_maskDirty = true; // a new sweep: the shape may have changed unseen (a picture arrived)
        // Asked of the layer, the repaint also drops a picture Qt may keep
        // of the widget, which it would draw in place of the widget and band.
        if (!(plain && m_drewPlain)) {
            if (m_bandLayer)
                m_bandLayer->update();
            else
                update();
        }
        m_drewPlain = plain;
    });

    element->installEventFilter(this);
    if (element->isVisible())
        start();
}

PageLoadEffect::~PageLoadEffect()
{
    delete m_bandLayer;
}

double PageLoadEffect::timelineMs() const
{
    return m_animation->currentValue().toDouble();
}

void PageLoadEffect::start()
{
    if (m_started)
        return;
    m_started = true;
    m_animation->start();
}

bool PageLoadEffect::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_element)
        return QGraphicsEffect::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        m_maskDirty = true;
        start();
        break;
    case QEvent::ChildAdded:
        if (m_bandLayer)
            m_bandLayer->raise();
        m_maskDirty = true;
        break;
    case QEvent::Resize:
        if (m_bandLayer)
            m_bandLayer->setGeometry(m_element->rect());
        m_maskDirty = true;
        break;
    // What can change where the widget draws.
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::LanguageChange:
    case QEvent::ContentsRectChange:
        m_maskDirty = true;
        break;
    default:
        break;
    }
    return QGraphicsEffect::eventFilter(watched, event);
}

void PageLoadEffect::sourceChanged(ChangeFlags flags)
{
    m_maskDirty = true;
    // Only an installed effect draws its band on a layer: a clock alone adds
    // no widget to the one that draws itself.
    if ((flags & SourceAttached) && !m_bandLayer && m_element
        && std::any_of(m_effects.begin(), m_effects.end(),
                       [](const AnimationEffect &e) { return e.kind == AnimationEffect::Kind::Shimmer; }))
        m_bandLayer = new BandLayer([this](QPainter &p) { drawBandsThroughMask(p); }, m_element);
}

double PageLoadEffect::currentOpacity() const
{
    const double t = timelineMs();
    double opacity = 1;
    for (const AnimationEffect &e : m_effects)
        if (e.kind == AnimationEffect::Kind::Fade)
            opacity *= qBound(0.0, e.valueAt(t), 1.0);
    return opacity;
}

QTransform PageLoadEffect::currentTransform(const QRectF &bounds) const
{
    const double t = timelineMs();
    QPointF offset;
    double scale = 1, turns = 0, flipTurns = 0;
    for (const AnimationEffect &e : m_effects) {
        switch (e.kind) {
        case AnimationEffect::Kind::Move: offset += e.offsetAt(t); break;
        case AnimationEffect::Kind::Scale: scale *= e.valueAt(t); break;
        case AnimationEffect::Kind::Rotate: turns += e.valueAt(t); break;
        case AnimationEffect::Kind::Flip: flipTurns += e.valueAt(t); break;
        default: break;
        }
    }
    const QPointF c = bounds.center();
    QTransform tr;
    tr.translate(offset.x() + c.x(), offset.y() + c.y());
    if (turns != 0)
        tr.rotate(turns * 360.0);
    if (flipTurns != 0)
        tr.rotate(flipTurns * 360.0, Qt::YAxis);
    if (scale != 1)
        tr.scale(scale, scale);
    tr.translate(-c.x(), -c.y());
    return tr;
}

bool PageLoadEffect::bandShows() const
{
    const double t = timelineMs();
    for (const AnimationEffect &e : m_effects) {
        if (e.kind == AnimationEffect::Kind::Shimmer) {
            // The band runs from before the leading edge (progress 0) to past the trailing one (1).
            const double progress = e.valueAt(t);
            if (e.bandColor().alpha() != 0 && progress > 0 && progress < 1)
                return true;
        }
    }
    return false;
}

bool PageLoadEffect::keepsPlace() const
{
    return currentOpacity() >= 1 && currentTransform(QRectF(0, 0, 100, 100)).isIdentity();
}

bool PageLoadEffect::drawsPlain() const
{
    return !bandShows() && keepsPlace();
}

namespace {
bool nestsWithAnotherEffect(const QWidget *element)
{
    for (const QWidget *w = element->parentWidget(); w; w = w->parentWidget())
        if (w->graphicsEffect())
            return true;
    const QList<QWidget *> inside = element->findChildren<QWidget *>();
    return std::any_of(inside.begin(), inside.end(), [](const QWidget *w) { return w->graphicsEffect(); });
}
} // namespace

bool PageLoadEffect::drawsStraight() const
{
    // Nested with another effect, above or inside, Qt 6.4 puts the children
    // of nested effects in the wrong place when drawn straight. A fade needs
    // the picture too: a widget drawn straight opens a painter of its own,
    // without this one's opacity.
    return m_element && keepsPlace() && !nestsWithAnotherEffect(m_element);
}

void PageLoadEffect::fillBands(QPainter &painter, const QSizeF &size) const
{
    const double t = timelineMs();
    for (const AnimationEffect &e : m_effects) {
        if (e.kind != AnimationEffect::Kind::Shimmer)
            continue;
        const QColor band = e.bandColor();
        if (band.alpha() == 0)
            continue;
        const double progress = e.valueAt(t);
        // The band's centre runs from before the leading edge (-0.5) to past
        // the trailing one (1.5) along the band's direction.
        const QPointF dir(std::cos(e.angle), std::sin(e.angle));
        const double extent = std::abs(size.width() * dir.x()) + std::abs(size.height() * dir.y());
        const QPointF origin = dir.x() >= 0 ? QPointF(0, dir.y() >= 0 ? 0 : size.height())
                                            : QPointF(size.width(), dir.y() >= 0 ? 0 : size.height());
        const double centre = -0.5 + 2.0 * progress;
        const double half = 0.25;
        QLinearGradient g(origin + dir * (extent * (centre - half)), origin + dir * (extent * (centre + half)));
        QColor clear = band;
        clear.setAlpha(0);
        g.setColorAt(0, clear);
        g.setColorAt(0.5, band);
        g.setColorAt(1, clear);
        painter.fillRect(QRectF(QPointF(0, 0), size), g);
    }
}

void PageLoadEffect::takeMask()
{
    // Drawn by the widget, not taken with sourcePixmap(): Qt keeps that
    // picture and draws it in place of the widget, band layer and all, until
    // the widget changes.
    const double dpr = m_element->devicePixelRatioF();
    m_mask = QImage(m_element->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    m_mask.setDevicePixelRatio(dpr);
    m_mask.fill(Qt::transparent);
    m_element->render(&m_mask, QPoint(), QRegion(), QWidget::DrawChildren);
    m_maskDirty = false;
    // The band laid over the widget drawn straight is the band through the
    // widget's picture only where the widget is opaque: a widget of more than
    // a rim of see-through pixels (a glow, a drawing's smoothed strokes)
    // keeps the picture, or its band would come out stronger there.
    qsizetype seeThrough = 0, opaque = 0;
    for (int y = 0; y < m_mask.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(m_mask.constScanLine(y));
        for (int x = 0; x < m_mask.width(); ++x) {
            opaque += qAlpha(line[x]) == 255;
            seeThrough += qAlpha(line[x]) != 0 && qAlpha(line[x]) != 255;
        }
    }
    m_maskSeeThrough = seeThrough * 50 > opaque;
}

void PageLoadEffect::drawBandsThroughMask(QPainter &painter)
{
    if (!m_bandOverStraight || m_mask.isNull())
        return;
    const double dpr = m_mask.devicePixelRatio();
    if (m_bandFrame.size() != m_mask.size())
        m_bandFrame = QImage(m_mask.size(), QImage::Format_ARGB32_Premultiplied);
    m_bandFrame.setDevicePixelRatio(dpr);
    m_bandFrame.fill(Qt::transparent);
    QPainter p(&m_bandFrame);
    fillBands(p, QSizeF(m_mask.width() / dpr, m_mask.height() / dpr));
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn); // only where the element draws
    p.drawImage(0, 0, m_mask);
    p.end();
    painter.drawImage(0, 0, m_bandFrame);
}

void PageLoadEffect::draw(QPainter *painter)
{
    // Taking the widget's picture makes Qt walk every widget of the window
    // first; a frame that only moves a band is drawn straight, the band
    // layer painting it through the kept mask.
    if (drawsStraight()) {
        const bool band = m_bandLayer && bandShows();
        if (band && m_maskDirty)
            takeMask();
        if (!band || !m_maskSeeThrough) {
            m_bandOverStraight = band;
            drawSource(painter);
            m_bandOverStraight = false;
            return;
        }
    }
    QPoint offset;
    QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;

    if (bandShows()) {
        QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const double dpr = image.devicePixelRatio();
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop); // only where the element draws
        fillBands(p, QSizeF(image.width() / dpr, image.height() / dpr));
        p.end();
        pixmap = QPixmap::fromImage(image);
    }

    const QRectF bounds(offset, pixmap.size() / pixmap.devicePixelRatio());
    painter->save();
    painter->setOpacity(painter->opacity() * currentOpacity());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setTransform(currentTransform(bounds), true);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

QWidget *animateOnPageLoad(QWidget *element, const AnimationInfo &info)
{
    if (!element)
        return element;
    element->setGraphicsEffect(new PageLoadEffect(info, element));
    return element;
}

PageLoadEffect *pageLoadEffectOf(const QWidget *element)
{
    return element ? qobject_cast<PageLoadEffect *>(element->graphicsEffect()) : nullptr;
}

void animateGlow(QVariantAnimation *animation, bool glowing)
{
    const double from = animation->state() == QAbstractAnimation::Running ? animation->currentValue().toDouble()
                                                                          : (glowing ? 0.0 : 1.0);
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(glowing ? 1.0 : 0.0);
    animation->start();
}
