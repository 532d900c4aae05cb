#pragma once
// The library's own text button and square icon button, with only the options
// its screens use: no hover or press overlay, an optional outline, and a
// spinner on the text button while an awaited press runs.
#include "qv_theme/quorvin_theme.h"

#include <QMarginsF>
#include <QWidget>
#include <functional>
#include <optional>

class AutoSizeText;
class LoadingIndicator;
class QLabel;

namespace knowledge_base_oijrvm {

// One glyph of an icon font.
struct QVGlyph
{
    QString family = QuorvinTheme::kMaterialIcons;
    char32_t codePoint = 0;
    double size = 24;
    int weight = 400;

    static QVGlyph material(char32_t codePoint, double size) { return {QuorvinTheme::kMaterialIcons, codePoint, size, 400}; }
    static QVGlyph fontAwesomeSolid(char32_t codePoint, double size)
    {
        return {QuorvinTheme::kFontAwesomeFree, codePoint, size, 900};
    }
    static QVGlyph fontAwesomeBrands(char32_t codePoint, double size)
    {
        return {QuorvinTheme::kFontAwesomeBrands, codePoint, size, 400};
    }
    bool isNull() const { return codePoint == 0; }
    QFont font() const { return QuorvinTheme::iconFont(family, size, weight); }
    QString text() const { return QString::fromUcs4(&codePoint, 1); }
};

// A label showing one glyph in a colour.
QLabel *makeGlyphLabel(const QVGlyph &glyph, const QColor &color, QWidget *parent);

struct QVCorners
{
    double topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
    static QVCorners all(double r) { return {r, r, r, r}; }
};

struct QVButtonOptions
{
    enum class IconAlignment { Start, End };

    QVTextStyle textStyle;
    double elevation = 0;
    double height = 40;
    std::optional<double> width; // none: as wide as the content
    QMarginsF padding;
    QColor color = Qt::transparent;
    std::optional<QColor> disabledTextColor;
    std::optional<QColor> iconColor;
    IconAlignment iconAlignment = IconAlignment::Start;
    QMarginsF iconPadding;
    QVCorners borderRadius;
};

// A press handler that calls `done` when its work ends (at once for plain work).
using QVPressHandler = std::function<void(std::function<void()> done)>;

class QVButtonWidget : public QWidget
{
    Q_OBJECT
public:
    QVButtonWidget(const QString &text, const QVButtonOptions &options, QVPressHandler onPressed,
                   std::optional<QVGlyph> icon = std::nullopt, bool showLoadingIndicator = true,
                   QWidget *parent = nullptr);

    void setText(const QString &text);
    // None disables the button.
    void setOnPressed(QVPressHandler onPressed);
    bool isButtonEnabled() const { return bool(m_onPressed); }
    bool isLoading() const { return m_loading; }
    // The label, none when the style's size is 0 (the label is hidden).
    std::optional<QString> text() const;
    AutoSizeText *label() const { return m_label; }
    void press();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    QFont withoutColorFont() const;

    QString m_text;
    QVButtonOptions m_options;
    QVPressHandler m_onPressed;
    std::optional<QVGlyph> m_icon;
    bool m_showLoadingIndicator;
    bool m_loading = false;
    AutoSizeText *m_label;
    QLabel *m_iconLabel = nullptr;
    LoadingIndicator *m_spinner;
};

class QuorvinIconButton : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        QVGlyph icon;
        QColor iconColor = QuorvinTheme::of().info;
        double borderRadius = 8;
        double buttonSize = 40;
        std::optional<QColor> borderColor;
        std::optional<double> borderWidth;
        QVPressHandler onPressed;
    };

    explicit QuorvinIconButton(Params params, QWidget *parent = nullptr);

    const Params &params() const { return m_params; }
    bool isLoading() const { return m_loading; }
    void press();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Params m_params;
    bool m_loading = false;
};

} // namespace knowledge_base_oijrvm
