#include "launcher/pages/settings_page/settings_logo.h"

#include "qv_theme/quorvin_theme.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <functional>

namespace {

using LayerPainter = std::function<void(QPainter &, const QRectF &)>;

// One layer of the logo, filling the logo's box; mouse input goes to the logo.
class LogoLayer : public QWidget
{
public:
    LogoLayer(LayerPainter painter, QWidget *parent) : QWidget(parent), m_painter(std::move(painter))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setGeometry(0, 0, SettingsLogo::kSize, SettingsLogo::kSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        m_painter(p, QRectF(rect()));
    }

private:
    LayerPainter m_painter;
};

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

constexpr double kLogoImageSize = 96;

} // namespace

SettingsLogo::SettingsLogo(const AnimationsMap &animations, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsLogo"));
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);

    auto addLayer = [&](const QString &key, LayerPainter painter) {
        auto *layer = new LogoLayer(std::move(painter), this);
        if (!key.isEmpty()) {
            animateOnPageLoad(layer, animations.value(key));
            m_layers.insert(key, layer);
        }
        return layer;
    };

    // Dark blue disc with a soft shadow, inset so the shadow has room.
    auto *disc = addLayer({}, [](QPainter &p, const QRectF &r) {
        p.setPen(Qt::NoPen);
        p.setBrush(QuorvinTheme::of().logoBlue);
        p.drawEllipse(r.adjusted(6, 6, -6, -6));
    });
    auto *shadow = new QGraphicsDropShadowEffect(disc);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    shadow->setColor(QuorvinTheme::of().strongShadow);
    disc->setGraphicsEffect(shadow);

    addLayer(QStringLiteral("containerOnPageLoadAnimation1"), [](QPainter &p, const QRectF &r) {
        const QRectF d = r.adjusted(6, 6, -6, -6);
        QLinearGradient g(d.topLeft(), d.bottomRight());
        g.setColorAt(0, Qt::transparent);
        g.setColorAt(0.5, QuorvinTheme::of().secondaryBackground);
        g.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(d);
    });

    addLayer(QStringLiteral("containerOnPageLoadAnimation2"), [](QPainter &p, const QRectF &r) {
        const QRectF d = r.adjusted(8, 8, -8, -8);
        // The glow at the upper left, fading out across the disc.
        QRadialGradient glow(d.topLeft() + QPointF(d.width() * 0.2, d.height() * 0.2), d.width() * 0.7);
        glow.setColorAt(0, QuorvinTheme::of().logoGlow);
        glow.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(d);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QuorvinTheme::of().info, 4));
        p.drawEllipse(d);
    });

    addLayer(QStringLiteral("imageOnPageLoadAnimation1"), [](QPainter &p, const QRectF &r) {
        paintSvg(p, QStringLiteral(":/assets/images/stars.svg"), r.adjusted(22, 22, -22, -22));
    });

    const auto centred = [](const QRectF &r) {
        return QRectF(r.center() - QPointF(kLogoImageSize / 2, kLogoImageSize / 2),
                      QSizeF(kLogoImageSize, kLogoImageSize));
    };
    addLayer(QStringLiteral("imageOnPageLoadAnimation2"), [centred](QPainter &p, const QRectF &r) {
        paintSvg(p, QStringLiteral(":/assets/images/logo_vertical.svg"), centred(r), 45);
    });
    addLayer(QStringLiteral("imageOnPageLoadAnimation3"), [centred](QPainter &p, const QRectF &r) {
        paintSvg(p, QStringLiteral(":/assets/images/logo_flame.svg"), centred(r).translated(0, 18));
    });
}

QWidget *SettingsLogo::layerFor(const QString &key) const
{
    return m_layers.value(key);
}

void SettingsLogo::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void SettingsLogo::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}
