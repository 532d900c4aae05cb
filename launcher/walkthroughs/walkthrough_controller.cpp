#include "launcher/walkthroughs/walkthrough_controller.h"

#include "launcher/custom_code/widgets/window_button.h"
#include "qv_theme/quorvin_theme.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kHolePadding = 8;

// "SKIP": a label that takes the tap itself, so the shade below does not go on.
class SkipLabel : public QLabel
{
public:
    SkipLabel(std::function<void()> onTap, QWidget *parent) : QLabel(QStringLiteral("SKIP"), parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("walkthroughSkip"));
        setTextFormat(Qt::PlainText);
        setCursor(Qt::PointingHandCursor);
        QVTextStyle style = QuorvinTheme::of(this).titleSmall();
        style.color = QuorvinTheme::of().info;
        style.applyTo(this);
        setContentsMargins(12, 8, 12, 8);
        adjustSize();
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};
} // namespace

WalkthroughController::WalkthroughController(QList<WalkthroughTarget> targets, std::function<void()> onFinish,
                                             std::function<bool()> onSkip, QObject *parent)
    : QObject(parent), m_targets(std::move(targets)), m_onFinish(std::move(onFinish)), m_onSkip(std::move(onSkip))
{
}

WalkthroughController::~WalkthroughController()
{
    removeOverlay();
}

QWidget *WalkthroughController::findTarget(const QWidget *window, const QString &key)
{
    if (!window)
        return nullptr;
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (QWidget *w : all)
        if (w->property("walkthroughKey").toString() == key && w->isVisible())
            return w;
    return nullptr;
}

void WalkthroughController::show(QWidget *window)
{
    if (!window || m_finished)
        return;
    m_window = window->window();
    showStep(0);
}

void WalkthroughController::showStep(int step)
{
    // Steps whose control is not on screen (no version card) are left out.
    while (step < m_targets.size() && !findTarget(m_window, m_targets.at(step).key))
        ++step;
    if (step >= m_targets.size()) {
        finish();
        return;
    }
    m_step = step;
    if (!m_overlay)
        m_overlay = new WalkthroughOverlay(this, m_window);
    m_overlay->setStep(m_targets.at(step), findTarget(m_window, m_targets.at(step).key));
}

void WalkthroughController::next()
{
    if (m_step < 0 || m_finished)
        return;
    showStep(m_step + 1);
}

void WalkthroughController::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    removeOverlay();
    if (m_onFinish)
        m_onFinish();
}

void WalkthroughController::skip()
{
    if (m_onSkip && !m_onSkip())
        return;
    removeOverlay();
}

void WalkthroughController::removeOverlay()
{
    m_step = -1;
    if (m_overlay) {
        m_overlay->hide();
        m_overlay->deleteLater();
        m_overlay = nullptr;
    }
}

WalkthroughOverlay::WalkthroughOverlay(WalkthroughController *controller, QWidget *window)
    : QWidget(window), m_controller(controller)
{
    setObjectName(QStringLiteral("walkthroughOverlay"));
    QPointer<WalkthroughController> c(controller);
    m_skip = new SkipLabel(
        [c] {
            if (c)
                c->skip();
        },
        this);
    window->installEventFilter(this);
    setGeometry(window->rect());
    raise();
    QWidget::show();
}

void WalkthroughOverlay::setStep(const WalkthroughTarget &target, QWidget *targetWidget)
{
    m_targetInfo = target;
    m_target = targetWidget;
    if (m_content)
        m_content->deleteLater();
    m_content = target.makeContent ? target.makeContent() : nullptr;
    if (m_content) {
        m_content->setParent(this);
        m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_content->show();
    }
    place();
    raise();
    update();
}

QRect WalkthroughOverlay::holeRect() const
{
    if (!m_target || !parentWidget())
        return {};
    const QRect r(m_target->mapTo(parentWidget(), QPoint(0, 0)), m_target->size());
    return r.adjusted(-kHolePadding, -kHolePadding, kHolePadding, kHolePadding);
}

QRegion WalkthroughOverlay::windowControlsRegion() const
{
    QRegion region;
    if (!parentWidget())
        return region;
    for (const WindowButton *button : parentWidget()->findChildren<WindowButton *>()) {
        if (button->isVisible())
            region += QRect(button->mapTo(parentWidget(), QPoint(0, 0)), button->size());
    }
    return region;
}

void WalkthroughOverlay::place()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    // The shade has a gap over the window's own buttons: the window can
    // still be minimised, maximised or closed while the tour runs.
    const QRegion controls = windowControlsRegion();
    if (controls.isEmpty())
        clearMask();
    else
        setMask(QRegion(rect()) - controls);
    m_skip->move(width() - m_skip->width() - 24, 24);
    if (controls.intersects(m_skip->geometry()))
        m_skip->move(m_skip->x(), controls.boundingRect().bottom() + 9);
    if (!m_content)
        return;
    // The bubble's arrow faces the target: below and above it the bubble is
    // centred on (below) or ends at (above) the target, right of it it starts
    // at the target's top; always kept inside the window.
    const QRect hole = holeRect();
    const QSize s = m_content->size();
    // The arrow glyph has its own padding: a few pixels off the hole is enough.
    const int gap = m_targetInfo.contentMargin - 16;
    QPoint at;
    switch (m_targetInfo.side) {
    case WalkthroughTarget::Side::Below: // arrow centred on the top edge
        at = QPoint(hole.center().x() - s.width() / 2, hole.bottom() + 1 + gap);
        break;
    case WalkthroughTarget::Side::Above: // arrow 30 left of the bottom right corner
        at = QPoint(hole.center().x() - (s.width() - 30 - 24), hole.top() - gap - s.height());
        break;
    case WalkthroughTarget::Side::Right: // arrow at the left, 27 below the top
        at = QPoint(hole.right() + 1 + gap, hole.center().y() - 27 - 24);
        break;
    }
    at.setX(qBound(0, at.x(), qMax(0, width() - s.width())));
    at.setY(qBound(0, at.y(), qMax(0, height() - s.height())));
    m_content->move(at);
}

bool WalkthroughOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        place();
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void WalkthroughOverlay::mousePressEvent(QMouseEvent *event)
{
    // The shade and the target alike go on to the next step.
    event->accept();
    if (m_controller)
        m_controller->next();
}

void WalkthroughOverlay::paintEvent(QPaintEvent *event)
{
    QColor shade = m_targetInfo.shadeColor;
    shade.setAlphaF(0.8);
    const QRect hole = holeRect();
    const double dpr = devicePixelRatioF();
    if (m_shadeFor != rect() || m_shadeHole != hole || m_shadeRadius != m_targetInfo.holeRadius
        || m_shadeColour != shade || m_shade.devicePixelRatio() != dpr) {
        QPainterPath path;
        path.addRect(QRectF(rect()));
        if (hole.isValid()) {
            QPainterPath cut;
            cut.addRoundedRect(QRectF(hole), m_targetInfo.holeRadius, m_targetInfo.holeRadius);
            path = path.subtracted(cut);
        }
        m_shade = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        m_shade.setDevicePixelRatio(dpr);
        m_shade.fill(Qt::transparent);
        QPainter sp(&m_shade);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.fillPath(path, shade);
        sp.end();
        m_shadeFor = rect();
        m_shadeHole = hole;
        m_shadeRadius = m_targetInfo.holeRadius;
        m_shadeColour = shade;
    }
    // One plain copy per rectangle: a copy through a clip of many bands goes
    // span by span.
    QPainter p(this);
    for (const QRect &r : event->region())
        p.drawImage(r, m_shade, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}
