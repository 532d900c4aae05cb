#include "launcher/custom_code/widgets/rainbow_animated_widget.h"

#include "qv_theme/quorvin_theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

const QList<QColor> &RainbowEffect::colours()
{
    return LightModeTheme::rainbow;
}

void RainbowEffect::setShift(double clockValue)
{
    m_clock = clockValue;
    update();
}

void RainbowEffect::draw(QPainter *painter)
{
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double dpr = image.devicePixelRatio();
    const double w = image.width() / dpr;
    const double h = image.height() / dpr;
    const double shift = w > 0 ? std::fmod(w * m_clock, w) : 0;

    QLinearGradient g(shift, 0, shift + w, 0);
    g.setSpread(QGradient::RepeatSpread);
    const QList<QColor> &c = colours();
    for (int i = 0; i < c.size(); ++i)
        g.setColorAt(i / 7.0, c[i]);

    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn); // the child's alpha, rainbow colours
    p.fillRect(QRectF(0, 0, w, h), g);
    p.end();
    painter->drawImage(offset, image);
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

    m_clock->setStartValue(0.0);
    m_clock->setEndValue(1.0);
    m_clock->setDuration(2000);
    m_clock->setLoopCount(-1);
    connect(m_clock, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (auto *e = qobject_cast<RainbowEffect *>(m_box->graphicsEffect()))
            e->setShift(v.toDouble());
    });
    m_clock->start();
    rebuild();
    applyEffect();
}

void RainbowAnimatedWidget::setAnimate(bool animate)
{
    if (animate == m_animate)
        return;
    m_animate = animate;
    applyEffect();
}

void RainbowAnimatedWidget::rebuild()
{
    delete m_child;
    m_child = m_childBuilder ? m_childBuilder() : nullptr;
    if (m_child)
        m_box->layout()->addWidget(m_child);
}

void RainbowAnimatedWidget::applyEffect()
{
    if (m_animate) {
        auto *e = new RainbowEffect(m_box);
        e->setShift(m_clock->currentValue().toDouble());
        m_box->setGraphicsEffect(e);
    } else {
        m_box->setGraphicsEffect(nullptr);
    }
}
