/*
 * Lays out a centred title over a row of up to three service tiles and keeps them in step with the
 * environment, the venue settings and the language. refresh fills each tile's address and label by
 * position, hides tiles whose address is empty and marks the hovered tile as glowing. It runs at
 * construction, on each language change and on each hover change a tile reports. A tile animates
 * its own glow level, but the panel behind the tiles draws it, so the tile asks the panel to
 * repaint around it.
 */
#include "launcher/widgets/contact_widget/contact_widget_widget.h"

#include "launcher/environment_values.h"
#include "launcher/quorvin/hover_tracker.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/qv_icon.h"
#include "launcher/venue_settings.h"
#include "qv_commons/quorvin_animations.h"
#include "qv_commons/quorvin_util.h"
#include "qv_theme/plain_label.h"
#include "qv_theme/quorvin_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kCardSize = 200;
constexpr int kIconSize = 92;
constexpr int kNameBarHeight = 48;
const QColor kGlow = QuorvinTheme::of().contactGlow; // 0xFFE81134 at 55 %
constexpr int kGlowSpread = 3;
constexpr int kGlowBlur = 28;
// The farthest the glow reaches beyond a tile's edge, 3 + 28 = 31 pixels; a tile repaints the
// panel by this much around itself.
constexpr int kGlowReach = kGlowSpread + kGlowBlur;

// The 92 x 92 picture of a service: our own drawing of its brand glyph, no
// logo file of theirs.
class ServiceIcon : public QWidget
{
public:
    ServiceIcon(QVIcon glyph, QColor plate, QSizeF plateSize, double plateRadius, QWidget *parent = nullptr)
        : QWidget(parent), m_glyph(std::move(glyph)), m_plate(plate), m_plateSize(plateSize), m_plateRadius(plateRadius)
    {
        setFixedSize(kIconSize, kIconSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The plate is centred: a 66 x 66 plate in the 92 x 92 box starts at (13, 13).
        const QRectF plate(QPointF((width() - m_plateSize.width()) / 2, (height() - m_plateSize.height()) / 2),
                           m_plateSize);
        QPainterPath path;
        path.addRoundedRect(plate, m_plateRadius, m_plateRadius);
        p.fillPath(path, m_plate);
        // The glyph covers the whole box in its own colour, or in the theme's info colour when it
        // has none.
        m_glyph.paint(&p, QRectF(rect()), m_glyph.color.value_or(QuorvinTheme::of().info));
    }

private:
    QVIcon m_glyph;
    QColor m_plate;
    QSizeF m_plateSize;
    double m_plateRadius;
};

} // namespace

ContactCard::ContactCard(int index, QWidget *icon, QWidget *parent)
    : QAbstractButton(parent), m_index(index), m_label(makePlainLabel(this, QuorvinTheme::of(this).titleSmall())),
      m_glowAnimation(new QVariantAnimation(this))
{
    setFixedSize(kCardSize, kCardSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("contactCard%1").arg(index));
    connect(new HoverTracker(this), &HoverTracker::hoverChanged, this, &ContactCard::hoverChanged);

    QVTextStyle style = QuorvinTheme::of(this).titleSmall();
    style.color = QuorvinTheme::of().info;
    style.applyTo(m_label);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The name sits in the bottom 48-pixel bar, inset 16 on each side: 168 x 48 at (16, 152).
    m_label->setGeometry(16, kCardSize - kNameBarHeight, kCardSize - 32, kNameBarHeight);

    icon->setParent(this);
    // Centres the icon across the tile and places it in the space above the bar: x = (200 - 92) /
    // 2 = 54, y = (200 - 48 - 24 - 92) / 2 + 12 = 30.
    icon->move((kCardSize - kIconSize) / 2, (kCardSize - kNameBarHeight - 24 - kIconSize) / 2 + 12);

    m_glowAnimation->setDuration(220);
    // The parent paints the glow outside the tile, so each animation step repaints the parent's
    // area around the tile rather than the tile itself.
    connect(m_glowAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_glowLevel = value.toDouble();
        if (parentWidget())
            parentWidget()->update(geometry().adjusted(-kGlowReach, -kGlowReach, kGlowReach, kGlowReach));
    });
}

void ContactCard::setLabel(const QString &label)
{
    m_label->setText(label);
}

QString ContactCard::label() const
{
    return m_label->text();
}

void ContactCard::setGlowing(bool glowing)
{
    // refresh calls this for every tile on each hover change, so an unchanged state must not
    // restart the animation.
    if (m_glowing == glowing)
        return;
    m_glowing = glowing;
    animateGlow(m_glowAnimation, glowing);
}

void ContactCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(card, QuorvinTheme::of(this).clay);
    // The name bar shares the card's rounded bottom corners.
    QPainterPath bar;
    bar.addRect(QRectF(0, kCardSize - kNameBarHeight, kCardSize, kNameBarHeight));
    // Intersecting with the rounded card keeps the bar's lower corners rounded while its top edge
    // stays straight.
    p.fillPath(card.intersected(bar), QuorvinTheme::of(this).simon2);
}

ContactWidgetWidget::ContactWidgetWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ContactWidget"));
    m_model = createModel<ContactWidgetModel>(this);
    // Only the first two icons get a shimmer; the third card is built with an empty key, and
    // buildCard skips animating it.
    m_animationsMap = {
        {QStringLiteral("imageOnPageLoadAnimation1"), buttonShimmerAnimation()},
        {QStringLiteral("imageOnPageLoadAnimation2"), buttonShimmerAnimation()},
    };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    column->addStretch(1);
    m_title = makePlainLabel(this, 32, 700, QuorvinTheme::of().info);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    auto *row = new QHBoxLayout;
    row->setSpacing(24);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);

    const auto brand = [](char32_t glyph, double size) {
        return QVIcon::fontAwesomeBrands(glyph, size, QuorvinTheme::of().info);
    };
    // This order is the row order and must match the order of the contacts in refresh, which pairs
    // them by position; indexes 1 to 3 are the values the model's hoveredCardIndex holds.
    m_cards = {
        buildCard(1, new ServiceIcon(brand(0xf232, 60), QuorvinTheme::of().whatsApp, QSizeF(92, 92), 8),
                  QStringLiteral("imageOnPageLoadAnimation1")), // whatsapp
        buildCard(2, new ServiceIcon(brand(0xf2c6, 60), QuorvinTheme::of().telegram, QSizeF(92, 92), 8),
                  QStringLiteral("imageOnPageLoadAnimation2")), // telegram
        buildCard(3,
                  new ServiceIcon(QVIcon::fontAwesomeBrands(0xf189, 92, QuorvinTheme::of().vkontakte),
                                  QuorvinTheme::of().info, QSizeF(66, 66), 15),
                  QString()), // vk
    };
    for (ContactCard *card : m_cards)
        row->addWidget(card);
    row->addStretch(1);

    QVLanguageController::follow(this, [this] { refresh(); });
    refresh();
}

ContactWidgetWidget::~ContactWidgetWidget()
{
    m_model->maybeDispose();
}

ContactCard *ContactWidgetWidget::buildCard(int index, QWidget *icon, const QString &animationKey)
{
    if (!animationKey.isEmpty())
        animateOnPageLoad(icon, m_animationsMap.value(animationKey));
    auto *card = new ContactCard(index, icon, this);
    connect(card, &ContactCard::hoverChanged, this, [this, index](bool inside) {
        // Leaving a tile sets the hovered index to 0, which clears every glow on the next refresh.
        m_model->hoveredCardIndex = inside ? index : 0;
        refresh();
    });
    // The address is read at click time, so it follows the latest refresh.
    connect(card, &QAbstractButton::clicked, this, [card] { launchURL(card->address()); });
    return card;
}

// The glow is painted here, behind the tiles: a graphics effect on a tile
// would nest with the shimmer effect of its icon, which Qt does not draw.
void ContactWidgetWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (ContactCard *card : visibleCards()) {
        const double level = card->glowLevel();
        if (level <= 0)
            continue;
        // Rings fading outwards stand in for a blurred shadow.
        constexpr int kRings = 14;
        // Rings go from the widest (31 px out) to the narrowest (3 px out), so the more opaque
        // inner rings land on top and the overlap grows denser toward the tile.
        for (int i = kRings; i >= 0; --i) {
            const double grow = kGlowSpread + kGlowBlur * double(i) / kRings;
            QColor c = kGlow;
            // At full level the innermost ring gets 0.22 of the glow colour's alpha and the
            // outermost ring 1/15 of that; a tile at level 0 was skipped above.
            c.setAlphaF(kGlow.alphaF() * level * 0.22 * (1.0 - double(i) / (kRings + 1)));
            p.setBrush(c);
            // Growing the corner radius with each ring keeps every ring concentric with the tile's
            // 16-pixel corners.
            p.drawRoundedRect(QRectF(card->geometry()).adjusted(-grow, -grow, grow, grow), 16 + grow, 16 + grow);
        }
    }
}

QList<ContactCard *> ContactWidgetWidget::visibleCards() const
{
    QList<ContactCard *> shown;
    for (ContactCard *card : m_cards)
        if (!card->isHidden())
            shown.append(card);
    return shown;
}

ContactCard *ContactWidgetWidget::card(int index) const
{
    for (ContactCard *card : m_cards)
        if (card->index() == index)
            return card;
    return nullptr;
}

void ContactWidgetWidget::refresh()
{
    const QVLocalizations loc = QVLocalizations::of(this);
    const auto &env = QVDevEnvironmentValues::instance();
    m_title->setText(loc.getText(QStringLiteral("kod4vp5d")));

    const QString whatsApp = env.techsupportBotEnWA.trimmed();
    // The Russian bot serves the "ru" language code; every other code gets the international bot.
    const QString telegram =
        VenueSettings::value(loc.languageCode() == QLatin1String("ru") ? VenueSettings::kTelegramBotRu
                                                                        : VenueSettings::kTelegramBotInternational)
            .trimmed();
    const QString vk = env.vKGroup.trimmed();
    // "-" is the environment's way to say "no WhatsApp"; an empty address
    // would open nothing either.
    const QList<std::pair<QString, QString>> contacts = {
        {whatsApp == QLatin1String("-") ? QString() : whatsApp, loc.getText(QStringLiteral("q4ocbdvp"))},
        {telegram, loc.getText(QStringLiteral("qpc336h2"))},
        {vk, QStringLiteral("VKontakte")},
    };
    for (int i = 0; i < m_cards.size(); ++i) {
        ContactCard *card = m_cards.at(i);
        card->setAddress(contacts.at(i).first);
        card->setLabel(contacts.at(i).second);
        // A tile with an empty address is hidden, so it drops out of the row and out of the glow
        // painting.
        card->setVisible(!contacts.at(i).first.isEmpty());
        card->setGlowing(m_model->hoveredCardIndex == card->index());
    }
}
