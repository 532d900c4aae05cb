#pragma once
// The builder's raised text button: label (shrinking to fit, then cut with an
// ellipsis) with an optional icon, its look described by QVButtonOptions. An
// awaited press shows a spinner and ignores further presses until it ends.
#include "launcher/quorvin/qv_async_callback.h"
#include "launcher/quorvin/qv_icon.h"
#include "qv_theme/quorvin_theme.h"

#include <QAbstractButton>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>
#include <optional>

class HoverTracker;
class AutoSizeText;
class LoadingIndicator;
class QHBoxLayout;

struct QVCornerRadii
{
    double topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
    static QVCornerRadii all(double r) { return {r, r, r, r}; }
    bool operator==(const QVCornerRadii &) const = default;
};

struct QVBorderSide
{
    QColor color;
    double width = 1;
    bool operator==(const QVBorderSide &) const = default;
};

// Rounded-rectangle outline with four radii (shared by the buttons and frames).
QPainterPath roundedPath(const QRectF &rect, const QVCornerRadii &radii);

// Whether focus that arrived for `reason` came from the keyboard, the only
// focus the buttons mark.
bool isKeyboardFocus(Qt::FocusReason reason);
// The keyboard-focus mark of a button: a ring just inside its shape.
void paintFocusMark(QPainter &painter, const QRectF &shape, const QVCornerRadii &radii);

struct QVButtonOptions
{
    enum class IconAlignment { Start, End };

    QVTextStyle textStyle;
    double elevation = 0;
    double height = 44;
    std::optional<double> width; // none: as wide as the content; infinity: the row's width
    QMarginsF padding;           // left = start, right = end
    QColor color;
    std::optional<QColor> disabledColor;
    std::optional<QColor> disabledTextColor;
    std::optional<QColor> iconColor;
    IconAlignment iconAlignment = IconAlignment::Start;
    QMarginsF iconPadding;
    QVCornerRadii borderRadius;
    std::optional<QVBorderSide> borderSide;
};

// A button as wide as its row, 12-rounded, its white label in the display
// font on the titleSmall style; callers change what differs.
QVButtonOptions fullWidthDisplayButton(double height, const QColor &color);

// A copy of `style` with everything but its colour.
QVTextStyle withoutColor(const QVTextStyle &style);
// Width of `text` on one line in `style`; none when there is no text.
std::optional<double> textWidth(const std::optional<QString> &text, const QVTextStyle &style);

// The painted raised button inside QVButtonWidget.
class QVRaisedButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit QVRaisedButton(QWidget *parent = nullptr);
    void setLook(const QVButtonOptions &options);
    QColor fillColor() const;
    // Focused from the keyboard: the focus mark is drawn.
    bool showsFocusMark() const { return m_keyboardFocus && hasFocus(); }
    // The pointer is over it: the hover fill is drawn.
    bool isHovered() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    QVButtonOptions m_options;
    HoverTracker *m_hover;
    bool m_keyboardFocus = false;
};

class QVButtonWidget : public QWidget
{
    Q_OBJECT
public:
    QVButtonWidget(std::optional<QString> text, QVButtonOptions options, QVAsyncCallback onPressed,
                   std::optional<QVIcon> icon = std::nullopt, bool showLoadingIndicator = true,
                   QWidget *parent = nullptr);

    // Rebuild with new parameters (the busy state is kept).
    void setText(std::optional<QString> text);
    void setOptions(const QVButtonOptions &options);
    void setOnPressed(QVAsyncCallback onPressed);
    void setIcon(std::optional<QVIcon> icon);

    // The label, none when the style's font size is exactly 0.
    std::optional<QString> text() const;
    bool isLoading() const { return m_loading; }
    bool isButtonEnabled() const { return bool(m_onPressed); }
    // A press as the operator makes it (also what a click runs).
    void press();

    QVRaisedButton *button() const { return m_button; }
    AutoSizeText *label() const { return m_label; }
    LoadingIndicator *spinner() const { return m_spinner; }
    QVIconWidget *iconWidget() const { return m_iconWidget; }

    QSize sizeHint() const override;

private:
    void rebuild();
    void setLoading(bool loading);
    QColor labelColor() const;

    std::optional<QString> m_text;
    QVButtonOptions m_options;
    QVAsyncCallback m_onPressed;
    std::optional<QVIcon> m_icon;
    bool m_showLoadingIndicator;
    bool m_loading = false;

    QVRaisedButton *m_button;
    QHBoxLayout *m_content;
    AutoSizeText *m_label;
    LoadingIndicator *m_spinner;
    QWidget *m_spinnerBox;
    QVIconWidget *m_iconWidget;
    QWidget *m_iconBox;
};
