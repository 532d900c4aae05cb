/*
 * Builds a fixed 375×400 game card from children placed at fixed spots: a preview image (wrapped
 * for greying on unavailable games), title, genre, age badge, description, an info button on
 * available cards only, a trailer button, and a hover frame on top. The card paints only its
 * rounded body. The page drives hover, preview holding and grey through setters, and refresh()
 * re-reads the badge and trailer texts in the current language. One static shadow picture serves
 * every available card. The parent box paints it at shadowGeometry(), and move, show and hide ask
 * that box to repaint the areas involved.
 */
#include "launcher/pages/games_page/game_card_widget.h"

#include "launcher/custom_code/widgets/gray_colored_image.h"
#include "launcher/quorvin/hover_tracker.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/network_image_view.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/quorvin/qv_text_label.h"
#include "launcher/widgets/image_widget/image_widget_widget.h"
#include "qv_commons/auto_size_text.h"
#include "qv_commons/cached_drop_shadow.h"
#include "qv_commons/display_text.h"
#include "qv_theme/quorvin_theme.h"

#include <QLabel>
#include <QMoveEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>

namespace {
// The colours are read from the theme once, when the program starts, not per card.
const QColor kCardColor = QuorvinTheme::of().clay;
const QColor kAccent = QuorvinTheme::of().primary;
const QColor kGenreColor = QuorvinTheme::of().george;
const QColor kDescriptionColor = QuorvinTheme::of().paul;
const QColor kTrailerFill = QuorvinTheme::of().lionel;
constexpr double kRadius = 16;
// The available card's shadow: blur 8, 2 down.
constexpr int kShadowBlur = 8;
constexpr int kShadowOffset = 2;
const int kShadowMargin = qv::dropShadowMargin(kShadowBlur);
constexpr int kPad = 16;
constexpr int kPreviewHeight = 186;
constexpr int kDescriptionTop = 255;
// The description stops 76 above the card's bottom, which makes it 400-76-255 = 69 px tall on an
// available card.
constexpr int kDescriptionBottomGap = 76;
constexpr int kTrailerHeight = 44;

QPainterPath cardPath(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, kRadius, kRadius);
    return path;
}

// Word-wrapped plain text, cut after `maxLines` lines with an ellipsis (0: as
// many lines as fit, the rest clipped).
class DescriptionText : public QWidget
{
public:
    DescriptionText(int maxLines, QWidget *parent) : QWidget(parent), m_maxLines(maxLines)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QVTextStyle style = QuorvinTheme::of().bodyMedium();
        m_font = style.font();
    }

    void setText(const QString &text)
    {
        m_text = text;
        m_linesSize = QSize();
        update();
    }

    // Kept for the size, laid out once: a frame repainting across the card
    // (the Start frame on a wide window) wrapped and shaped the text again
    // on every frame.
    QStringList lines() const
    {
        // The size is the cache key. setText clears it, so a new text is laid out again even when
        // the size is unchanged.
        if (m_linesSize != size()) {
            // Worked example: a 69-px box with a 20-px line spacing gives 69/20 = 3.45, which is
            // truncated to 3. A box shorter than one line still gets 1.
            const int fitting = qMax(1, int(height() / QFontMetricsF(m_font).lineSpacing()));
            // An available card passes 3, so the limit is min(3, fitting). An unavailable card
            // passes 0, so as many lines as fit are used.
            m_lines = wrappedLines(m_text, m_font, width(), m_maxLines > 0 ? qMin(m_maxLines, fitting) : fitting);
            m_linesSize = size();
            // The static texts are rebuilt together with the lines, so lines() and what paintEvent
            // draws always agree.
            m_laidOut.clear();
            for (const QString &line : std::as_const(m_lines)) {
                m_laidOut.append(QStaticText(line));
                // Plain text, so any markup in a description is drawn exactly as written.
                m_laidOut.last().setTextFormat(Qt::PlainText);
            }
        }
        return m_lines;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Brings the cached lines up to date for the current size before they are drawn.
        lines();
        QPainter p(this);
        p.setFont(m_font);
        p.setPen(kDescriptionColor);
        const QFontMetricsF metrics(m_font);
        double y = 0;
        // Each line is drawn one line spacing below the previous one, starting at y 0. Anything
        // past the widget's height is clipped.
        for (const QStaticText &line : std::as_const(m_laidOut)) {
            p.drawStaticText(QPointF(0, y), line);
            y += metrics.lineSpacing();
        }
    }

private:
    int m_maxLines;
    QFont m_font;
    QString m_text;
    mutable QStringList m_lines;
    mutable QList<QStaticText> m_laidOut;
    mutable QSize m_linesSize;
};

// The hover frame over the whole card; it takes no pointer input.
class HoverFrame : public QWidget
{
public:
    explicit HoverFrame(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    bool shown = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!shown)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kAccent, 3));
        p.setBrush(Qt::NoBrush);
        // The 3-px pen is centred on a path inset by 1.5, so the stroke's outer edge meets the
        // widget's edge instead of being cut off.
        p.drawPath(cardPath(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5)));
    }
};

QVButtonOptions trailerOptions()
{
    QVButtonOptions o;
    QVTextStyle label = QuorvinTheme::of().titleSmall();
    label.fontFamily = QuorvinTheme::kDisplayFont;
    label.fontWeight = 400;
    label.color = QuorvinTheme::of().info;
    o.textStyle = label;
    o.height = kTrailerHeight;
    // 375-32 = 343, the same width the button is given when the card places it.
    o.width = GameCardWidget::kWidth - 2 * kPad;
    o.color = kTrailerFill;
    o.iconColor = QuorvinTheme::of().info;
    o.iconPadding = QMarginsF(0, 0, 8, 0);
    o.borderRadius = QVCornerRadii::all(12);
    return o;
}
} // namespace

GameCardWidget::GameCardWidget(const GameMetadataStruct &game, bool available, Handlers handlers,
                               QWidget *parent)
    : QWidget(parent), m_game(game), m_available(available), m_handlers(std::move(handlers))
{
    // Different object names let available and unavailable cards be found or styled apart.
    setObjectName(available ? QStringLiteral("availableGameCard") : QStringLiteral("unavailableGameCard"));
    setFixedSize(kWidth, kHeight);
    // The tracker is parented to the card. Each enter and leave goes to onHover when one was
    // given.
    connect(new HoverTracker(this), &HoverTracker::hoverChanged, this, [this](bool inside) {
        if (m_handlers.onHover)
            m_handlers.onHover(inside);
    });
    const LightModeTheme theme = QuorvinTheme::of(this);

    // Made without its address: nothing is fetched before the page holds it.
    QWidget *preview = nullptr;
    if (available) {
        preview = new ImageWidgetWidget(QString(), this);
    } else {
        // The wrapper builds the image through this factory and holds it as its child.
        m_grayPreview = new GrayColoredImage([] { return new ImageWidgetWidget(QString()); }, false, this);
        preview = m_grayPreview;
    }
    preview->setObjectName(QStringLiteral("gamePreview"));
    preview->setGeometry(0, 0, kWidth, kPreviewHeight);
    // The picture cut to the card's rounded top corners as it is painted (an
    // effect drew the whole preview off screen first on every repaint).
    auto *image = qobject_cast<ImageWidgetWidget *>(m_grayPreview ? m_grayPreview->child() : preview);
    if (image) {
        QPainterPath top;
        // The rectangle is 186+16 = 202 tall. Its lower corners fall below the 186-high preview,
        // so only the top corners appear rounded.
        top.addRoundedRect(QRectF(0, 0, kWidth, kPreviewHeight + kRadius), kRadius, kRadius);
        image->imageView()->setClipPath(top);
        m_picture = image->imageView();
        m_picture->setHeld(false);
        m_picture->setImageUrl(game.previewImgUrl());
    }

    const int rowTop = kPreviewHeight + kPad;
    constexpr int kBadge = 48;
    // Text width is 375-48-48 = 279, which leaves one pad between the text and the 48-wide badge.
    const int textWidth = kWidth - 3 * kPad - kBadge;
    m_title = new AutoSizeText(this);
    QVTextStyle titleStyle = theme.titleLarge();
    titleStyle.fontFamily = QuorvinTheme::kDisplayFont;
    m_title->setTextFont(titleStyle.font());
    m_title->setColor(QuorvinTheme::of().info);
    m_title->setMinimumFontSize(12);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The title row starts at 186+16 = 202 and is 26 tall. The genre sits right below it, at 228.
    m_title->setGeometry(kPad, rowTop, textWidth, 26);

    m_genre = new QVTextLabel(this);
    QVTextStyle genreStyle = theme.bodyMedium();
    genreStyle.color = kGenreColor;
    genreStyle.applyTo(m_genre);
    m_genre->setGeometry(kPad, rowTop + 26, textWidth, 20);

    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("ageBadge"));
    m_badge->setTextFormat(Qt::PlainText);
    m_badge->setAlignment(Qt::AlignCenter);
    QVTextStyle badgeStyle = theme.bodyMedium();
    badgeStyle.fontSize = 16;
    badgeStyle.applyTo(m_badge);
    m_badge->setStyleSheet(
        QStringLiteral("QLabel { border: 2px solid %1; border-radius: 24px; }").arg(QuorvinTheme::css(kAccent)));
    // The badge sits at x 375-16-48 = 311, aligned with the title's top.
    m_badge->setGeometry(kWidth - kPad - kBadge, rowTop, kBadge, kBadge);

    // 400-16-44 = 340: the trailer button ends one pad above the card's bottom.
    const int trailerTop = kHeight - kPad - kTrailerHeight;
    auto *description = new DescriptionText(available ? 3 : 0, this);
    m_description = description;
    m_description->setObjectName(QStringLiteral("gameDescription"));
    if (available) {
        constexpr int kInfo = 40;
        // The width is 375-32-40-8 = 295, leaving an 8-px gap before the 40-wide info button at x
        // 319.
        m_description->setGeometry(kPad, kDescriptionTop, kWidth - 2 * kPad - kInfo - 8,
                                   kHeight - kDescriptionBottomGap - kDescriptionTop);
        QuorvinIconButton::Params info;
        info.icon = QVIcon::material(0xe88f, 24, QuorvinTheme::of().info); // info_outline
        info.buttonSize = kInfo;
        info.borderRadius = 8;
        info.onPressed = QVAsyncCallback(std::function<void()>([this] {
            if (m_handlers.onInfo)
                m_handlers.onInfo();
        }));
        m_info = new QuorvinIconButton(info, this);
        m_info->setObjectName(QStringLiteral("gameInfoButton"));
        m_info->setGeometry(kWidth - kPad - kInfo, kDescriptionTop, kInfo, kInfo);
    } else {
        // Without an info button the description spans the full 343 px, from 255 down to 12 above
        // the trailer, which is 73 px.
        m_description->setGeometry(kPad, kDescriptionTop, kWidth - 2 * kPad, trailerTop - 12 - kDescriptionTop);
    }
    description->setText(qv::displayText(game.description(), qv::kDescriptionChars));

    const QVIcon glyph =
        QVIcon::glyph(QuorvinTheme::kMyZelvoryAppFont, 0xE800, available ? 18 : 15, QuorvinTheme::of().info);
    m_trailer = new QVButtonWidget(QString(), trailerOptions(), m_handlers.onWatchTrailer, glyph, true, this);
    m_trailer->setObjectName(QStringLiteral("watchTrailerButton"));
    m_trailer->setGeometry(kPad, trailerTop, kWidth - 2 * kPad, kTrailerHeight);

    // The frame is made last and raised so it lies above every other child. It ignores the
    // pointer, so clicks reach the buttons beneath it.
    m_frame = new HoverFrame(this);
    m_frame->setGeometry(rect());
    m_frame->raise();

    m_title->setText(qv::displayText(m_game.title(), qv::kNameChars));
    m_genre->setText(qv::displayText(m_game.genreTitle(), qv::kNameChars));
    // Sets the badge and trailer texts for the first time.
    refresh();
}

void GameCardWidget::refresh()
{
    // The page refreshes every card on each state change: only a new
    // language touches the texts (the trailer button rebuilds itself).
    const QVLocalizations loc = QVLocalizations::of(this);
    // Both texts are chosen by availability through the localization lookup.
    const QString badge = loc.getText(m_available ? QStringLiteral("8ctd7ktk") : QStringLiteral("bc0aob6p"));
    const QString trailer = loc.getText(m_available ? QStringLiteral("8qp12h4f") : QStringLiteral("pf8zqjf4"));
    // Comparing first leaves an unchanged label alone, with no new layout or repaint.
    if (m_badge->text() != badge)
        m_badge->setText(badge);
    if (m_trailer->text() != trailer)
        m_trailer->setText(trailer);
}

// Worked example: with margin m, a card at (x, y) gives (x-m, y+2-m) sized (375+2m)×(400+2m). That
// is the card moved 2 down and grown by m on each side.
QRect GameCardWidget::shadowGeometry() const
{
    return QRect(pos() + QPoint(-kShadowMargin, kShadowOffset - kShadowMargin),
                 QSize(kWidth + 2 * kShadowMargin, kHeight + 2 * kShadowMargin));
}

QPixmap GameCardWidget::shadowPixmap(qreal dpr)
{
    // A single picture serves all cards, since every card shares the same size, radius and colour.
    // Only a different device pixel ratio rebuilds it, and the picture then follows whichever
    // ratio was asked for last.
    static QPixmap cached;
    if (!cached.isNull() && qFuzzyCompare(cached.devicePixelRatio(), dpr))
        return cached;
    // What the effect saw: the card's rounded body.
    cached = qv::roundedRectShadowPicture(QSizeF(kWidth, kHeight), kRadius, kCardColor, dpr, kShadowBlur,
                                          QuorvinTheme::of().raisedShadow);
    return cached;
}

void GameCardWidget::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Only available cards have a shadow. Translating by the move's delta gives the rectangle the
    // shadow covered before the move.
    if (m_available && isVisible() && parentWidget()) {
        parentWidget()->update(shadowGeometry().translated(event->oldPos() - pos()));
        parentWidget()->update(shadowGeometry());
    }
}

void GameCardWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_available && parentWidget())
        parentWidget()->update(shadowGeometry());
}

void GameCardWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The box skips hidden cards, so repainting this area removes the shadow.
    if (m_available && parentWidget())
        parentWidget()->update(shadowGeometry());
}

void GameCardWidget::setHovered(bool hovered)
{
    // An unchanged hover state returns early and causes no repaint of the frame.
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    // m_frame is always the HoverFrame built in the constructor.
    static_cast<HoverFrame *>(m_frame)->shown = hovered;
    m_frame->update();
}

void GameCardWidget::setPictureHeld(bool held, qint64 loadPriority)
{
    // A card whose preview is not an image view has no picture to hold, so this does nothing.
    if (!m_picture)
        return;
    m_picture->setLoadPriority(loadPriority);
    m_picture->setHeld(held);
}

bool GameCardWidget::isPictureHeld() const
{
    return m_picture && m_picture->isHeld();
}

void GameCardWidget::setPreviewGray(bool gray)
{
    // Only unavailable cards have the greying wrapper, so an available card ignores this.
    if (m_grayPreview)
        m_grayPreview->setGray(gray);
}

bool GameCardWidget::isPreviewGray() const
{
    return m_grayPreview && m_grayPreview->isGray();
}

QString GameCardWidget::displayedDescription() const
{
    // lines() lays the text out for the current size when needed, so this returns the lines as
    // they would be painted now.
    return static_cast<const DescriptionText *>(m_description)->lines().join(u'\n');
}

void GameCardWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the rounded body is painted here, antialiased at its 16-px corners. The children draw
    // everything else.
    p.fillPath(cardPath(QRectF(rect())), kCardColor);
}
