/*
 * Builds the code form of the starting page. A frosted card holds either the lock-out line or the
 * title, the subtitle, a masked password field and the activate button, with an error line below
 * the card. A separate glow widget follows the card's geometry and paints a pre-blurred shadow
 * picture whose blur and opacity step with an endless swell animation. refresh sets every
 * localized text, switches between lock-out and entry, hands the button its handler, shows the
 * error line only when it has text, and raises the minimum height to what the wrapped texts need.
 */
#include "launcher/pages/starting_page/activation_code_form.h"

#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/quorvin/qv_icon.h"
#include "qv_commons/cached_drop_shadow.h"
#include "qv_commons/masked_input.h"
#include "qv_theme/plain_label.h"
#include "qv_theme/quorvin_theme.h"

#include <QAction>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
// Read from the theme once, when the file is loaded; the key icon, the subtitle, the placeholder
// and the disabled button text all share it.
const QColor kGrey = QuorvinTheme::of().secondaryText;

// Frosted glass: the dark fill over what lies behind, a thin light frame.
class GlassCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = QuorvinTheme::of().secondaryBackground;
        fill.setAlphaF(0.8);
        QColor frame(QuorvinTheme::of().info);
        frame.setAlphaF(0.18);
        p.setPen(QPen(frame, 1));
        p.setBrush(fill);
        // Inset by half a pixel so the 1 px frame lands on whole pixels inside the widget. Its
        // radius of 24 matches the radius of the glow pictures.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
    }
};

// The card's glow, under the card, drawn from a picture made once per step of
// its swell: Qt's drop-shadow effect on the card drew the card and all it
// holds off screen and blurred it on every frame of the endless swell.
class CardGlow : public QWidget
{
public:
    static constexpr double kLeastBlur = 30;
    static constexpr double kMostBlur = 70;
    // The blur runs from 30 to 70 over 16 steps, so each step adds 2.5 to the blur.
    static constexpr int kSteps = 16;

    CardGlow(QWidget *card, QWidget *parent) : QWidget(parent), m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        card->installEventFilter(this);
        follow();
    }

    // v from 0 to 1: the glow's blur and its opacity, both in kSteps steps.
    // A step lasts about 1/18 s, in which the glow moves by less than the
    // eye sees on a slow swell; repainting only then spares the card and
    // all it holds two repaints of every three.
    void setSwell(double v)
    {
        // v = 0.47 gives round(7.52) = 8, the same step as v = 0.5, so nothing is repainted; v = 1
        // gives 16. qBound keeps the step within 0..16 even for values outside 0..1.
        const int step = qBound(0, qRound(v * kSteps), kSteps);
        if (step == m_step)
            return;
        m_step = step;
        update();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Watches the card, so that any move, resize or show of the card drags the glow along and
        // keeps it stacked under the card. Returning false lets the card handle the event as
        // usual.
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
            follow();
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        const qreal dpr = devicePixelRatioF();
        // Each picture is made for one card size and one device pixel ratio, so a change in either
        // drops the whole cache.
        if (m_madeFor != m_card->size() || m_madeAt != dpr) {
            m_pictures.clear();
            m_madeFor = m_card->size();
            m_madeAt = dpr;
        }
        // operator[] inserts a null pixmap for a step not yet seen, which the test below then
        // fills. At most 17 pictures exist per size.
        QPixmap &picture = m_pictures[m_step];
        // Step 8 gives 30 + 40 × 8 / 16 = 50.
        const double blur = kLeastBlur + (kMostBlur - kLeastBlur) * m_step / kSteps;
        if (picture.isNull()) {
            QColor fill = QuorvinTheme::of().secondaryBackground;
            fill.setAlphaF(0.8);
            picture = qv::roundedRectShadowPicture(m_card->size(), 24, fill, dpr, blur, QuorvinTheme::of().accent1);
        }
        // The picture's margin depends on this step's blur. The card's top-left corner in glow
        // coordinates, less that margin, puts the card-shaped part of the picture exactly under
        // the card.
        const int margin = qv::dropShadowMargin(blur);
        QPainter p(this);
        // Opacity runs from 0.25 at step 0 to 0.65 at step 16.
        p.setOpacity(0.25 + 0.4 * m_step / kSteps);
        p.drawPixmap(m_card->geometry().topLeft() - pos() - QPoint(margin, margin), picture);
    }

private:
    void follow()
    {
        const int margin = qv::dropShadowMargin(kMostBlur);
        // The widget covers the card plus the margin of the widest blur on every side, so the
        // picture of every step fits inside it.
        setGeometry(m_card->geometry().adjusted(-margin, -margin, margin, margin));
        stackUnder(m_card);
    }

    QWidget *m_card;
    int m_step = 0;
    QHash<int, QPixmap> m_pictures;
    QSize m_madeFor;
    qreal m_madeAt = 0;
};

// Wrapped labels can need a second line; that is why refresh sets the form's minimum height from
// the layout.
QLabel *plainLabel(QWidget *parent, const QVTextStyle &style)
{
    QLabel *label = makePlainLabel(parent, style);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QIcon keyIcon()
{
    // The glyph is painted into an 18 px transparent pixmap in the fixed grey, so the field's
    // leading icon never takes the palette's colour.
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QVIcon::material(0xe73c, 18).paint(&p, QRectF(0, 0, 18, 18), kGrey); // vpn_key
    return QIcon(pixmap);
}

QVButtonOptions buttonOptions()
{
    QVButtonOptions o;
    QVTextStyle label = QuorvinTheme::of().titleSmall();
    label.color = QuorvinTheme::of().info;
    o.textStyle = label;
    o.elevation = 4;
    o.height = 52;
    // 320×52 matches the field's fixed size, so the button and the field line up in the centred
    // column.
    o.width = 320;
    o.padding = QMarginsF(20, 0, 20, 0);
    o.color = QuorvinTheme::of().primary;
    o.disabledColor = QuorvinTheme::of().alternate;
    o.disabledTextColor = kGrey;
    o.iconColor = QuorvinTheme::of().info;
    o.iconAlignment = QVButtonOptions::IconAlignment::End;
    o.iconPadding = QMarginsF(8, 0, 0, 0);
    o.borderRadius = QVCornerRadii::all(14);
    return o;
}
} // namespace

ActivationCodeForm::ActivationCodeForm(QWidget *parent) : QWidget(parent)
{
    // With 36 px card margins on each side, wrapped card text gets 408 px.
    setFixedWidth(480);
    const auto theme = QuorvinTheme::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    m_card = new GlassCard(this);
    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(36, 32, 36, 32);
    cardLayout->setSpacing(0);

    QVTextStyle lockStyle = theme.titleMedium();
    lockStyle.color = theme.error;
    m_lockLabel = plainLabel(m_card, lockStyle);
    cardLayout->addWidget(m_lockLabel);

    m_entry = new QWidget(m_card);
    auto *entry = new QVBoxLayout(m_entry);
    entry->setContentsMargins(0, 0, 0, 0);
    entry->setSpacing(12);
    m_title = plainLabel(m_entry, theme.headlineSmall());
    QVTextStyle subtitleStyle = theme.bodyMedium();
    subtitleStyle.color = kGrey;
    m_subtitle = plainLabel(m_entry, subtitleStyle);
    entry->addWidget(m_title);
    entry->addWidget(m_subtitle);

    m_field = new QLineEdit(m_entry);
    m_field->setObjectName(QStringLiteral("activationCodeField"));
    m_field->setFixedSize(320, 52);
    // A PIN is a credential: never shown in clear.
    m_field->setEchoMode(QLineEdit::Password);
    // Asks for digit input, treats the text as sensitive and turns prediction off, so on-screen
    // keyboards neither suggest nor learn the code.
    m_field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_field->addAction(keyIcon(), QLineEdit::LeadingPosition);
    // The hint is drawn in the field's font: plain 14 while empty, the
    // code's spaced 18 once something is typed.
    auto applyFieldFont = [this, theme] {
        QVTextStyle style = theme.bodyMedium();
        const bool empty = m_field->text().isEmpty();
        style.fontSize = empty ? 14 : 18;
        style.fontWeight = empty ? 400 : 600;
        style.letterSpacing = empty ? 0 : 4;
        style.color = QuorvinTheme::of().info;
        m_field->setFont(style.font());
    };
    applyFieldFont();
    connect(m_field, &QLineEdit::textChanged, this, applyFieldFont);
    // The border becomes thicker and takes the primary colour while the field has focus.
    m_field->setStyleSheet(QStringLiteral(
        "QLineEdit { background: %1; border: 1px solid %2;"
        " border-radius: 12px; padding: 0 12px; color: %3; }"
        "QLineEdit:focus { border: 1.5px solid %4; }")
                               .arg(QuorvinTheme::css(theme.glassFill), QuorvinTheme::css(theme.glassEdge),
                                    QuorvinTheme::css(theme.info), QuorvinTheme::css(theme.primary)));
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::PlaceholderText, kGrey);
    m_field->setPalette(fieldPalette);
    setInputMask(m_field, QStringLiteral("######"));
    entry->addWidget(m_field, 0, Qt::AlignHCenter);

    // Built with no text and no handler; refresh supplies both.
    m_button = new QVButtonWidget(QString(), buttonOptions(), QVAsyncCallback(),
                                  QVIcon::material(0xe941, 14, QuorvinTheme::of().info)); // arrow_right_alt
    m_button->setParent(m_entry);
    entry->addWidget(m_button, 0, Qt::AlignHCenter);
    cardLayout->addWidget(m_entry);
    column->addWidget(m_card);

    // The error line sits below the card, outside it, in the display font.
    QVTextStyle errorStyle = theme.titleSmall();
    errorStyle.fontFamily = QuorvinTheme::kDisplayFont;
    errorStyle.color = theme.error;
    m_errorLabel = plainLabel(this, errorStyle);
    column->addWidget(m_errorLabel);
    column->addStretch(1);

    // The card's glow swells and fades back over 1.8 s, without end.
    auto *glow = new CardGlow(m_card, this);
    m_glow = new QVariantAnimation(this);
    m_glow->setDuration(1800);
    m_glow->setKeyValueAt(0, 0.0);
    // The key values go 0 → 1 → 0 with InOutQuad easing, and a loop count of −1 repeats the cycle
    // forever.
    m_glow->setKeyValueAt(0.5, 1.0);
    m_glow->setKeyValueAt(1, 0.0);
    m_glow->setEasingCurve(QEasingCurve::InOutQuad);
    m_glow->setLoopCount(-1);
    // Every value is passed on, but setSwell repaints only when the step changes.
    connect(m_glow, &QVariantAnimation::valueChanged, glow,
            [glow](const QVariant &value) { glow->setSwell(value.toDouble()); });
    m_glow->start();
}

void ActivationCodeForm::refresh(bool locked, const QString &errorText, QVAsyncCallback onPressed)
{
    const QVLocalizations loc = QVLocalizations::of(this);
    m_lockLabel->setText(loc.getText(QStringLiteral("nya6b3qo")));
    m_title->setText(loc.getText(QStringLiteral("y56p62xc")));
    m_subtitle->setText(loc.getText(QStringLiteral("5pxrfhzj")));
    m_field->setPlaceholderText(loc.getText(QStringLiteral("3uwpihsv")));
    m_button->setText(loc.getText(QStringLiteral("bgsolewa")));
    // While locked out the card shows only the lock text; the field and the button are hidden.
    m_lockLabel->setVisible(locked);
    m_entry->setVisible(!locked);
    // While a press is still loading, the button keeps its current handler, and the one passed in
    // is dropped, not kept for later.
    if (!m_button->isLoading())
        m_button->setOnPressed(std::move(onPressed));
    m_errorLabel->setText(errorText);
    // Hidden when empty so the column leaves no room for it.
    m_errorLabel->setVisible(!errorText.isEmpty());
    // Centred by alignment, the form gets its plain size hint, which leaves
    // out a second line of a wrapped text.
    setMinimumHeight(layout()->totalHeightForWidth(width()));
}
