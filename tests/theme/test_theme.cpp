// The theme: colours, the eight text styles, style overrides, and that the
// shipped fonts (not substitutes) draw the texts and icons.
#include <QtTest>

#include "qv_theme/quorvin_style.h"
#include "qv_theme/quorvin_theme.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

namespace {
// One row per text style: a name for failure messages, the style taken from the theme, and the
// size, weight and ARGB colour it must carry.
struct StyleRow
{
    const char *name;
    QVTextStyle style;
    double size;
    int weight;
    QRgb color;
};

// All eight rows come from one theme value, in a fixed order that screenshotUsesTheShippedFonts
// relies on when it pairs them by index with the areas it drew.
QList<StyleRow> styleRows()
{
    const LightModeTheme t = QuorvinTheme::of();
    return {{"displayMedium", t.displayMedium(), 44, 600, 0xFFFFFFFF},
            {"headlineMedium", t.headlineMedium(), 28, 600, 0xFFFFFFFF},
            {"headlineSmall", t.headlineSmall(), 24, 600, 0xFFFFFFFF},
            {"titleLarge", t.titleLarge(), 20, 600, 0xFFFFFFFF},
            {"titleMedium", t.titleMedium(), 18, 600, 0xFFFFFFFF},
            {"titleSmall", t.titleSmall(), 16, 600, 0xFFFFFFFF},
            {"bodyMedium", t.bodyMedium(), 14, 400, 0xFFFFFFFF},
            {"labelMedium", t.labelMedium(), 14, 400, 0xFF95A1AC}};
}

// The families that really draw `text` in `font`, fallbacks included.
QStringList drawingFamilies(const QString &text, const QFont &font)
{
    // A one-line layout shapes the text, so glyphRuns reports the raw font chosen for each run,
    // including fallback faces for characters the requested family lacks.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    // Each glyph run adds its family, so comparing with a one-element list fails as soon as any
    // part of the text falls back to another face.
    for (const QGlyphRun &run : layout.glyphRuns())
        families << run.rawFont().familyName();
    return families;
}

// Pixels of `area` that differ from the background.
int inkIn(const QImage &image, const QRect &area, QRgb background)
{
    // Counts pixels of the inclusive rectangle whose ARGB value is not exactly the fill colour, so
    // antialiased edges count as ink too.
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != background)
                ++ink;
    return ink;
}

// Pixels of `area` with a clear hue (colour emoji, not a grey box).
int colouredIn(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Both limits are on a 0–255 scale: they leave out greys, white and near-black, so a
            // monochrome glyph or a missing-glyph box scores near zero.
            if (c.hsvSaturation() > 80 && c.value() > 60)
                ++n;
        }
    return n;
}
} // namespace

// initTestCase registers the shipped fonts once, before the other slots run, so every later
// request for a family by name can find it; each _data slot feeds rows to the test of the same
// name.
class TestTheme : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void colours_data();
    void colours();
    void themesAreInterchangeable();
    void textStyles();
    void overrideRules();
    void iconFontsCarryTheirGlyphs_data();
    void iconFontsCarryTheirGlyphs();
    void screenshotUsesTheShippedFonts();
    void scrollBarThumbInEveryState();
    void scrollBarTrackIsThePage_data();
    void scrollBarTrackIsThePage();

private:
    // The families registerFonts returned; only initTestCase reads them.
    QStringList m_families;
};

void TestTheme::initTestCase()
{
    // A failure in initTestCase stops the remaining slots, so no later test goes on to measure a
    // substitute face.
    m_families = QuorvinTheme::registerFonts(QStringLiteral(QV_ASSETS_DIR));
    for (const char *f : {"Montserrat", "DezevoDora", "VodovivuZov", "Upload", "MyZelvoryApp",
                          "Font Awesome 6 Free", "Font Awesome 6 Brands", "Material Icons"})
        QVERIFY2(m_families.contains(QLatin1String(f)), f);
}

// Each row pairs a theme member with its expected ARGB value, alpha in the top byte.
void TestTheme::colours_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<uint>("argb");
    // Built directly with its default constructor, while the other tests go through
    // QuorvinTheme::of().
    const LightModeTheme t;
    const QList<std::pair<const char *, std::pair<QColor, uint>>> rows = {
        {"primary", {t.primary, 0xFFE81134}},       {"secondary", {t.secondary, 0xFF39D2C0}},
        {"tertiary", {t.tertiary, 0xFFEE8B60}},     {"alternate", {t.alternate, 0xFF262D34}},
        {"primaryText", {t.primaryText, 0xFFFFFFFF}}, {"secondaryText", {t.secondaryText, 0xFF95A1AC}},
        {"primaryBackground", {t.primaryBackground, 0xFF1D2428}},
        {"secondaryBackground", {t.secondaryBackground, 0xFF14181B}},
        {"accent1", {t.accent1, 0xFF4B39EF}},       {"accent4", {t.accent4, 0xB2262D34}},
        {"warning", {t.warning, 0xFFF9CF58}},       {"error", {t.error, 0xFFFF5963}},
        {"info", {t.info, 0xFFFFFFFF}},             {"russel", {t.russel, 0xFFE81134}},
        {"simon", {t.simon, 0xFF3E3E3E}},           {"lionel", {t.lionel, 0xFF2B2B2B}},
        {"clay", {t.clay, 0xFF121212}},             {"paul", {t.paul, 0xFFA6ADB5}},
        {"george", {t.george, 0xFF8D8D8D}},         {"eerieBlack", {t.eerieBlack, 0xFF1C1C1C}},
        {"simon2", {t.simon2, 0xFF272727}}};
    // Fixes the number of checked colours at 21, so a row dropped from the list fails here instead
    // of going untested.
    QCOMPARE(rows.size(), 21);
    for (const auto &[name, value] : rows)
        QTest::newRow(name) << value.first << value.second;
}

void TestTheme::colours()
{
    QFETCH(QColor, colour);
    QFETCH(uint, argb);
    QCOMPARE(colour.rgba(), QRgb(argb));
    // accent4's expected value is the only one with an alpha byte below 0xFF, so it alone must
    // report alpha under 255.
    QCOMPARE(colour.alpha() == 255, argb != 0xB2262D34u);
}

// QuorvinTheme::of() returns a theme by value each time, and any two such values must agree member
// by member.
void TestTheme::themesAreInterchangeable()
{
    const LightModeTheme a = QuorvinTheme::of();
    const LightModeTheme b = QuorvinTheme::of();
    // Two calls give two distinct objects, not one shared instance.
    QVERIFY(&a != &b);
    QCOMPARE(a.primary, b.primary);
    QCOMPARE(a.simon2, b.simon2);
    // Pairs that must stay equal: russel repeats primary, info repeats primaryText, and the
    // typography's theme holds the same accent4.
    QCOMPARE(a.primary, a.russel);
    QCOMPARE(a.primaryText, a.info);
    QCOMPARE(a.typography().theme().accent4, a.accent4);
}

void TestTheme::textStyles()
{
    for (const StyleRow &row : styleRows()) {
        // value_or turns an unset field into a value no row expects, so a style that leaves its
        // family, size or weight unset fails here.
        QCOMPARE(row.style.fontFamily.value_or(QString()), QStringLiteral("Montserrat"));
        QCOMPARE(row.style.fontSize.value_or(0), row.size);
        QCOMPARE(row.style.fontWeight.value_or(0), row.weight);
        QCOMPARE(row.style.textColor().rgba(), row.color);
        QVERIFY(!row.style.letterSpacing && !row.style.lineHeight && !row.style.underline);
    }
    // bodyMedium and labelMedium differ in colour only: once the label takes primaryText they
    // compare equal, so any other field that differed would fail the last comparison.
    QVERIFY(!(QuorvinTheme::of().bodyMedium() == QuorvinTheme::of().labelMedium()));
    QVTextStyle label = QuorvinTheme::of().labelMedium();
    label.color = QuorvinTheme::of().primaryText;
    QCOMPARE(label, QuorvinTheme::of().bodyMedium());
}

void TestTheme::overrideRules()
{
    const LightModeTheme t = QuorvinTheme::of();
    QVTextStyle spaced = t.titleSmall();
    spaced.letterSpacing = 1;

    // Form 1: only what is given changes; letter spacing always.
    const QVTextStyle plain = TextStyleHelper::override(spaced, 0);
    // value_or(-1) tells an unset spacing from zero; form 1 writes the given spacing, so the 1 set
    // on `spaced` becomes 0.
    QCOMPARE(plain.letterSpacing.value_or(-1), 0.0);
    QCOMPARE(plain.fontFamily, spaced.fontFamily);
    const QVTextStyle dezevo = TextStyleHelper::override(
        t.titleLarge(), 0.4, {.fontFamily = QStringLiteral("DezevoDora"), .color = t.primary, .fontWeight = 500});
    QCOMPARE(*dezevo.fontFamily, QStringLiteral("DezevoDora"));
    QCOMPARE(*dezevo.color, t.primary);
    QCOMPARE(*dezevo.fontWeight, 500);
    // Fields not named fall through from titleLarge: its size 20 stays while family, colour,
    // weight and spacing are replaced.
    QCOMPARE(*dezevo.fontSize, 20.0);
    QCOMPARE(*dezevo.letterSpacing, 0.4);

    // Form 2: the font's style with colour, size, weight and italic from the
    // arguments or the base; fontFamily is ignored.
    QVTextStyle montserrat700;
    montserrat700.fontFamily = QStringLiteral("Montserrat");
    montserrat700.fontWeight = 700;
    montserrat700.underline = true;
    QVTextStyle base = t.labelMedium();
    base.italic = true;
    // Worked case: family and underline come from montserrat700, size 12 from the arguments,
    // colour secondaryText and italic from the labelMedium base; the DezevoDora argument loses to
    // the font's family and montserrat700's weight of 700 does not carry over.
    const QVTextStyle f = TextStyleHelper::override(
        base, 0, {.font = montserrat700, .fontFamily = QStringLiteral("DezevoDora"), .fontSize = 12});
    QCOMPARE(*f.fontFamily, QStringLiteral("Montserrat"));
    QCOMPARE(*f.fontWeight, 400); // the base's weight: the argument was absent
    QCOMPARE(*f.fontSize, 12.0);
    QCOMPARE(*f.color, t.secondaryText);
    QCOMPARE(*f.italic, true);
    QCOMPARE(*f.underline, true); // decoration of the font stays when not given
}

// One codepoint per icon font with the weight to ask for; the solid Font Awesome row needs 900.
void TestTheme::iconFontsCarryTheirGlyphs_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<uint>("codepoint");
    QTest::addColumn<int>("weight");
    QTest::newRow("VodovivuZov") << "VodovivuZov" << 0xE803u << 400;
    QTest::newRow("Upload") << "Upload" << 0xE802u << 400;
    QTest::newRow("MyZelvoryApp") << "MyZelvoryApp" << 0xE800u << 400;
    QTest::newRow("Font Awesome solid (gear)") << "Font Awesome 6 Free" << 0xF013u << 900;
    QTest::newRow("Font Awesome brands (telegram)") << "Font Awesome 6 Brands" << 0xF2C6u << 400;
    QTest::newRow("Material Icons (settings)") << "Material Icons" << 0xE8B8u << 400;
}

void TestTheme::iconFontsCarryTheirGlyphs()
{
    QFETCH(QString, family);
    QFETCH(uint, codepoint);
    QFETCH(int, weight);
    // Checks three levels: the family the font resolves to, the raw font behind it, and a real
    // glyph outline for the codepoint.
    const QFont font = QuorvinTheme::iconFont(family, 32, weight);
    QCOMPARE(QFontInfo(font).family(), family);
    const QRawFont raw = QRawFont::fromFont(font);
    QCOMPARE(raw.familyName(), family);
    QVERIFY(raw.supportsCharacter(codepoint));
    // The uint is read as one char32_t, both 32 bits wide; each codepoint here fits in one UTF-16
    // unit, so exactly one glyph is expected.
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(reinterpret_cast<const char32_t *>(&codepoint), 1));
    QCOMPARE(glyphs.size(), 1);
    // Glyph index 0 is a font's missing-glyph slot, so a nonzero index with a non-empty path shows
    // the font really draws this codepoint.
    QVERIFY(glyphs.first() != 0);
    QVERIFY(!raw.pathForGlyph(glyphs.first()).isEmpty());
}

// Paints into an in-memory image the way a screen paints, saves it as a PNG in the current folder,
// then checks both the image's pixels and the faces the font system picks.
void TestTheme::screenshotUsesTheShippedFonts()
{
    const LightModeTheme theme = QuorvinTheme::of();
    const QRgb background = theme.primaryBackground.rgba();

    // The eight styles, the three asset icons and the fallback texts, drawn
    // the way a screen draws them.
    QWidget canvas;
    canvas.resize(900, 640);
    QImage image(canvas.size(), QImage::Format_ARGB32);
    image.fill(background);
    QPainter p(&image);
    QList<QRect> styleAreas;
    int y = 8;
    for (const StyleRow &row : styleRows()) {
        row.style.applyTo(&p);
        // Each band is 1.4 times the font size tall, truncated: displayMedium at 44 gets int(61.6)
        // = 61 px, and a 4 px gap follows each band.
        const QRect area(10, y, 880, int(row.size * 1.4));
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Available versions 1.0"));
        styleAreas << area;
        y += area.height() + 4;
    }
    const QList<std::pair<QString, uint>> icons = {
        {QuorvinTheme::kVodovivuZovFont, 0xE803}, {QuorvinTheme::kUploadFont, 0xE802},
        {QuorvinTheme::kMyZelvoryAppFont, 0xE800}};
    QList<QRect> iconAreas;
    for (int i = 0; i < icons.size(); ++i) {
        // The three asset icons at 48 px in 64 px squares 70 px apart; their codepoints fit in one
        // UTF-16 unit, so a single QChar holds each.
        p.setFont(QuorvinTheme::iconFont(icons[i].first, 48));
        p.setPen(theme.primaryText);
        const QRect area(10 + i * 70, y, 64, 64);
        p.drawText(area, Qt::AlignCenter, QString(QChar(char16_t(icons[i].second))));
        iconAreas << area;
    }
    QVTextStyle chinese = theme.titleMedium();
    chinese.applyTo(&p);
    const QRect chineseArea(240, y, 300, 64);
    // Characters Montserrat does not carry, drawn so the fallback checks below also have ink to
    // measure.
    p.drawText(chineseArea, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("中文 (简体)"));
    const QRect emojiArea(560, y, 160, 64);
    QVTextStyle emojiStyle = theme.headlineMedium();
    emojiStyle.applyTo(&p);
    p.drawText(emojiArea, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("🎮 🚀"));
    p.end();
    image.save(QDir::current().filePath(QStringLiteral("theme_screenshot.png")));

    const QList<StyleRow> rows = styleRows();
    for (int i = 0; i < styleAreas.size(); ++i) {
        const StyleRow &row = rows.at(i);
        // QFontInfo reports what the font database matched, so a missing Montserrat or weight
        // shows here even though drawing would still succeed with a substitute.
        const QFontInfo info(row.style.font());
        QVERIFY2(info.family() == QLatin1String("Montserrat"), row.name);
        QCOMPARE(info.weight(), row.weight);
        QCOMPARE(drawingFamilies(QStringLiteral("Available"), row.style.font()),
                 QStringList{QStringLiteral("Montserrat")});
        // More than 50 differing pixels in a band shows the style drew visible text inside its own
        // area.
        QVERIFY2(inkIn(image, styleAreas.at(i), background) > 50, row.name);
    }
    for (const QRect &area : iconAreas)
        QVERIFY(inkIn(image, area, background) > 300);

    // Chinese and emoji come from the fallback fonts, not as boxes in Montserrat.
    const QStringList cjk = drawingFamilies(QStringLiteral("中文 (简体)"), chinese.font());
    // The fallback families are required by name, so the machine that runs the test must have them
    // installed; the joined list becomes the failure message.
    QVERIFY2(cjk.contains(QStringLiteral("WenQuanYi Micro Hei")), qPrintable(cjk.join(u',')));
    const QStringList emoji = drawingFamilies(QStringLiteral("🎮"), emojiStyle.font());
    QVERIFY2(emoji.contains(QStringLiteral("Noto Color Emoji")), qPrintable(emoji.join(u',')));
    QVERIFY(inkIn(image, chineseArea, background) > 200);
    QVERIFY(inkIn(image, emojiArea, background) > 300);
    // Ink alone would also pass for a grey box; the hue count requires colour pixels.
    QVERIFY2(colouredIn(image, emojiArea) > 50, "the emoji are not drawn in colour");

    // The display face is ours under its own family name.
    QVTextStyle display = TextStyleHelper::override(theme.titleSmall(), 0,
                                                    {.fontFamily = QuorvinTheme::kDisplayFont, .fontWeight = 500});
    // kDisplayFont must resolve to the family registered as DezevoDora.
    QCOMPARE(QFontInfo(display.font()).family(), QStringLiteral("DezevoDora"));
    QCOMPARE(drawingFamilies(QStringLiteral("LAUNCHER"), display.font()), QStringList{QStringLiteral("DezevoDora")});
    // Russian titles, statuses and buttons too, in the weights the screens use.
    for (int weight : {500, 600}) {
        // Each weight must be matched exactly and must draw Cyrillic without a fallback face.
        display.fontWeight = weight;
        QCOMPARE(QFontInfo(display.font()).weight(), weight);
        QCOMPARE(drawingFamilies(QStringLiteral("ЛАУНЧЕР Синхронизирована"), display.font()),
                 QStringList{QStringLiteral("DezevoDora")});
    }
}

void TestTheme::scrollBarThumbInEveryState()
{
    QScrollBar bar(Qt::Vertical);
    bar.setStyle(new QuorvinStyle);
    bar.setRange(0, 1000);
    bar.setPageStep(100);
    bar.resize(14, 300);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // Filled by hand from the bar's own range, page step and position, so the style computes the
    // thumb for exactly this state.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.pageStep = bar.pageStep();
    option.singleStep = bar.singleStep();
    option.subControls = QStyle::SC_All;
    const QRect thumb = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    QVERIFY(!thumb.isEmpty());
    // Released and pressed must both paint the same colour as primary in colours_data at the
    // thumb's centre.
    for (bool down : {false, true}) {
        bar.setSliderDown(down);
        const QImage shot = bar.grab().toImage();
        QCOMPARE(shot.pixelColor(thumb.center()), QColor::fromRgba(0xFFE81134));
    }
    // Under the pointer it stays the same.
    QTest::mouseMove(&bar, thumb.center());
    // Hovering must leave that colour unchanged too.
    QCOMPARE(bar.grab().toImage().pixelColor(thumb.center()), QColor::fromRgba(0xFFE81134));
}

void TestTheme::scrollBarTrackIsThePage_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::newRow("vertical") << Qt::Vertical;
    QTest::newRow("horizontal") << Qt::Horizontal;
}

// No light track and no arrow buttons: around the thumb the bar shows the dark
// page it lies on, end to end.
void TestTheme::scrollBarTrackIsThePage()
{
    QFETCH(Qt::Orientation, orientation);
    const QColor dark = QuorvinTheme::of().primaryBackground;
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, dark);
    page.setPalette(palette);
    page.resize(320, 320);
    // The bar is a child of the page, so grabbing the page shows the page's colour wherever the
    // bar leaves its track unpainted.
    auto *bar = new QScrollBar(orientation, &page);
    bar->setStyle(new QuorvinStyle);
    bar->setRange(0, 1000);
    bar->setPageStep(200);
    bar->setGeometry(orientation == Qt::Vertical ? QRect(10, 10, 14, 300) : QRect(10, 10, 300, 14));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = orientation;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    QStyle *style = bar->style();
    for (QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
        QVERIFY(style->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty());
    const QRect thumb = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    const bool vertical = orientation == Qt::Vertical;
    QCOMPARE(vertical ? thumb.top() : thumb.left(), 0); // no arrow before it
    // Worked numbers: range 0–1000 and page step 200 give 200 / 1200 = 1/6 of the 300 px bar, so
    // 50 px.
    QCOMPARE(vertical ? thumb.height() : thumb.width(), 50); // a sixth of the length: page / (range + page)
    const QImage shot = page.grab().toImage();
    const int length = vertical ? bar->height() : bar->width();
    // Samples every third pixel along the bar's centre line; the thumb grown by one pixel on each
    // side is skipped so its antialiased edge is not compared.
    for (int along = 0; along < length; along += 3) {
        const QPoint inBar = vertical ? QPoint(bar->width() / 2, along) : QPoint(along, bar->height() / 2);
        if (thumb.adjusted(-1, -1, 1, 1).contains(inBar))
            continue;
        QCOMPARE(shot.pixelColor(bar->mapTo(&page, inBar)), dark);
    }
    // The thumb centre must show the style's own thumb colour, over the same grab used for the
    // track.
    QCOMPARE(shot.pixelColor(bar->mapTo(&page, thumb.center())), QuorvinStyle::scrollBarThumb());
}

// QTEST_MAIN creates the application object and runs the private slots in order, each _data slot
// before its test.
QTEST_MAIN(TestTheme)
#include "test_theme.moc"
