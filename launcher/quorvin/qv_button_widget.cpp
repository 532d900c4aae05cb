/*
 * Painting and layout of the builder's raised text button. roundedPath and paintFocusMark give the
 * shapes, and QVRaisedButton paints fill, shadow, hover or press tint, border and focus mark from
 * a QVButtonOptions. QVButtonWidget wraps one and lays an icon, an auto-sized label or a spinner
 * inside it. Its rebuild redoes enabled state, size, look and layout after each setter or loading
 * change. A press runs the handler and, with showLoadingIndicator, swaps the content for the
 * spinner until done.
 */
#include "launcher/quorvin/qv_button_widget.h"

#include "launcher/quorvin/hover_tracker.h"
#include "qv_commons/loading_indicator.h"
#include "qv_commons/auto_size_text.h"
#include "qv_theme/quorvin_theme.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <limits>

QPainterPath roundedPath(const QRectF &r, const QVCornerRadii &radii)
{
    // Each corner radius is clamped to 0..half the shorter side, so opposite arcs never cross: a
    // 100x40 box with radius 30 gets 20.
    const double maxR = std::min(r.width(), r.height()) / 2;
    const double tl = std::clamp(radii.topLeft, 0.0, maxR);
    const double tr = std::clamp(radii.topRight, 0.0, maxR);
    const double bl = std::clamp(radii.bottomLeft, 0.0, maxR);
    const double br = std::clamp(radii.bottomRight, 0.0, maxR);
    QPainterPath path;
    // Traced clockwise from the end of the top-left corner; a negative sweep in arcTo turns
    // clockwise, and a zero radius leaves a square corner.
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    if (tr > 0)
        path.arcTo(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr, 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        path.arcTo(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        path.arcTo(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        path.arcTo(r.left(), r.top(), 2 * tl, 2 * tl, 180, -90);
    path.closeSubpath();
    return path;
}

bool isKeyboardFocus(Qt::FocusReason reason)
{
    // Only tab, back-tab and shortcut focus count; a click's focus shows no mark.
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

void paintFocusMark(QPainter &painter, const QRectF &shape, const QVCornerRadii &radii)
{
    constexpr double kWidth = 2;
    constexpr double kInset = 2;
    // White on the red and dark fills alike.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QuorvinTheme::of().primaryText, kWidth));
    painter.setBrush(Qt::NoBrush);
    // Radii shrink by the inset so the mark follows the shape's curve: a radius of 12 gives 10,
    // one of 1 gives 0.
    const auto less = [](double r) { return std::max(0.0, r - kInset); };
    painter.drawPath(roundedPath(shape.adjusted(kInset, kInset, -kInset, -kInset),
                                 {less(radii.topLeft), less(radii.topRight), less(radii.bottomLeft),
                                  less(radii.bottomRight)}));
    painter.restore();
}

QVTextStyle withoutColor(const QVTextStyle &style)
{
    QVTextStyle copy = style;
    copy.color.reset();
    return copy;
}

std::optional<double> textWidth(const std::optional<QString> &text, const QVTextStyle &style)
{
    if (!text)
        return std::nullopt;
    // Advance width of the text in the style's font; no text gives no width.
    return QFontMetricsF(style.font()).horizontalAdvance(*text);
}

QVRaisedButton::QVRaisedButton(QWidget *parent) : QAbstractButton(parent), m_hover(new HoverTracker(this))
{
    setFocusPolicy(Qt::StrongFocus);
    connect(m_hover, &HoverTracker::hoverChanged, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void QVRaisedButton::setLook(const QVButtonOptions &options)
{
    m_options = options;
    update();
}

QColor QVRaisedButton::fillColor() const
{
    // The disabled colour applies only when set; otherwise a disabled button keeps its normal
    // fill.
    if (!isEnabled() && m_options.disabledColor)
        return *m_options.disabledColor;
    return m_options.color;
}

QSize QVRaisedButton::sizeHint() const
{
    return QWidget::sizeHint();
}

QSize QVRaisedButton::minimumSizeHint() const
{
    return QWidget::minimumSizeHint();
}

bool QVRaisedButton::isHovered() const
{
    return m_hover->isHovered();
}

void QVRaisedButton::focusInEvent(QFocusEvent *e)
{
    m_keyboardFocus = isKeyboardFocus(e->reason());
    update();
    QAbstractButton::focusInEvent(e);
}

void QVRaisedButton::focusOutEvent(QFocusEvent *e)
{
    m_keyboardFocus = false;
    update();
    QAbstractButton::focusOutEvent(e);
}

void QVRaisedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = QRectF(rect());
    // Elevation is clamped to 0..12 and halved: an elevation of 2 lifts the face 1 pixel, and the
    // shadow copy shifted down 1 shows below it.
    const double lift = std::clamp(m_options.elevation, 0.0, 12.0) / 2;
    if (lift > 0) {
        // A soft shadow under a raised button.
        r.adjust(0, 0, 0, -lift);
        p.fillPath(roundedPath(r.translated(0, lift), m_options.borderRadius), QuorvinTheme::of().pressShadow);
    }
    const QPainterPath shape = roundedPath(r, m_options.borderRadius);
    p.fillPath(shape, fillColor());

    // Disabled buttons show neither tint; a press gives 12% and a hover 8%.
    if (isEnabled() && (isHovered() || isDown())) {
        // The raised button's overlay: its label colour, faintly.
        QColor overlay = m_options.textStyle.color.value_or(QuorvinTheme::of().info);
        overlay.setAlphaF(isDown() ? 0.12 : 0.08);
        p.fillPath(shape, overlay);
    }
    if (m_options.borderSide && m_options.borderSide->width > 0) {
        const double w = m_options.borderSide->width;
        p.setPen(QPen(m_options.borderSide->color, w));
        p.setBrush(Qt::NoBrush);
        // Stroked half its width inside the shape so the whole line stays within the face.
        p.drawPath(roundedPath(r.adjusted(w / 2, w / 2, -w / 2, -w / 2), m_options.borderRadius));
    }
    if (showsFocusMark())
        paintFocusMark(p, r, m_options.borderRadius);
}

QVButtonWidget::QVButtonWidget(std::optional<QString> text, QVButtonOptions options,
                               QVAsyncCallback onPressed, std::optional<QVIcon> icon,
                               bool showLoadingIndicator, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_options(std::move(options)),
      m_onPressed(std::move(onPressed)), m_icon(std::move(icon)),
      m_showLoadingIndicator(showLoadingIndicator), m_button(new QVRaisedButton(this))
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_button);

    // The content layout lives on the button itself, so the icon, label and spinner sit inside the
    // painted face.
    m_content = new QHBoxLayout(m_button);
    m_content->setSpacing(0);
    m_iconBox = new QWidget(m_button);
    auto *iconLayout = new QHBoxLayout(m_iconBox);
    m_iconWidget = new QVIconWidget(QVIcon{}, m_iconBox);
    iconLayout->addWidget(m_iconWidget);
    m_label = new AutoSizeText(m_button);
    m_label->setMinimumFontSize(12);
    m_spinnerBox = new QWidget(m_button);
    auto *spinnerLayout = new QHBoxLayout(m_spinnerBox);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new LoadingIndicator(23, QuorvinTheme::of().info, 4, m_spinnerBox);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    // These children let the pointer through, so clicks and hover land on the button under them.
    for (QWidget *w : {static_cast<QWidget *>(m_iconBox), static_cast<QWidget *>(m_label), m_spinnerBox})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(m_button, &QAbstractButton::clicked, this, &QVButtonWidget::press);
    rebuild();
}

void QVButtonWidget::setText(std::optional<QString> text)
{
    m_text = std::move(text);
    rebuild();
}

void QVButtonWidget::setOptions(const QVButtonOptions &options)
{
    m_options = options;
    rebuild();
}

void QVButtonWidget::setOnPressed(QVAsyncCallback onPressed)
{
    m_onPressed = std::move(onPressed);
    rebuild();
}

void QVButtonWidget::setIcon(std::optional<QVIcon> icon)
{
    m_icon = std::move(icon);
    rebuild();
}

std::optional<QString> QVButtonWidget::text() const
{
    // A font size of exactly 0 hides the label, leaving an icon-only button.
    if (m_options.textStyle.fontSize && *m_options.textStyle.fontSize == 0)
        return std::nullopt;
    return m_text;
}

QColor QVButtonWidget::labelColor() const
{
    if (!isButtonEnabled() && m_options.disabledTextColor)
        return *m_options.disabledTextColor;
    return m_options.textStyle.color.value_or(QuorvinTheme::of().info);
}

void QVButtonWidget::press()
{
    if (!m_onPressed)
        return;
    // Without the indicator each press runs the handler at once, with no busy state and no guard
    // against a second press.
    if (!m_showLoadingIndicator) {
        m_onPressed.run();
        return;
    }
    if (m_loading)
        return;
    // With the indicator a second press while busy is ignored, and the guarded pointer skips
    // setLoading if the widget is gone before done.
    setLoading(true);
    QPointer<QVButtonWidget> self(this);
    // Copied: the handler may replace this button's handler while it runs.
    const QVAsyncCallback handler = m_onPressed;
    handler.run([self] {
        if (self)
            self->setLoading(false);
    });
}

void QVButtonWidget::setLoading(bool loading)
{
    // An unchanged state skips the rebuild.
    if (m_loading == loading)
        return;
    m_loading = loading;
    rebuild();
}

QSize QVButtonWidget::sizeHint() const
{
    const int h = qRound(m_options.height);
    // A finite width gives the hint; otherwise the inner button's width, which its content layout
    // decides.
    if (m_options.width && std::isfinite(*m_options.width))
        return {qRound(*m_options.width), h};
    return {m_button->sizeHint().width(), h};
}

void QVButtonWidget::rebuild()
{
    // Enabled state is set before the look so the repaint sees it.
    m_button->setEnabled(isButtonEnabled());
    m_button->setLook(m_options);

    // Size: fixed height; width fixed, the row's, or the content's.
    setFixedHeight(qMax(0, qRound(m_options.height)));
    if (m_options.width && std::isfinite(*m_options.width)) {
        setFixedWidth(qMax(0, qRound(*m_options.width)));
    } else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        // Reached with no width or an infinite one: an infinite width expands to fill the row,
        // while no width keeps the content's size.
        setSizePolicy(m_options.width ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    const auto &pad = m_options.padding;
    m_content->setContentsMargins(qRound(pad.left()), qRound(pad.top()), qRound(pad.right()),
                                  qRound(pad.bottom()));
    // takeAt detaches the items without deleting the widgets, which stay children of the button
    // and are added back below in the order this state needs.
    while (m_content->count() > 0)
        m_content->takeAt(0);

    const std::optional<QString> label = text();
    const bool showIcon = m_icon && !m_loading;
    const bool iconOnly = showIcon && !label;

    m_iconBox->setVisible(showIcon);
    m_label->setVisible(!m_loading && !iconOnly);
    m_spinnerBox->setVisible(m_loading);

    if (showIcon) {
        QVIcon icon = *m_icon;
        std::optional<QColor> c = m_options.iconColor;
        // When disabled, a set disabled text colour overrides the icon colour too.
        if (!isButtonEnabled() && m_options.disabledTextColor)
            c = m_options.disabledTextColor;
        m_iconWidget->setIcon(icon);
        m_iconWidget->setColorOverride(c);
        const auto &ip = m_options.iconPadding;
        m_iconBox->layout()->setContentsMargins(qRound(ip.left()), qRound(ip.top()), qRound(ip.right()),
                                                qRound(ip.bottom()));
    }

    m_label->setText(label.value_or(QString()));
    // The colour is stripped from the font's style and set apart, so the disabled colour can win.
    m_label->setTextFont(withoutColor(m_options.textStyle).font());
    m_label->setColor(labelColor());
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    m_spinner->setColor(m_options.textStyle.color.value_or(QuorvinTheme::of().info));
    // A content-sized button keeps the width of its label while busy.
    const std::optional<double> busyWidth = m_options.width ? std::nullopt : textWidth(label, m_options.textStyle);
    // For example a label 57.3 pixels wide keeps the spinner box at least 58 pixels; a set width,
    // finite or not, needs no minimum.
    m_spinnerBox->setMinimumWidth(busyWidth ? qCeil(*busyWidth) : 0);

    // Busy: the spinner alone; icon only: the icon centred; else the icon goes before or after the
    // label as iconAlignment says, and the label takes the spare width.
    if (m_loading) {
        m_content->addWidget(m_spinnerBox, 1);
    } else if (iconOnly) {
        m_content->addWidget(m_iconBox, 1, Qt::AlignCenter);
    } else if (showIcon) {
        const bool atEnd = m_options.iconAlignment == QVButtonOptions::IconAlignment::End;
        m_content->addStretch(0);
        if (!atEnd)
            m_content->addWidget(m_iconBox, 0, Qt::AlignVCenter);
        m_content->addWidget(m_label, 1);
        if (atEnd)
            m_content->addWidget(m_iconBox, 0, Qt::AlignVCenter);
    } else {
        m_content->addWidget(m_label, 1);
    }
    // The layout and size hint are redone since items and widths changed.
    m_content->invalidate();
    updateGeometry();
    update();
}

QVButtonOptions fullWidthDisplayButton(double height, const QColor &color)
{
    QVButtonOptions o;
    QVTextStyle label = QuorvinTheme::of().titleSmall();
    label.fontFamily = QuorvinTheme::kDisplayFont;
    label.color = QuorvinTheme::of().info;
    o.textStyle = label;
    o.height = height;
    // An infinite width makes rebuild expand the button across its row.
    o.width = std::numeric_limits<double>::infinity();
    o.color = color;
    o.borderRadius = QVCornerRadii::all(12);
    return o;
}
