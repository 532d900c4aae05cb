#pragma once
// An icon glyph of one of our icon fonts (the material icons, Font Awesome,
// the one-glyph asset fonts) with its size and, optionally, its own colour;
// and the small widget that draws one.
#include <QColor>
#include <QFont>
#include <QWidget>
#include <optional>

struct QVIcon
{
    QString family;
    char32_t codePoint = 0;
    double size = 24;
    std::optional<QColor> color;
    int weight = 400;
    bool fontAwesome = false;

    static QVIcon material(char32_t codePoint, double size = 24, std::optional<QColor> color = {});
    static QVIcon fontAwesomeSolid(char32_t codePoint, double size = 24, std::optional<QColor> color = {});
    static QVIcon fontAwesomeRegular(char32_t codePoint, double size = 24,
                                     std::optional<QColor> color = {});
    static QVIcon fontAwesomeBrands(char32_t codePoint, double size = 24,
                                    std::optional<QColor> color = {});
    static QVIcon glyph(const QString &family, char32_t codePoint, double size = 24,
                        std::optional<QColor> color = {});

    bool isNull() const { return codePoint == 0; }
    // The same glyph and size, no colour of its own; a Font Awesome icon stays
    // Font Awesome, any other becomes a material icon of the same glyph.
    QVIcon withoutColor() const;
    QFont font() const;
    QString text() const;
    void paint(QPainter *painter, const QRectF &rect, const QColor &color) const;

    bool operator==(const QVIcon &) const = default;
};

// Draws one QVIcon centred, in the icon's colour unless another is set.
class QVIconWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QVIconWidget(const QVIcon &icon, QWidget *parent = nullptr);

    void setIcon(const QVIcon &icon);
    const QVIcon &icon() const { return m_icon; }
    // Colour used instead of the icon's own; none = the icon's, else white.
    void setColorOverride(std::optional<QColor> color);
    QColor effectiveColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QVIcon m_icon;
    std::optional<QColor> m_override;
};
