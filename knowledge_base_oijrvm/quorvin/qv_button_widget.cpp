/*
 * Provides two buttons that paint themselves: a text button with an optional icon and spinner, and
 * a square icon button with an optional outline. Mouse releases inside the button, and Space or
 * Enter on the text button, all go through press(). With a loading indicator, press() hands the
 * work to runPress, which marks the button busy until the handler calls `done`. After every change
 * of text, handler or busy state, rebuild recomputes the colours, the visible children and the
 * width.
 */
#include "knowledge_base_oijrvm/quorvin/qv_button_widget.h"

#include "qv_commons/auto_size_text.h"
#include "qv_commons/loading_indicator.h"
#include "qv_theme/quorvin_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace knowledge_base_oijrvm {

namespace {

// Each corner is a quadratic curve whose control point is the rect's corner, so a radius of 0
// gives a square corner. With topLeft 8, the path starts 8 px right of the top-left point.
QPainterPath cornersPath(const QRectF &r, const QVCorners &c)
{
    QPainterPath path;
    path.moveTo(r.left() + c.topLeft, r.top());
    path.lineTo(r.right() - c.topRight, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + c.topRight));
    path.lineTo(r.right(), r.bottom() - c.bottomRight);
    path.quadTo(r.bottomRight(), QPointF(r.right() - c.bottomRight, r.bottom()));
    path.lineTo(r.left() + c.bottomLeft, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - c.bottomLeft));
    path.lineTo(r.left(), r.top() + c.topLeft);
    path.quadTo(r.topLeft(), QPointF(r.left() + c.topLeft, r.top()));
    return path;
}

// Runs an awaited press: `busy` is set until `done`, and `finish` runs only
// while the button still exists.
void runPress(QWidget *button, const QVPressHandler &handler, const std::function<void(bool)> &setBusy)
{
    // The shared flag ignores every `done` call after the first. The guard skips setBusy once the
    // button is destroyed, since setBusy captures the button. A handler that calls `done`
    // synchronously sets busy to true and back to false within this call.
    QPointer<QWidget> guard(button);
    setBusy(true);
    auto finished = std::make_shared<bool>(false);
    handler([guard, setBusy, finished] {
        if (*finished)
            return;
        *finished = true;
        if (guard)
            setBusy(false);
    });
}

} // namespace

// The label is transparent for mouse events, so clicks on the glyph reach the button below.
QLabel *makeGlyphLabel(const QVGlyph &glyph, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(glyph.text(), parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(glyph.font());
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// m_label and m_spinner must exist before rebuild(), which uses both. The layout order is: icon at
// Start, label with stretch 1, spinner centred with stretch 1, then icon at End. rebuild hides the
// spinner at first because m_loading starts false.
QVButtonWidget::QVButtonWidget(const QString &text, const QVButtonOptions &options, QVPressHandler onPressed,
                               std::optional<QVGlyph> icon, bool showLoadingIndicator, QWidget *parent)
    : QWidget(parent), m_text(text), m_options(options), m_onPressed(std::move(onPressed)), m_icon(icon),
      m_showLoadingIndicator(showLoadingIndicator)
{
    setAttribute(Qt::WA_Hover, false);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(options.padding.toMargins());
    layout->setSpacing(0);
    if (m_icon) {
        m_iconLabel = makeGlyphLabel(*m_icon, QuorvinTheme::of().info, this);
        m_iconLabel->setContentsMargins(options.iconPadding.toMargins());
    }
    m_label = new AutoSizeText(this);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setMinimumFontSize(12);
    m_label->setTextFont(withoutColorFont());
    m_spinner = new LoadingIndicator(23, QuorvinTheme::of().info, 2, this);
    m_spinner->setFixedSize(23, 23);
    if (m_iconLabel && options.iconAlignment == QVButtonOptions::IconAlignment::Start)
        layout->addWidget(m_iconLabel);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_spinner, 1, Qt::AlignCenter);
    if (m_iconLabel && options.iconAlignment == QVButtonOptions::IconAlignment::End)
        layout->addWidget(m_iconLabel);
    setFixedHeight(qRound(options.height));
    rebuild();
}

QFont QVButtonWidget::withoutColorFont() const
{
    return m_options.textStyle.font();
}

// Only a font size set to exactly 0 hides the label. An unset size keeps the text.
std::optional<QString> QVButtonWidget::text() const
{
    if (m_options.textStyle.fontSize && *m_options.textStyle.fontSize == 0)
        return std::nullopt;
    return m_text;
}

void QVButtonWidget::setText(const QString &text)
{
    m_text = text;
    rebuild();
}

void QVButtonWidget::setOnPressed(QVPressHandler onPressed)
{
    m_onPressed = std::move(onPressed);
    rebuild();
}

// The label colour is disabledTextColor when the button is disabled and that colour is set;
// otherwise it is the style colour, or else the theme's info colour. The icon colour falls back to
// the label colour. Without a fixed width, the width is padding plus label plus icon, but at least
// the 23 px spinner: padding 16+16 and a 60 px label give 92.
void QVButtonWidget::rebuild()
{
    const bool enabled = isButtonEnabled();
    const QColor labelColor = !enabled && m_options.disabledTextColor
                                  ? *m_options.disabledTextColor
                                  : m_options.textStyle.color.value_or(QuorvinTheme::of().info);
    const QColor iconColor = !enabled && m_options.disabledTextColor ? *m_options.disabledTextColor
                                                                     : m_options.iconColor.value_or(labelColor);
    const std::optional<QString> label = text();
    m_label->setText(label.value_or(QString()));
    m_label->setColor(labelColor);
    m_label->setVisible(!m_loading && label.has_value());
    m_spinner->setColor(m_options.textStyle.color.value_or(QuorvinTheme::of().info));
    m_spinner->setVisible(m_loading);
    if (m_iconLabel) {
        QPalette palette = m_iconLabel->palette();
        palette.setColor(QPalette::WindowText, iconColor);
        m_iconLabel->setPalette(palette);
        m_iconLabel->setVisible(!m_loading);
    }
    if (m_options.width) {
        setFixedWidth(qRound(*m_options.width));
    } else {
        // As wide as the label and icon: the spinner keeps that width.
        const QMargins p = m_options.padding.toMargins();
        int width = p.left() + p.right() + (label ? m_label->naturalWidth() : 0);
        if (m_iconLabel)
            width += m_iconLabel->sizeHint().width();
        setFixedWidth(qMax(width, 23));
    }
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// Does nothing when disabled, or when a loading press is still pending. Without the indicator,
// `done` is a no-op and every press goes through, even overlapping ones.
void QVButtonWidget::press()
{
    if (!m_onPressed || (m_showLoadingIndicator && m_loading))
        return;
    if (!m_showLoadingIndicator) {
        m_onPressed([] {});
        return;
    }
    runPress(this, m_onPressed, [this](bool busy) {
        m_loading = busy;
        rebuild();
    });
}

// Paints only the background colour inside the per-corner rounded path; the label, icon and
// spinner are child widgets.
void QVButtonWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(cornersPath(QRectF(rect()), m_options.borderRadius), m_options.color);
}

// Only a left-button release inside the rect counts, so dragging off the button before releasing
// cancels the press.
void QVButtonWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
}

// Other keys go to the base class, so they can propagate as usual.
void QVButtonWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        press();
    else
        QWidget::keyPressEvent(event);
}

// The size is fixed to the rounded buttonSize on both sides.
QuorvinIconButton::QuorvinIconButton(Params params, QWidget *parent) : QWidget(parent), m_params(std::move(params))
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

QSize QuorvinIconButton::sizeHint() const
{
    const int side = qRound(m_params.buttonSize);
    return {side, side};
}

// While `done` is pending, further presses are ignored.
void QuorvinIconButton::press()
{
    if (!m_params.onPressed || m_loading)
        return;
    runPress(this, m_params.onPressed, [this](bool busy) { m_loading = busy; });
}

// The outline is inset by half the pen width so the stroke stays inside the widget: a 2 px border
// on a 40 px button is drawn from 1 to 39. The glyph is centred in the full rect.
void QuorvinIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = m_params.borderWidth.value_or(0);
    if (width > 0) {
        QPen pen(m_params.borderColor.value_or(Qt::transparent), width);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double inset = width / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_params.borderRadius,
                                m_params.borderRadius);
    }
    painter.setFont(m_params.icon.font());
    painter.setPen(m_params.iconColor);
    painter.drawText(rect(), Qt::AlignCenter, m_params.icon.text());
}

void QuorvinIconButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
}

} // namespace knowledge_base_oijrvm
