#pragma once
// The launcher's one colour theme, its eight text styles, and the fonts they
// are drawn with. Screens read every colour and style from here by name.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;
class QPainter;

// A text style: what a screen needs to draw a text. Absent properties keep the
// toolkit's default (Qt's application font, black, no spacing).
struct QVTextStyle
{
    std::optional<QString> fontFamily;
    std::optional<double> fontSize;      // logical pixels
    std::optional<int> fontWeight;       // 100..900
    std::optional<QColor> color;
    std::optional<bool> italic;          // the font style
    std::optional<double> letterSpacing; // logical pixels
    std::optional<bool> underline;       // the only decoration the screens use
    std::optional<double> lineHeight;    // multiple of the font size

    QFont font() const;
    QColor textColor() const { return color.value_or(QColor(Qt::black)); }
    // Font and colour on a widget (its palette's WindowText and Text).
    void applyTo(QWidget *widget) const;
    void applyTo(QPainter *painter) const;

    bool operator==(const QVTextStyle &) const = default;
};

class ThemeTypography;
class LightModeTheme;

// The abstract theme. `of()` gives a fresh LightModeTheme; two themes are
// interchangeable, nobody keeps one.
class QuorvinTheme
{
public:
    virtual ~QuorvinTheme() = default;

    static LightModeTheme of(const QWidget *context = nullptr);

    // Theme font and our asset fonts, by family name.
    static inline const QString kThemeFont = QStringLiteral("Montserrat");
    static inline const QString kDisplayFont = QStringLiteral("DezevoDora");
    static inline const QString kVodovivuZovFont = QStringLiteral("VodovivuZov"); // U+E803
    static inline const QString kUploadFont = QStringLiteral("Upload");           // U+E802
    static inline const QString kMyZelvoryAppFont = QStringLiteral("MyZelvoryApp"); // U+E800
    static inline const QString kFontAwesomeFree = QStringLiteral("Font Awesome 6 Free");
    static inline const QString kFontAwesomeBrands = QStringLiteral("Font Awesome 6 Brands");
    static inline const QString kMaterialIcons = QStringLiteral("Material Icons");

    // Registers every font file under <assetsDir>/fonts with the font database
    // and sets up the Chinese and emoji fallbacks behind the theme font. Call
    // once at start, after the QGuiApplication exists. Returns the families
    // that were registered; a file that fails to load is printed and skipped.
    static QStringList registerFonts(const QString &assetsDir);
    // A font for one icon glyph of an icon family (solid Font Awesome: weight 900).
    static QFont iconFont(const QString &family, double pixelSize, int weight = 400);

    virtual ThemeTypography typography() const = 0;

    QVTextStyle displayMedium() const;
    QVTextStyle headlineMedium() const;
    QVTextStyle headlineSmall() const;
    QVTextStyle titleLarge() const;
    QVTextStyle titleMedium() const;
    QVTextStyle titleSmall() const;
    QVTextStyle bodyMedium() const;
    QVTextStyle labelMedium() const;
};

// The one palette (dark-looking, but the builder's "light mode").
class LightModeTheme : public QuorvinTheme
{
public:
    ThemeTypography typography() const override;

    const QColor primary = QColor::fromRgba(0xFFE81134);
    const QColor secondary = QColor::fromRgba(0xFF39D2C0);
    const QColor tertiary = QColor::fromRgba(0xFFEE8B60);
    const QColor alternate = QColor::fromRgba(0xFF262D34);
    const QColor primaryText = QColor::fromRgba(0xFFFFFFFF);
    const QColor secondaryText = QColor::fromRgba(0xFF95A1AC);
    const QColor primaryBackground = QColor::fromRgba(0xFF1D2428);
    const QColor secondaryBackground = QColor::fromRgba(0xFF14181B);
    const QColor accent1 = QColor::fromRgba(0xFF4B39EF);
    const QColor accent4 = QColor::fromRgba(0xB2262D34);
    const QColor warning = QColor::fromRgba(0xFFF9CF58);
    const QColor error = QColor::fromRgba(0xFFFF5963);
    const QColor info = QColor::fromRgba(0xFFFFFFFF);
    const QColor russel = QColor::fromRgba(0xFFE81134);
    const QColor simon = QColor::fromRgba(0xFF3E3E3E);
    const QColor lionel = QColor::fromRgba(0xFF2B2B2B);
    const QColor clay = QColor::fromRgba(0xFF121212);
    const QColor paul = QColor::fromRgba(0xFFA6ADB5);
    const QColor george = QColor::fromRgba(0xFF8D8D8D);
    const QColor eerieBlack = QColor::fromRgba(0xFF1C1C1C);
    const QColor simon2 = QColor::fromRgba(0xFF272727);
};

// The eight text styles, built anew on every read from Montserrat and the
// colours of `theme`.
class ThemeTypography
{
public:
    explicit ThemeTypography(const LightModeTheme &theme);

    const LightModeTheme &theme() const { return m_theme; }

    QVTextStyle displayMedium() const;
    QVTextStyle headlineMedium() const;
    QVTextStyle headlineSmall() const;
    QVTextStyle titleLarge() const;
    QVTextStyle titleMedium() const;
    QVTextStyle titleSmall() const;
    QVTextStyle bodyMedium() const;
    QVTextStyle labelMedium() const;

private:
    QVTextStyle style(double size, int weight, const QColor &color) const;
    LightModeTheme m_theme;
};

// The optional arguments of TextStyleHelper::override.
struct TextStyleOverride
{
    std::optional<QVTextStyle> font; // a complete style of a font (Montserrat in a weight)
    std::optional<QString> fontFamily;
    std::optional<QColor> color;
    std::optional<double> fontSize;
    std::optional<int> fontWeight;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<double> lineHeight;
};

class TextStyleHelper
{
public:
    // Derives a variant of `base`: letterSpacing is always replaced. With
    // `o.font` the result is that font with colour, size, weight and style
    // taken from `o` or else from `base`; `o.fontFamily` is then ignored.
    static QVTextStyle override(const QVTextStyle &base, double letterSpacing,
                                const TextStyleOverride &o = {});
};
