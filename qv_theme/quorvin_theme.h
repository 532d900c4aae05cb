#pragma once
// The launcher's one colour theme, its eight text styles, and the fonts they
// are drawn with. Screens read every colour and style from here by name.
#include <QColor>
#include <QList>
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

    // A colour for a style sheet: "#rrggbb", or "rgba(r, g, b, a)" when translucent.
    static QString css(const QColor &color);

    QVTextStyle displayMedium() const;
    QVTextStyle headlineMedium() const;
    QVTextStyle headlineSmall() const;
    QVTextStyle titleLarge() const;
    QVTextStyle titleMedium() const;
    QVTextStyle titleSmall() const;
    QVTextStyle bodyMedium() const;
    QVTextStyle labelMedium() const;
    // typography().style(): any size, weight and colour in the theme's make.
    QVTextStyle textStyle(double size, int weight, const QColor &color, const QString &family = kThemeFont) const;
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

    // Colours of single screens beyond the palette above, named by their role.
    const QColor videoBackground = QColor::fromRgba(0xFF000000);  // behind videos and web views
    const QColor walkthroughShade = QColor::fromRgba(0xFF000000); // dims the page around a step
    const QColor videoVeil = QColor::fromRgba(0x99000000);        // over the starting page's video
    const QColor dialogBarrier = QColor::fromRgba(0x8A000000);    // behind the System ID dialog
    const QColor faintShadow = QColor::fromRgba(0x12000000);      // news cards
    const QColor cardShadow = QColor::fromRgba(0x33000000);       // version, folder and knowledge cards
    const QColor pressShadow = QColor::fromRgba(0x46000000);      // under a raised button
    const QColor barShadow = QColor::fromRgba(0x50000000);        // the devices page's bottom bar
    const QColor raisedShadow = QColor::fromRgba(0x5A000000);     // game cards, the games page's panels
    const QColor strongShadow = QColor::fromRgba(0x8C000000);     // drop-down lists, the settings logo
    const QColor shimmer = QColor::fromRgba(0x80FFFFFF);          // the band that sweeps over a button
    const QColor goldShimmer = QColor::fromRgba(0xFFFFFF00);      // the settings page's sweep
    const QColor subtleEdge = QColor::fromRgba(0x1AFFFFFF);       // the settings brand box's outline
    const QColor glassEdge = QColor::fromRgba(0x33FFFFFF);        // the activation field's outline
    const QColor glassFill = QColor::fromRgba(0x9914181B);        // the activation field's fill
    const QColor logoGlow = QColor::fromRgba(0x46FFFFFF);         // the settings logo's glow
    const QColor lightOutline = QColor::fromRgba(0xC8FFFFFF);     // the settings page's outlined button
    const QColor softText = QColor::fromRgba(0xD9FFFFFF);         // the starting page's contact heading
    const QColor logoBlue = QColor::fromRgba(0xFF0B1836);         // the settings logo's plate
    const QColor logoPlate = QColor::fromRgba(0xFF2E2E2E);        // the rail's logo circle
    const QColor windowButtonPressed = QColor::fromRgba(0xFFF0F0F0);
    const QColor neutralNotice = QColor::fromRgba(0xFF323232);    // snack bar of a plain notice
    const QColor alertRed = QColor::fromRgba(0xFFFF0000);         // snack bar of a full disk
    const QColor progressTrack = QColor::fromRgba(0xFF424242);    // downloads' progress bars
    const QColor downloadWarning = QColor::fromRgba(0xFFFFEB3B);
    const QColor downloadDone = QColor::fromRgba(0xFF4CAF50);
    const QColor synchronized = QColor::fromRgba(0xFF3AE172);     // the rail's "synchronized" mark
    const QColor contactGlow = QColor::fromRgba(0x8CE81134);      // `primary` at 55 %
    const QColor wikiAccent = QColor::fromRgba(0xFF0099FF);       // the knowledge base inside the launcher
    // Brand plates of the support contacts.
    const QColor whatsApp = QColor::fromRgba(0xFF25D366);
    const QColor vkontakte = QColor::fromRgba(0xFF4680C2);
    const QColor telegram = QColor::fromRgba(0xFF229ED9);         // support page
    const QColor telegramLink = QColor::fromRgba(0xFF26A5E4);     // starting page
    const QColor telegramTile = QColor::fromRgba(0xFF29A9EB);     // knowledge base's error dialog
    const QColor creditsSpace = QColor::fromRgba(0xFF000000);     // the credits' box and shadows
    const QColor creditsYellow = QColor::fromRgba(0xFFFFE81F);    // the credits' crawl
    const QColor creditsBarrier = QColor::fromRgba(0x80000000);   // behind the credits
    // The rainbow of the download panel's pulsing frame, first colour repeated last.
    static inline const QList<QColor> rainbow = {
        QColor::fromRgba(0xFFFF0000), QColor::fromRgba(0xFFFF7F00), QColor::fromRgba(0xFFFFFF00),
        QColor::fromRgba(0xFF00FF00), QColor::fromRgba(0xFF00FFFF), QColor::fromRgba(0xFF0000FF),
        QColor::fromRgba(0xFF8B00FF), QColor::fromRgba(0xFFFF0000)};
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

    // A style of the theme's make at any size, weight and colour: the family
    // (Montserrat unless given), those three, nothing else set.
    QVTextStyle style(double size, int weight, const QColor &color,
                      const QString &family = QuorvinTheme::kThemeFont) const;

private:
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
