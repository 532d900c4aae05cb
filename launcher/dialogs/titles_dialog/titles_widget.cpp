/*
 * Draws the animated credits on a fixed square panel. A frame timer reads a clock into m_seconds,
 * advances the radial streaks by the time since the last step, and repaints; every other paint
 * step derives its state from m_seconds alone. The crawl text is turned into glyph outlines once
 * and filled through a tilted perspective plane. Logos with a flickering flame, the title, the
 * shadow and the decorations are pictures made once in prepareImages, and web portraits are
 * fetched and decoded later. The shared audio player plays the first track, moves on when a track
 * ends, and falls back once to the next track when the first fails.
 */
#include "launcher/dialogs/titles_dialog/titles_widget.h"

#include "launcher/custom_code/audio/audio_player.h"
#include "qv_commons/bounded_picture.h"
#include "launcher/quorvin/network_image_view.h"
#include "qv_commons/picture_fetch.h"
#include "qv_commons/http_fetch.h"
#include "qv_theme/quorvin_theme.h"

#include <QAbstractTextDocumentLayout>
#include <QEasingCurve>
#include <QGlyphRun>
#include <QMatrix4x4>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>
#include <cmath>

namespace {

// The panel's centre, where every streak starts and around which portraits and the intro title
// sit.
constexpr double kCentre = TitlesWidget::kSize / 2.0;
// Crawl offsets as fractions of the panel height: the text starts 0.333 x 800 = 266.4 px below its
// pivot and ends 640 px above it.
constexpr double kCrawlStart = 0.333;
constexpr double kCrawlEnd = -0.8;
// Portraits start 15 s in, and each one stays for 3 s.
constexpr double kPortraitStart = 15;
constexpr double kPortraitPeriod = 3;
// Where the tilted plane turns away from the viewer: text below it is not drawn.
constexpr double kNearPlaneW = 0.1;

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// The builder's "ease in-out": a cubic Bezier through (0.42, 0) and (0.58, 1).
double easeInOut(double p)
{
    // Built once on the first call and shared by every later call.
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(clamp01(p));
}

// Progress of an animation that runs forwards and backwards without end.
double backAndForth(double t, double period)
{
    // With period 4 the progress climbs 0 to 1 over 4 s and falls back over the next 4; at t = 5,
    // fmod gives 5 / 4 = 1.25, which folds to 0.75, the same as at t = 3.
    const double cycle = std::fmod(t, 2 * period) / period;
    return cycle <= 1 ? cycle : 2 - cycle;
}

double repeating(double t, double period)
{
    // A sawtooth from 0 up to just below 1; with period 4, t = 5 gives 0.25.
    return std::fmod(t, period) / period;
}

double lerp(double from, double to, double p)
{
    return from + (to - from) * p;
}

// A fade that starts after `delay` and lasts `duration` (0: a step).
double fadeIn(double t, double delay, double duration)
{
    // With the station's delay of 80 and duration of 0.5, t = 80.25 gives easeInOut(0.5) = 0.5,
    // because the curve is symmetric.
    if (t < delay)
        return 0;
    return duration <= 0 ? 1 : easeInOut((t - delay) / duration);
}

QPixmap renderSvg(const QString &path, const QSize &size, double dpr)
{
    QSvgRenderer renderer(path);
    // The pixmap is dpr times the logical size and is tagged with dpr, so it draws at `size`
    // logical pixels and stays sharp: 120 x 120 at dpr 2 is 240 x 240 device pixels.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QPixmap roundPortrait(const QImage &image, double dpr)
{
    QPixmap out(QSize(100, 100) * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, 100, 100));
    painter.setClipPath(circle);
    // Cover: fill the circle, cut what is left over.
    const QSizeF scaled = QSizeF(image.size()).scaled(QSizeF(100, 100), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF(QPointF((100 - scaled.width()) / 2, (100 - scaled.height()) / 2), scaled), image);
    return out;
}

// Lays out plain text centred, `width` wide, with the line height applied to every block.
void layOutText(QTextDocument &doc, const QString &text, const QFont &font, const QColor &color, double width,
                double lineHeight)
{
    // With no margin, the document height is exactly the height of its lines, which renderText and
    // outlineText use as the text box.
    doc.setDocumentMargin(0);
    doc.setDefaultFont(font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    doc.setDefaultTextOption(option);
    doc.setTextWidth(width);
    // The formats below are merged after setPlainText, because setting the text replaces the
    // document's blocks.
    doc.setPlainText(text);
    QTextCursor cursor(&doc);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    // ProportionalHeight takes a percentage, so a line height of 1.5 becomes 150 %.
    block.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
    block.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(block);
    QTextCharFormat chars;
    chars.setForeground(color);
    cursor.mergeCharFormat(chars);
}

QImage renderText(const QString &text, const QFont &font, const QColor &color, double width, double lineHeight,
                  double dpr)
{
    QTextDocument doc;
    layOutText(doc, text, font, color, width, lineHeight);
    // The height is rounded up so the last line's bottom pixels are not cut off; the width stays
    // the wrapping width.
    const QSizeF size(width, std::ceil(doc.size().height()));
    QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    doc.drawContents(&painter);
    return image;
}

// The glyph outlines of the laid-out text, one path per line.
QList<TitlesWidget::TextLine> outlineText(const QString &text, const QFont &font, double width, double lineHeight,
                                          QSizeF *size)
{
    QTextDocument doc;
    // The colour is never used here: only glyph shapes are kept, and paintCrawl fills them with
    // its own brush.
    layOutText(doc, text, font, QuorvinTheme::of().creditsSpace, width, lineHeight);
    doc.documentLayout(); // lays the blocks out
    *size = QSizeF(width, std::ceil(doc.size().height()));
    QList<TitlesWidget::TextLine> lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        // Each line's y is relative to its block's layout, so top and bottom are shifted into
        // document coordinates.
        const QPointF origin = layout->position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            TitlesWidget::TextLine outline;
            // Top and bottom in document coordinates let paintCrawl drop every line that reaches
            // past the visible part of the plane.
            outline.top = origin.y() + line.y();
            outline.bottom = outline.top + line.height();
            for (const QGlyphRun &run : line.glyphRuns()) {
                const QRawFont raw = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                // Glyph positions are relative to the block layout; adding the block origin puts
                // every glyph in document coordinates, matching top and bottom.
                for (int g = 0; g < glyphs.size(); ++g)
                    outline.path.addPath(raw.pathForGlyph(glyphs.at(g)).translated(origin + positions.at(g)));
            }
            // Lines with no glyph outline, such as empty lines, are dropped; the gaps they leave
            // survive because the other lines keep their absolute tops.
            if (!outline.path.isEmpty())
                lines.append(outline);
        }
    }
    return lines;
}

QFont displayFont(int size)
{
    QFont font(QuorvinTheme::kDisplayFont);
    // A pixel size keeps the text metrics independent of the screen's DPI, so the 640-wide wrap
    // always breaks in the same places.
    font.setPixelSize(size);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

// Each stripe starts at the centre on a ray at a uniform random angle, with a speed in [4, 6) and
// a stroke width in [1, 4), because generateDouble returns values in [0, 1).
Stripe Stripe::random(QRandomGenerator &random, double maxLength)
{
    const double r1 = random.generateDouble();
    const double r2 = random.generateDouble();
    const double r3 = random.generateDouble();
    const double angle = r1 * 2 * M_PI;
    Stripe s;
    s.dx = std::cos(angle);
    s.dy = std::sin(angle);
    s.x = kCentre;
    s.y = kCentre;
    s.speed = r2 * 2 + 4;
    s.strokeWidth = r3 * 3 + 1;
    s.maxLength = maxLength;
    return s;
}

void Stripe::update(double factor)
{
    // The stripe moves along its ray by speed x factor; tick scales the factor by the layer, the
    // crawl speed and the frames elapsed.
    x += dx * speed * factor;
    y += dy * speed * factor;
    const double size = TitlesWidget::kSize;
    // Once the stripe lies further than its maxLength outside the panel, it restarts at the
    // centre: with maxLength 100, x past 900 sends it back to (400, 400).
    if (x < -maxLength || x > size + maxLength || y < -maxLength || y > size + maxLength) {
        x = kCentre;
        y = kCentre;
    }
}

TitlesWidget::TitlesWidget(const Params &params, QWidget *parent)
    : QWidget(parent), m_params(params), m_random(QRandomGenerator::securelySeeded())
{
    setObjectName(QStringLiteral("titlesWidget"));
    setFixedSize(kSize, kSize);
    // The panel's rounded corners are left unpainted, so whatever is behind the widget must show
    // through them.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_elapsed.start();
    // The default clock is the time since construction; setClockForTesting can replace it.
    m_clock = [this] { return m_elapsed.elapsed(); };
    m_stripes.resize(kLayers);
    for (int i = 0; i < kLayers; ++i) {
        // Deeper layers get shorter streaks: layer 0 has a maxLength of 100 and layer 50 has 50.
        const double maxLength = (1 - i / 100.0) * 100;
        for (Stripe &stripe : m_stripes[i])
            stripe = Stripe::random(m_random, maxLength);
    }
    // 16 ms is roughly 60 Hz; showEvent and hideEvent start and stop the timer.
    m_frameTimer.setInterval(16);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &TitlesWidget::tick);
    prepareImages();
    initializeAudio();
}

TitlesWidget::~TitlesWidget()
{
    // m_disposed makes fallBackToNextTrack and playNextTrack do nothing from here on.
    m_disposed = true;
    m_isPlaying = false;
    m_frameTimer.stop();
    if (m_player) {
        // The player is shared, so the widget disconnects from it before stopping it; a signal
        // raised by the stop then reaches no handler of this widget.
        disconnect(m_player, nullptr, this, nullptr);
        m_player->stop();
    }
}

void TitlesWidget::setClockForTesting(std::function<qint64()> nowMs)
{
    m_clock = std::move(nowMs);
    // Resetting the last step to the new clock's time keeps the first tick from turning the gap
    // between the two clocks into streak movement.
    m_seconds = m_clock() / 1000.0;
    m_lastStepSeconds = m_seconds;
}

void TitlesWidget::tick()
{
    m_seconds = m_clock() / 1000.0;
    // Streaks move by elapsed time: 60 Hz gives one step per frame.
    const double frames = std::max(0.0, m_seconds - m_lastStepSeconds) * 60;
    m_lastStepSeconds = m_seconds;
    const double speed = crawlSpeed();
    if (frames > 0 && speed > 0) {
        for (int i = 0; i < kLayers; ++i) {
            // At full speed one frame moves layer 0 by a factor of 0.1 and layer 50 by 0.6, so
            // deeper layers rush faster. Once crawlSpeed reaches 0, the streaks freeze.
            const double factor = (0.01 * i + 0.1) * speed * frames;
            for (Stripe &stripe : m_stripes[i])
                stripe.update(factor);
        }
    }
    // The widget repaints on every tick, even with the streaks at rest, because the crawl, logos
    // and decorations all follow m_seconds.
    update();
}

double TitlesWidget::crawlPosition() const
{
    // The crawl repeats every kCrawlSeconds, jumping back to its start offset each time.
    return lerp(kCrawlStart, kCrawlEnd, repeating(m_seconds, kCrawlSeconds));
}

double TitlesWidget::introOpacity() const
{
    // The title shows fully for 3 s and then fades over the next 3; at 4.5 s its opacity is 1 -
    // easeInOut(0.5) = 0.5, and it reaches 0 at 6 s.
    if (m_seconds <= 3)
        return 1;
    return 1 - easeInOut((m_seconds - 3) / 3);
}

double TitlesWidget::crawlSpeed() const
{
    // Falls linearly from 1 to 0 over the first kCrawlSeconds and then stays 0, even though
    // crawlPosition keeps repeating; halfway through it is 0.5.
    return m_seconds >= kCrawlSeconds ? 0 : 1 - m_seconds / kCrawlSeconds;
}

bool TitlesWidget::showsPortrait() const
{
    return !m_params.portraits.isEmpty() && m_seconds >= kPortraitStart;
}

int TitlesWidget::portraitIndex() const
{
    if (!showsPortrait())
        return 0;
    // With 3 portraits at 24.5 s, floor(9.5 / 3) = 3 and 3 % 3 = 0, so the first portrait shows
    // again.
    return int(std::floor((m_seconds - kPortraitStart) / kPortraitPeriod)) % int(m_params.portraits.size());
}

double TitlesWidget::decorationOpacity(Decoration decoration) const
{
    // The station and the small ship fade in over 80 to 80.5 s; the three starships appear at once
    // at 85, 87 and 88 s.
    switch (decoration) {
    case Decoration::SpaceStation:
    case Decoration::SmallShip:
        return fadeIn(m_seconds, 80, 0.5);
    case Decoration::Starship1:
        return fadeIn(m_seconds, 85, 0);
    case Decoration::Starship2:
        return fadeIn(m_seconds, 87, 0);
    case Decoration::Starship3:
        return fadeIn(m_seconds, 88, 0);
    }
    return 0;
}

QPointF TitlesWidget::spaceStationOffset() const
{
    // Over 80 to 85 s the station slides from an offset of (100, -100) to (-25, 25); at 82.5 s p =
    // 0.5, giving (37.5, -37.5).
    const double p = m_seconds < 80 ? 0 : clamp01((m_seconds - 80) / 5);
    return {lerp(100, -25, p), lerp(-100, 25, p)};
}

// QTransform products apply their left factor first. The text box is centred across the panel,
// shifted down by position x 800, and then tilted about the centre of its unshifted top edge.
// toTransform drops the plane's z row and column, leaving a w of 1 + 0.005 sin(-0.85) y ≈ 1 -
// 0.00376 y for a point y below the pivot. Text below the pivot is therefore magnified, and text
// above it shrinks towards a vanishing point.
QTransform TitlesWidget::crawlTransform(const QSizeF &textBox, double position)
{
    QMatrix4x4 plane;
    plane(3, 2) = 0.005f;
    plane.rotate(float(qRadiansToDegrees(-0.85)), 1, 0, 0);
    const QPointF topLeft((kSize - textBox.width()) / 2, (kSize - textBox.height()) / 2);
    const QPointF origin(kSize / 2.0, topLeft.y());
    return QTransform::fromTranslate(topLeft.x(), topLeft.y() + position * kSize)
           * QTransform::fromTranslate(-origin.x(), -origin.y()) * plane.toTransform()
           * QTransform::fromTranslate(origin.x(), origin.y());
}

void TitlesWidget::initializeAudio()
{
    // With no tracks, m_player stays null, and playNextTrack returns at once.
    if (m_params.tracks.isEmpty())
        return;
    m_player = AudioPlayer::instance();
    // The player is shared, so whatever it was playing stops before the credits' track starts.
    m_player->stop();
    // A volume of 50 becomes 50 x 0.2 / 100 = 0.1.
    m_player->setVolume(m_params.volume * 0.2 / 100);
    // Only the crawl on screen follows the player; the connection ends with it.
    connect(m_player, &AudioPlayer::trackEnded, this, [this] {
        // Once any track has ended, a later failure no longer triggers the one-time fallback.
        // Tracks then cycle for as long as m_isPlaying holds.
        m_canFallBack = false;
        if (m_isPlaying)
            playNextTrack();
    });
    // A first track that fails, at once or once the player has tried to
    // decode it, gives way to the second. Queued: a player may report from
    // inside playAsset.
    connect(m_player, &AudioPlayer::trackFailed, this, &TitlesWidget::fallBackToNextTrack, Qt::QueuedConnection);
    // A track that fails to start falls back right away; one that fails later reaches the fallback
    // through trackFailed.
    if (m_player->playAsset(m_params.tracks.at(m_trackIndex)))
        m_isPlaying = true;
    else
        fallBackToNextTrack();
}

// Clearing m_canFallBack makes this a one-time step. Setting m_isPlaying lets trackEnded carry on
// cycling after the fallback track ends.
void TitlesWidget::fallBackToNextTrack()
{
    if (!m_canFallBack || m_disposed || m_params.tracks.size() < 2)
        return;
    m_canFallBack = false;
    m_isPlaying = true;
    playNextTrack();
}

void TitlesWidget::playNextTrack()
{
    if (m_disposed || !m_player)
        return;
    // Wraps around, so two tracks alternate 0, 1, 0 and so on.
    m_trackIndex = (m_trackIndex + 1) % int(m_params.tracks.size());
    m_player->stop();
    m_player->playAsset(m_params.tracks.at(m_trackIndex));
}

void TitlesWidget::prepareImages()
{
    // A ratio below 1 is raised to 1 so that no picture is made smaller than its logical size.
    const double dpr = std::max(1.0, devicePixelRatioF());
    // The crawl is outlines, filled under the plane at every frame: near the
    // viewer the plane magnifies it up to tenfold, which a picture would blur.
    m_textLines = outlineText(m_params.text, displayFont(21), 640, 1.0, &m_textSize);
    // The title is a plain picture, because it is only ever drawn flat at the centre.
    m_titleImage = renderText(m_params.title, displayFont(24), QuorvinTheme::of().info, 700, 1.5, dpr);
    m_logoWhite = renderSvg(QStringLiteral(":/assets/images/logo_white.svg"), QSize(120, 120), dpr);
    m_logoVertical = renderSvg(QStringLiteral(":/assets/images/logo_vertical.svg"), QSize(200, 200), dpr);
    m_flame = renderSvg(QStringLiteral(":/assets/images/fire_vertical.svg"), QSize(200, 200), dpr);
    m_station = renderSvg(QStringLiteral(":/assets/images/space_station.svg"), QSize(200, 200), dpr);
    m_smallShip = renderSvg(QStringLiteral(":/assets/images/small_ship.svg"), QSize(40, 40), dpr);
    m_starship = renderSvg(QStringLiteral(":/assets/images/starship.svg"), QSize(60, 60), dpr);
    // Pass 0 makes the 120 px frames, with the white logo at 80 % opacity, for logo groups 0 and
    // 1. Pass 1 makes the 200 px frames, with the vertical logo, for group 2.
    for (int size = 0; size < 2; ++size) {
        const double side = size == 0 ? 120 : 200;
        for (int f = 0; f < kFlameFrames; ++f) {
            QPixmap frame(QSize(side, side) * dpr);
            frame.setDevicePixelRatio(dpr);
            frame.fill(Qt::transparent);
            QPainter painter(&frame);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // The flame is tinted on its own pixmap, so that SourceAtop limits the gold band to
            // the flame's pixels and leaves the logo untouched.
            QPixmap flame(frame.size());
            flame.setDevicePixelRatio(dpr);
            flame.fill(Qt::transparent);
            {
                QPainter flamePainter(&flame);
                flamePainter.drawPixmap(QRectF(0, 0, side, side), m_flame, QRectF(m_flame.rect()));
                flamePainter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
                // The band's centre moves from -0.5 to 1.5 times the side across the frames, so
                // the sweep starts and ends off the picture. The middle frame, at progress 0.5,
                // puts it at 60 px on a 120 px side.
                const double band = lerp(-0.5, 1.5, (f + 0.5) / kFlameFrames) * side;
                QLinearGradient sweep(band - side * 0.3, 0, band + side * 0.3, 0);
                sweep.setColorAt(0, Qt::transparent);
                sweep.setColorAt(0.5, QuorvinTheme::of().goldShimmer);
                sweep.setColorAt(1, Qt::transparent);
                flamePainter.fillRect(QRectF(0, 0, side, side), sweep);
            }
            if (size == 0) {
                painter.setOpacity(0.8);
                painter.drawPixmap(QRectF(0, 0, side, side), m_logoWhite, QRectF(m_logoWhite.rect()));
                painter.setOpacity(1);
            } else {
                painter.drawPixmap(QRectF(0, 0, side, side), m_logoVertical, QRectF(m_logoVertical.rect()));
            }
            painter.drawPixmap(QRectF(0, 0, side, side), flame, QRectF(flame.rect()));
            m_flameFrames[size][f] = frame;
        }
    }
    // A scratch picture, reused on every frame to tint the station, at the station's 200 x 200
    // logical size.
    m_shimmerBuffer = QImage(QSize(200, 200) * dpr, QImage::Format_ARGB32_Premultiplied);
    m_shimmerBuffer.setDevicePixelRatio(dpr);

    // The portrait's shadow: black at 50 %, spread 2, blur 10.
    m_portraitShadow = QPixmap(QSize(140, 140) * dpr);
    m_portraitShadow.setDevicePixelRatio(dpr);
    m_portraitShadow.fill(Qt::transparent);
    {
        QPainter painter(&m_portraitShadow);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Eleven stacked discs fake the blur: the outermost, at radius 62, has alpha int(128 / 33)
        // = 3, and the innermost, at 52, has int(128 x 11 / 33) = 42. The overlapping discs grow
        // darker towards the middle.
        for (int r = 62; r >= 52; --r) {
            QColor shade = QuorvinTheme::of().creditsSpace;
            shade.setAlpha(int(128 * (62 - r + 1) / 11.0 / 3));
            painter.setBrush(shade);
            painter.drawEllipse(QPointF(70, 70), r, r);
        }
    }
    for (const QString &address : std::as_const(m_params.portraits)) {
        // An address listed twice is prepared once, because loading, loaded and failed addresses
        // are all already in one of the two maps.
        if (m_portraits.contains(address) || m_portraitFailed.contains(address))
            continue;
        // Paths starting with ":/" name Qt resources and are rendered as SVG.
        if (address.startsWith(QLatin1String(":/"))) {
            const QPixmap art = renderSvg(address, QSize(100, 100), dpr);
            if (art.isNull())
                m_portraitFailed.insert(address, true);
            else
                m_portraits.insert(address, roundPortrait(art.toImage(), dpr));
        } else if (address.startsWith(QLatin1String("https://")) || address.startsWith(QLatin1String("http://"))) {
            loadPortrait(address);
        } else {
            // Any other kind of address shows the plain dark circle.
            m_portraitFailed.insert(address, true);
        }
    }
}

void TitlesWidget::loadPortrait(const QString &address)
{
    // A null pixmap marks the portrait as loading, so paintPortrait shows the spinner and
    // prepareImages does not start the same fetch twice.
    m_portraits.insert(address, QPixmap());
    // The rule of every outside picture: fetched under it here, then decoded
    // at the shown size on a worker; a portrait not shown is noted in the day log.
    auto failed = [](TitlesWidget *self, const QString &address, const QString &why) {
        // The address is cut to 300 characters in the log line.
        bounded_picture::logRefusal(QStringLiteral("Picture not shown: %1 - %2").arg(address.left(300), why));
        self->m_portraits.remove(address);
        self->m_portraitFailed.insert(address, true);
        self->update();
    };
    const qv::HttpFetch *fetch = bounded_picture::fetchPicture(
        QVNetworkImageView::network(), QNetworkRequest(QUrl(address)), bounded_picture::kMaxBytes,
        [self = QPointer<TitlesWidget>(this), address, failed](const bounded_picture::Fetched &picture) {
            // The QPointer turns a reply that arrives after the widget is gone into a no-op.
            if (!self)
                return;
            if (!picture.ok()) {
                failed(self, address, picture.error);
                return;
            }
            // The box is worked out when the reply arrives, as 100 logical pixels times the ratio
            // then in force.
            const double dpr = std::max(1.0, self->devicePixelRatioF());
            const QSize box = QSize(100, 100) * dpr;
            bounded_picture::decodeInBackground(
                self, [bytes = picture.bytes, box] { return bounded_picture::decode(bytes, box, bounded_picture::Fit::Cover); },
                [self, address, dpr, failed](const bounded_picture::Decoded &decoded) {
                    if (decoded.image.isNull()) {
                        failed(self, address, decoded.error);
                        return;
                    }
                    self->m_portraits.insert(address, roundPortrait(decoded.image, dpr));
                    self->update();
                });
        });
    // A null fetch means none was started, and the portrait is marked failed at once.
    if (!fetch)
        failed(this, address, QStringLiteral("not an http(s) address"));
}

void TitlesWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // While hidden, m_seconds does not move. The first tick after showing catches up on the clock
    // and moves the streaks by the whole gap in one step.
    m_frameTimer.start();
}

void TitlesWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_frameTimer.stop();
}

void TitlesWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The crawl's black box, rounded 16, holds streaks, portrait, intro and text.
    QPainterPath box;
    // Everything up to the crawl is clipped to the rounded box. The logos and decorations are
    // drawn after restore, unclipped.
    box.addRoundedRect(QRectF(0, 0, kSize, kSize), 16, 16);
    painter.fillPath(box, QuorvinTheme::of().creditsSpace);
    painter.save();
    painter.setClipPath(box);
    paintStreaks(painter);
    paintPortrait(painter);
    // The title is drawn only during the first 6 s, while introOpacity is above 0.
    if (const double intro = introOpacity(); intro > 0) {
        painter.setOpacity(intro);
        const QSizeF size = m_titleImage.deviceIndependentSize();
        painter.drawImage(QPointF((kSize - size.width()) / 2, (kSize - size.height()) / 2), m_titleImage);
        painter.setOpacity(1);
    }
    paintCrawl(painter);
    painter.restore();
    for (int group = 0; group < 3; ++group)
        paintLogoGroup(painter, group);
    paintDecorations(painter);
}

void TitlesWidget::paintStreaks(QPainter &painter)
{
    const double speed = crawlSpeed();
    QPen pen(QuorvinTheme::of().info, 1, Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kLayers; ++i) {
        // Layer opacity grows with depth, i / 100, capped at 1.
        painter.setOpacity(std::min(1.0, i / 100.0));
        // The layer's hole: everything nearer the centre is cut away. Streaks lie
        // on rays from the centre, so the cut shortens the line.
        const double hole = (600 - i * 600.0 / 100 + 20) / 2;
        for (const Stripe &s : m_stripes[i]) {
            const double from = std::hypot(s.x - kCentre, s.y - kCentre);
            // A streak spans its own distance from the centre to that distance plus maxLength x
            // speed, so streaks shrink towards dots as the crawl slows.
            const double to = from + s.maxLength * speed;
            if (to < hole)
                continue;
            const double start = std::max(from, hole);
            const QPointF head(kCentre + s.dx * start, kCentre + s.dy * start);
            // When the speed is 0, `to` equals `from`, and every streak outside its hole becomes a
            // dot of its stroke width.
            if (to - start < 0.01) {
                // At rest: a zero-length line draws nothing, its round cap included.
                painter.setPen(Qt::NoPen);
                painter.setBrush(QuorvinTheme::of().info);
                painter.drawEllipse(head, s.strokeWidth / 2, s.strokeWidth / 2);
                continue;
            }
            pen.setWidthF(s.strokeWidth);
            painter.setPen(pen);
            painter.drawLine(head, QPointF(kCentre + s.dx * to, kCentre + s.dy * to));
        }
    }
    painter.setBrush(Qt::NoBrush);
    painter.setOpacity(1);
}

void TitlesWidget::paintPortrait(QPainter &painter)
{
    if (!showsPortrait())
        return;
    const QString &address = m_params.portraits.at(portraitIndex());
    painter.setOpacity(0.6);
    // The 140 px shadow, offset by 70, shares its centre with the 100 px portrait circle.
    painter.drawPixmap(QPointF(kCentre - 70, kCentre - 70), m_portraitShadow);
    const QRectF circle(kCentre - 50, kCentre - 50, 100, 100);
    const QPixmap picture = m_portraits.value(address);
    if (!picture.isNull()) {
        painter.drawPixmap(circle.topLeft(), picture);
    } else if (m_portraitFailed.contains(address)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QuorvinTheme::of().alternate);
        painter.drawEllipse(circle);
    } else {
        // Still loading: a white ring turning once a second.
        painter.setPen(QPen(QuorvinTheme::of().info, 3, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree and run counter-clockwise, so the negated
        // start turns the 270° arc clockwise once a second.
        const int start = int(repeating(m_seconds, 1) * 360 * 16);
        painter.drawArc(QRectF(kCentre - 16, kCentre - 16, 32, 32), -start, 270 * 16);
    }
    painter.setOpacity(1);
}

void TitlesWidget::paintCrawl(QPainter &painter)
{
    // At the start, position 0.333 gives visibleTo ≈ 239.6 - 266.4 < 0, so no text is drawn until
    // the crawl has moved up. At the end, -0.8 gives about 879.6.
    const double position = crawlPosition();
    // Keep to the part of the plane in front of the viewer. Where a line
    // crosses that limit it lies far below the panel, so whole lines go.
    const double m23 = 0.005 * std::sin(-0.85);
    // Solves 1 + m23 (y + position x 800) = kNearPlaneW for y; m23 is the y coefficient of w that
    // crawlTransform produces.
    const double visibleTo = (kNearPlaneW - 1) / m23 - position * kSize;
    if (visibleTo <= 0)
        return;
    painter.save();
    // The plane is combined with the painter's current transform rather than replacing it.
    painter.setTransform(crawlTransform(m_textSize, position), true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QuorvinTheme::of().creditsYellow);
    for (const TextLine &line : m_textLines) {
        // The break relies on outlineText listing lines top to bottom, which it does by walking
        // blocks and lines in order.
        if (line.bottom > visibleTo)
            break;
        painter.drawPath(line.path);
    }
    painter.restore();
}

void TitlesWidget::paintLogoGroup(QPainter &painter, int group)
{
    struct Group
    {
        QRectF rect;
        double rotateFrom, rotateTo;
    };
    static const Group groups[] = {
        {QRectF(250, 578.5, 120, 120), 0.06, 0},
        {QRectF(430, 585.5, 120, 120), 0, -0.06},
        {QRectF(300, 495, 200, 200), 0.05, -0.05},
    };
    const Group &g = groups[group];
    const QPointF c = g.rect.center();
    // The flip swings between ±0.05 turn, out and back every 1.2 s. At 0.05 turn the height scales
    // by cos 18° ≈ 0.951.
    const double flipTurns = lerp(0.05, -0.05, easeInOut(backAndForth(m_seconds, 0.6)));
    // The turn goes back and forth over 4 s between the group's limits; group 2 swings ±0.05 turn,
    // which is ±18°.
    const double rotateTurns = lerp(g.rotateFrom, g.rotateTo, backAndForth(m_seconds, 4));
    // All three groups sway together, ±50 px over the same 4 s cycle.
    const double moveX = lerp(-50, 50, easeInOut(backAndForth(m_seconds, 4)));
    // The flip about the horizontal axis stays within a fifth of a turn, where
    // its foreshortening is the cosine: an affine scale keeps the fast path.
    const QTransform transform = QTransform::fromTranslate(moveX - c.x(), -c.y())
                                 * QTransform().rotate(rotateTurns * 360)
                                 * QTransform::fromScale(1, std::cos(flipTurns * 2 * M_PI))
                                 * QTransform::fromTranslate(c.x(), c.y());
    painter.save();
    painter.setTransform(transform, true);
    // Logo and flickering flame (a yellow band sweeps over it ten times a
    // second) come as frames made once.
    const int frame = std::min(kFlameFrames - 1, int(easeInOut(repeating(m_seconds, 0.1)) * kFlameFrames));
    // Groups 0 and 1 use the 120 px frames, and group 2 uses the 200 px ones.
    const QPixmap &logo = m_flameFrames[group < 2 ? 0 : 1][frame];
    painter.drawPixmap(g.rect, logo, QRectF(logo.rect()));
    painter.restore();
}

void TitlesWidget::paintDecorations(QPainter &painter)
{
    if (const double station = decorationOpacity(Decoration::SpaceStation); station > 0) {
        const QRectF rect = QRectF(600, 0, 200, 200).translated(spaceStationOffset());
        {
            QPainter buffer(&m_shimmerBuffer);
            // Source mode replaces the previous frame's tint, so the shimmer does not build up
            // from frame to frame.
            buffer.setCompositionMode(QPainter::CompositionMode_Source);
            buffer.drawPixmap(0, 0, m_station);
            // SourceAtop lets the band tint only the station's own pixels.
            buffer.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            const double band = lerp(-0.5, 1.5, easeInOut(repeating(m_seconds, 4))) * 200;
            // The gradient runs 30° below horizontal (0.577 is tan 30°), and its centre moves from
            // -100 to 300 along the diagonal every 4 s.
            QLinearGradient sweep(band - 60, band - 60 * 0.577, band + 60, band + 60 * 0.577);
            sweep.setColorAt(0, Qt::transparent);
            sweep.setColorAt(0.5, QuorvinTheme::of().shimmer);
            sweep.setColorAt(1, Qt::transparent);
            buffer.fillRect(QRectF(0, 0, 200, 200), sweep);
        }
        painter.setOpacity(station);
        painter.drawImage(rect, m_shimmerBuffer);
        painter.setOpacity(1);
    }
    if (const double ship = decorationOpacity(Decoration::SmallShip); ship > 0) {
        const QRectF rect(736, 220, 40, 40);
        painter.save();
        painter.setOpacity(ship);
        painter.translate(rect.center());
        // The ship turns once every 4 s about its own centre.
        painter.rotate(repeating(m_seconds, 4) * 360);
        painter.drawPixmap(QRectF(-20, -20, 40, 40), m_smallShip, QRectF(m_smallShip.rect()));
        painter.restore();
    }
    const QRectF starships[] = {QRectF(24, 24, 60, 60), QRectF(90, 120, 60, 60), QRectF(140, 40, 60, 60)};
    const Decoration which[] = {Decoration::Starship1, Decoration::Starship2, Decoration::Starship3};
    for (int i = 0; i < 3; ++i) {
        // The starships fade in with a duration of 0, which is a step to full opacity, so they are
        // drawn without setting opacity.
        if (decorationOpacity(which[i]) > 0)
            painter.drawPixmap(starships[i], m_starship, QRectF(m_starship.rect()));
    }
}
