/*
 * Builds fonts and text styles from the one theme. QVTextStyle turns the optionals it has set into
 * a QFont and puts that font, with its colour, on a widget's palette or a painter. ThemeTypography
 * makes each named style from LightModeTheme's colours, and QuorvinTheme's style getters go
 * through a fresh typography on every call. registerFonts loads the bundled fonts and fills a
 * file-level fallback list, which every later font() with a family appends behind it, so fonts
 * built before registerFonts get no fallbacks. TextStyleHelper::override merges optional changes
 * into a base style.
 */
#include "qv_theme/quorvin_theme.h"

#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QWidget>

namespace {
// Families tried, in order, for glyphs the style's own font lacks.
QStringList &fallbackFamilies()
{
    // Empty until registerFonts fills it; read by every font() call after that.
    static QStringList families;
    return families;
}
} // namespace

QFont QVTextStyle::font() const
{
    QFont f;
    // The style's family comes first, then each fallback in order, for the glyphs it lacks.
    if (fontFamily)
        f.setFamilies(QStringList{*fontFamily} + fallbackFamilies());
    if (fontSize)
        f.setPixelSize(qMax(1, qRound(*fontSize)));
    if (fontWeight)
        f.setWeight(QFont::Weight(qBound(1, *fontWeight, 1000)));
    if (italic)
        f.setItalic(*italic);
    if (letterSpacing)
        f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    if (underline)
        f.setUnderline(*underline);
    return f;
}

void QVTextStyle::applyTo(QWidget *widget) const
{
    if (!widget)
        return;
    widget->setFont(font());
    // Without a colour the widget keeps its palette and only its font changes; ButtonText is set
    // too so buttons take the colour.
    if (color) {
        QPalette p = widget->palette();
        p.setColor(QPalette::WindowText, *color);
        p.setColor(QPalette::Text, *color);
        p.setColor(QPalette::ButtonText, *color);
        widget->setPalette(p);
    }
}

void QVTextStyle::applyTo(QPainter *painter) const
{
    if (!painter)
        return;
    painter->setFont(font());
    // textColor falls back to black, so the pen is always set, even for a style with no colour.
    painter->setPen(textColor());
}

LightModeTheme QuorvinTheme::of(const QWidget *)
{
    // The context widget is not read: every call gives the same palette.
    return LightModeTheme();
}

ThemeTypography LightModeTheme::typography() const
{
    return ThemeTypography(*this);
}

QVTextStyle QuorvinTheme::displayMedium() const { return typography().displayMedium(); }
QVTextStyle QuorvinTheme::headlineMedium() const { return typography().headlineMedium(); }
QVTextStyle QuorvinTheme::headlineSmall() const { return typography().headlineSmall(); }
QVTextStyle QuorvinTheme::titleLarge() const { return typography().titleLarge(); }
QVTextStyle QuorvinTheme::titleMedium() const { return typography().titleMedium(); }
QVTextStyle QuorvinTheme::titleSmall() const { return typography().titleSmall(); }
QVTextStyle QuorvinTheme::bodyMedium() const { return typography().bodyMedium(); }
QVTextStyle QuorvinTheme::labelMedium() const { return typography().labelMedium(); }
QVTextStyle QuorvinTheme::textStyle(double size, int weight, const QColor &color, const QString &family) const
{
    return typography().style(size, weight, color, family);
}

ThemeTypography::ThemeTypography(const LightModeTheme &theme) : m_theme(theme) {}

QString QuorvinTheme::css(const QColor &color)
{
    // An opaque colour is written as upper-case #RRGGBB; a translucent one has its alpha as a
    // 0..255 integer, e.g. half-transparent red becomes rgba(255, 0, 0, 128).
    if (color.alpha() == 255)
        return color.name().toUpper(); // as the style sheets always wrote it
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QVTextStyle ThemeTypography::style(double size, int weight, const QColor &color, const QString &family) const
{
    QVTextStyle s;
    // Everything else stays unset, so italic, spacing, underline and line height keep the
    // toolkit's defaults.
    s.fontFamily = family;
    s.fontSize = size;
    s.fontWeight = weight;
    s.color = color;
    return s;
}

QVTextStyle ThemeTypography::displayMedium() const { return style(44, 600, m_theme.primaryText); }
QVTextStyle ThemeTypography::headlineMedium() const { return style(28, 600, m_theme.primaryText); }
QVTextStyle ThemeTypography::headlineSmall() const { return style(24, 600, m_theme.primaryText); }
QVTextStyle ThemeTypography::titleLarge() const { return style(20, 600, m_theme.primaryText); }
QVTextStyle ThemeTypography::titleMedium() const { return style(18, 600, m_theme.primaryText); }
QVTextStyle ThemeTypography::titleSmall() const { return style(16, 600, m_theme.primaryText); }
QVTextStyle ThemeTypography::bodyMedium() const { return style(14, 400, m_theme.primaryText); }
QVTextStyle ThemeTypography::labelMedium() const { return style(14, 400, m_theme.secondaryText); }

QVTextStyle TextStyleHelper::override(const QVTextStyle &base, double letterSpacing,
                                      const TextStyleOverride &o)
{
    QVTextStyle r;
    // With a whole font, only its family, underline and line height can survive: colour, size,
    // weight and italic come from o or else base, so base size 14 with o.font at size 20 yields
    // size 14.
    if (o.font) {
        r = *o.font;
        r.color = o.color ? o.color : base.color;
        r.fontSize = o.fontSize ? o.fontSize : base.fontSize;
        r.fontWeight = o.fontWeight ? o.fontWeight : base.fontWeight;
        r.italic = o.italic ? o.italic : base.italic;
    } else {
        r = base;
        if (o.fontFamily)
            r.fontFamily = o.fontFamily;
        if (o.color)
            r.color = o.color;
        if (o.fontSize)
            r.fontSize = o.fontSize;
        if (o.fontWeight)
            r.fontWeight = o.fontWeight;
        if (o.italic)
            r.italic = o.italic;
    }
    // In both branches, underline and line height from o win when set, else they stay as the
    // chosen start had them.
    if (o.underline)
        r.underline = o.underline;
    if (o.lineHeight)
        r.lineHeight = o.lineHeight;
    // Set even when 0, so the base's spacing never survives.
    r.letterSpacing = letterSpacing;
    return r;
}

QStringList QuorvinTheme::registerFonts(const QString &assetsDir)
{
    QStringList families;
    const QDir dir(QDir(assetsDir).filePath(QStringLiteral("fonts")));
    // Sorted by name, so files load, and families are returned, in the same order on every start.
    const QStringList files = dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"),
                                             QStringLiteral("*.ttc")},
                                            QDir::Files, QDir::Name);
    if (files.isEmpty())
        qWarning().noquote() << "No font files in" << dir.absolutePath();
    for (const QString &name : files) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
        if (id < 0) {
            qWarning().noquote() << "Could not load font" << dir.filePath(name);
            continue;
        }
        // A file may hold several families (a .ttc collection); each family is listed once,
        // however many files carry it.
        for (const QString &family : QFontDatabase::applicationFontFamilies(id))
            if (!families.contains(family))
                families << family;
    }

    // Montserrat has no Chinese glyphs and no emoji: texts like "中文 (简体)"
    // fall back to the shipped WenQuanYi face (whatever other CJK face the
    // machine has), "🎮" to the system's colour emoji font.
    const QStringList fallbacks = {QStringLiteral("WenQuanYi Micro Hei"),
                                   QStringLiteral("Noto Color Emoji"),
                                   QStringLiteral("Segoe UI Emoji")};
    // Only fallbacks the database knows are kept, whether bundled or installed on the machine.
    QStringList present;
    const QStringList all = QFontDatabase::families();
    for (const QString &f : fallbacks)
        if (all.contains(f))
            present << f;
    fallbackFamilies() = present;
    // So that a QFont made straight from either theme family, not through QVTextStyle, also falls
    // back to them.
    for (const QString &family : {kThemeFont, kDisplayFont})
        QFont::insertSubstitutions(family, present);
    return families;
}

QFont QuorvinTheme::iconFont(const QString &family, double pixelSize, int weight)
{
    QFont f(family);
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(QFont::Weight(weight));
    // Stops Qt from drawing a glyph the icon font lacks from another font, so a missing icon does
    // not show as an unrelated character.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}
