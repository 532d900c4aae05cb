/*
 * Paints the settings logo as six stacked layers. Each layer's painter draws once into a cached
 * image at the current device pixel ratio. Every paint event then composites those images bottom
 * to top, applying each animated layer's opacity, transform and sweeping band from its
 * PageLoadEffect clock. The constructor registers the layers in paint order through addLayer,
 * which gives every keyed layer a clock and repaints the widget on each of that clock's ticks. The
 * first layer's image also yields a cached drop shadow drawn beneath everything. A tap is reported
 * only when a left-button release lands inside the widget.
 */
#include "launcher/pages/settings_page/settings_logo.h"

#include "qv_commons/cached_drop_shadow.h"
#include "qv_theme/quorvin_theme.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <QVariantAnimation>

namespace {

// Parses the SVG anew on each call, and an invalid resource draws nothing. It moves the origin to
// the box centre, rotates by `degrees` and moves back by half the box, so the picture turns about
// its own centre. It is only reached from the layer painters during makePictures, so the parsing
// happens once per picture rebuild.
void paintSvg(QPainter &p, const QString &resource, const QRectF &box, double degrees = 0)
{
    QSvgRenderer svg(resource);
    if (!svg.isValid())
        return;
    p.save();
    p.translate(box.center());
    p.rotate(degrees);
    p.translate(-box.width() / 2, -box.height() / 2);
    svg.render(&p, QRectF(QPointF(0, 0), box.size()));
    p.restore();
}

// Side of the square that the two centred logo images fill. In the 200-pixel widget that square
// spans 52 to 148 on both axes.
constexpr double kLogoImageSize = 96;
// Blur radius of the disc's shadow. makePictures places the shadow at the offset minus the margin
// this blur needs.
constexpr double kDiscShadowBlur = 24;
constexpr QPointF kDiscShadowOffset(0, 4);

} // namespace

SettingsLogo::SettingsLogo(const AnimationsMap &animations, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsLogo"));
    // Every layer paints into rect(), so all the insets below are measured inside this fixed 200
    // by 200 square.
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);

    // Dark blue disc with a soft shadow, inset so the shadow has room.
    addLayer({}, animations, [](QPainter &p, const QRectF &r) {
        p.setPen(Qt::NoPen);
        p.setBrush(QuorvinTheme::of().logoBlue);
        // A 6-pixel inset on each side gives a 188-pixel disc from 6 to 194, which leaves the
        // shadow's blur room inside the widget.
        p.drawEllipse(r.adjusted(6, 6, -6, -6));
    });

    addLayer(QStringLiteral("containerOnPageLoadAnimation1"), animations, [](QPainter &p, const QRectF &r) {
        // Same disc as the first layer. The gradient is transparent at both diagonal corners and
        // secondaryBackground midway, so turning it by its clock sweeps a soft band around the
        // disc.
        const QRectF d = r.adjusted(6, 6, -6, -6);
        QLinearGradient g(d.topLeft(), d.bottomRight());
        g.setColorAt(0, Qt::transparent);
        g.setColorAt(0.5, QuorvinTheme::of().secondaryBackground);
        g.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(d);
    });

    addLayer(QStringLiteral("containerOnPageLoadAnimation2"), animations, [](QPainter &p, const QRectF &r) {
        // The inset is 8 here, so d is 184 wide from (8,8). The glow centre sits 20% in, at
        // (44.8,44.8), with radius 0.7 × 184 = 128.8, which reaches past the opposite edge before
        // fading fully.
        const QRectF d = r.adjusted(8, 8, -8, -8);
        // The glow at the upper left, fading out across the disc.
        QRadialGradient glow(d.topLeft() + QPointF(d.width() * 0.2, d.height() * 0.2), d.width() * 0.7);
        glow.setColorAt(0, QuorvinTheme::of().logoGlow);
        glow.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(d);
        p.setBrush(Qt::NoBrush);
        // The 4-pixel rim is stroked after the glow fill, so it stays on top of it on the same
        // layer.
        p.setPen(QPen(QuorvinTheme::of().info, 4));
        p.drawEllipse(d);
    });

    addLayer(QStringLiteral("imageOnPageLoadAnimation1"), animations, [](QPainter &p, const QRectF &r) {
        // A 22-pixel inset leaves a 156-pixel square for the star field, inside the rim.
        paintSvg(p, QStringLiteral(":/assets/images/stars.svg"), r.adjusted(22, 22, -22, -22));
    });

    // Centres a kLogoImageSize square on the given rect. For the 200-pixel widget this is
    // (52,52,96,96).
    const auto centred = [](const QRectF &r) {
        return QRectF(r.center() - QPointF(kLogoImageSize / 2, kLogoImageSize / 2),
                      QSizeF(kLogoImageSize, kLogoImageSize));
    };
    addLayer(QStringLiteral("imageOnPageLoadAnimation2"), animations, [centred](QPainter &p, const QRectF &r) {
        // Drawn turned 45 degrees about its own centre by paintSvg.
        paintSvg(p, QStringLiteral(":/assets/images/logo_vertical.svg"), centred(r), 45);
    });
    addLayer(QStringLiteral("imageOnPageLoadAnimation3"), animations, [centred](QPainter &p, const QRectF &r) {
        // The flame sits 18 pixels below the centred square.
        paintSvg(p, QStringLiteral(":/assets/images/logo_flame.svg"), centred(r).translated(0, 18));
    });
}

// Layers are appended in call order, and paintEvent draws them in that order, so the first layer
// added is the bottom one. A non-empty key gets a PageLoadEffect owned by this widget. The effect
// is named after the key so animationFor can find it, and each animation tick schedules a repaint.
// An empty key leaves clock null, and paintEvent then draws the picture unmoved and at full
// opacity.
void SettingsLogo::addLayer(const QString &key, const AnimationsMap &animations, LayerPainter paint)
{
    Layer layer;
    layer.paint = std::move(paint);
    if (!key.isEmpty()) {
        layer.clock = new PageLoadEffect(animations.value(key), this);
        layer.clock->setObjectName(key);
        connect(layer.clock->animation(), &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    m_layers.append(std::move(layer));
}

PageLoadEffect *SettingsLogo::animationFor(const QString &key) const
{
    // Linear search that returns the first clock with that name. The disc has no clock, so it is
    // never found, and any unknown key yields null.
    for (const Layer &layer : m_layers)
        if (layer.clock && layer.clock->objectName() == key)
            return layer.clock;
    return nullptr;
}

// Repaints every layer into a premultiplied ARGB image of widget size × dpr, tagged with that
// ratio so painters keep working in logical pixels. For example, dpr 1.5 gives 300 × 300 images.
// The first layer must exist, because the shadow is taken from it.
void SettingsLogo::makePictures(qreal dpr)
{
    for (Layer &layer : m_layers) {
        layer.picture = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        layer.picture.setDevicePixelRatio(dpr);
        layer.picture.fill(Qt::transparent);
        QPainter p(&layer.picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        layer.paint(p, QRectF(rect()));
    }
    // The shadow of the disc, the first layer, as Qt's drop-shadow effect gives it.
    m_shadow = qv::dropShadowPicture(m_layers.first().picture, kDiscShadowBlur, QuorvinTheme::of().strongShadow);
    const double margin = qv::dropShadowMargin(kDiscShadowBlur);
    // The shadow pixmap extends the blur margin beyond the picture on every side. Drawing it at
    // the offset minus that margin lines its centre up with the disc, shifted 4 pixels down.
    m_shadowAt = kDiscShadowOffset - QPointF(margin, margin);
}

void SettingsLogo::paintEvent(QPaintEvent *event)
{
    const qreal dpr = devicePixelRatioF();
    // Pictures are made on the first paint and made again only when the widget's device pixel
    // ratio changes, for example when it moves to another screen.
    if (m_layers.first().picture.isNull() || m_layers.first().picture.devicePixelRatio() != dpr)
        makePictures(dpr);
    // Strip by strip: Qt's raster engine hands a draw of more than about 96
    // lines to its thread pool, and waking it costs more than the work.
    const int stripLines = qMax(1, int(64 / dpr));
    QList<QRect> strips;
    for (int y = 0; y < height(); y += stripLines) {
        // Only the parts of strips inside the damaged rect are kept, so a partial update draws
        // only the lines it needs.
        const QRect strip = QRect(0, y, width(), stripLines) & event->rect();
        if (!strip.isEmpty())
            strips.append(strip);
    }
    const QRectF box(rect());
    // One frame slot per layer, reused between paints. A null slot means the cached picture is
    // shown as is.
    m_frames.resize(m_layers.size());
    for (qsizetype i = 0; i < m_layers.size(); ++i) {
        const Layer &layer = m_layers[i];
        if (!layer.clock || !layer.clock->bandShows()) {
            m_frames[i] = QImage();
            continue;
        }
        // The band only where the layer draws.
        m_frames[i] = layer.picture.copy();
        QPainter band(&m_frames[i]);
        band.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        for (const QRect &strip : std::as_const(strips)) {
            band.setClipRect(strip);
            layer.clock->fillBands(band, box.size());
        }
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // For each strip, the shadow goes down first and then every layer in order, so the stacking is
    // the same within every strip.
    for (const QRect &strip : std::as_const(strips)) {
        p.setClipRect(strip);
        p.drawPixmap(m_shadowAt, m_shadow);
        for (qsizetype i = 0; i < m_layers.size(); ++i) {
            const Layer &layer = m_layers[i];
            const QImage &shown = m_frames[i].isNull() ? layer.picture : m_frames[i];
            if (!layer.clock) {
                p.drawImage(0, 0, shown);
                continue;
            }
            p.save();
            p.setOpacity(layer.clock->currentOpacity());
            // The clock's transform is combined with the painter's current one, not substituted
            // for it. save/restore keeps one layer's opacity and transform from leaking into the
            // next.
            p.setTransform(layer.clock->currentTransform(box), true);
            p.drawImage(0, 0, shown);
            p.restore();
        }
    }
}

void SettingsLogo::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes Qt send the matching release to this widget, and that release is
    // where a tap is decided.
    event->accept();
}

void SettingsLogo::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the widget, such as after dragging off it, or with another button, emits
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}
