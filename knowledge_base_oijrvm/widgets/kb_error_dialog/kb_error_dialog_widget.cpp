/*
 * Builds the error dialog: a dimmed close button, the error text and, when the library values hold
 * support addresses, a heading with one tile per address. Each tile is a SupportTile with a
 * shimmering brand glyph and a caption button. The tile and its caption call the same open lambda,
 * which reads the address through a static getter on each tap and hands it to launchURL.
 * showKBErrorDialog first offers the notice to the library's observer and builds the dialog only
 * when the observer does not take it.
 */
#include "knowledge_base_oijrvm/widgets/kb_error_dialog/kb_error_dialog_widget.h"

#include "knowledge_base_oijrvm/quorvin/library_dialogs.h"
#include "knowledge_base_oijrvm/quorvin/library_localizations.h"
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "knowledge_base_oijrvm/quorvin/qv_button_widget.h"
#include "knowledge_base_oijrvm/widgets/kb_error_dialog/kb_error_dialog_model.h"
#include "qv_commons/auto_size_text.h"
#include "qv_commons/quorvin_animations.h"
#include "qv_commons/quorvin_util.h"
#include "qv_theme/quorvin_theme.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace knowledge_base_oijrvm {

namespace {

// A looping, non-reversing shimmer in the theme's shimmer colour. The effect list comes from a
// lambda handed to AnimationInfo rather than being built here.
AnimationInfo logoShimmer()
{
    return AnimationInfo(
        [] {
            return QList<AnimationEffect>{AnimationEffect::shimmer(5000, 600, QEasingCurve::InOutQuad,
                                                                   QuorvinTheme::of().shimmer, 0.524, 0, 1)};
        },
        /*loop=*/true, /*reverse=*/false);
}

// A rounded tile that opens its address on any tap, its caption included.
class SupportTile : public QWidget
{
public:
    // The tile is fixed at 150 x 150, which the caption button's width in makeTile matches.
    SupportTile(std::function<void()> open, QWidget *parent) : QWidget(parent), m_open(std::move(open))
    {
        setFixedSize(150, 150);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Paints only the rounded background; the glyph and the caption are child widgets in
    // makeTile's layout.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QuorvinTheme::of().secondaryBackground);
        painter.drawRoundedRect(rect(), 16, 16);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Opens only on a left release still inside the tile, so a press that is dragged off the
        // tile opens nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_open();
    }

private:
    std::function<void()> m_open;
};

} // namespace

KBErrorDialogWidget::KBErrorDialogWidget(const QString &errorText, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KBErrorDialog"));
    m_model = createModel<KBErrorDialogModel>(this);
    const LightModeTheme theme = QuorvinTheme::of(this);
    const QVLocalizations texts = QVLocalizations::of(this);

    // Blur 4, offset 2 px down, in the card-shadow colour. paintEvent leaves the bottom 3 px of
    // the widget unpainted.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 2);
    shadow->setColor(QuorvinTheme::of().cardShadow);
    setGraphicsEffect(shadow);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);

    auto *close = new QuorvinIconButton(
        {QVGlyph::material(0xe5c9, 24), QuorvinTheme::of().info, 20, 40, std::nullopt, std::nullopt,
         [this](std::function<void()> done) {
             // Closes the library dialog that holds this widget, then reports the tap as done.
             closeLibraryDialogOf(this);
             done();
         }},
        this);
    close->setObjectName(QStringLiteral("KBErrorDialogClose"));
    // Half opacity dims the close button; the effect is parented to the button.
    auto *dim = new QGraphicsOpacityEffect(close);
    dim->setOpacity(0.5);
    close->setGraphicsEffect(dim);
    column->addWidget(close, 0, Qt::AlignRight);

    auto *messageBox = new QWidget(this);
    auto *messageLayout = new QVBoxLayout(messageBox);
    messageLayout->setContentsMargins(20, 20, 20, 20);
    // An empty error text shows "-", so the box is never blank. Plain-text format shows any markup
    // in the text literally.
    auto *message = new QLabel(errorText.isEmpty() ? QStringLiteral("-") : errorText, messageBox);
    message->setObjectName(QStringLiteral("KBErrorDialogText"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Ignored width lets the wrapped text take the layout's width instead of widening the dialog.
    // Expanding height, with stretch 1 below, gives the message the space left over.
    message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    messageLayout->addWidget(message);
    QVTextStyle messageStyle = theme.bodyMedium();
    messageStyle.fontWeight = 600;
    messageStyle.color = theme.error;
    messageStyle.applyTo(message);
    column->addWidget(messageBox, 1);

    // A support line the venue has not set up gets no tile; with neither
    // there is nothing to contact and no heading either.
    const bool whatsApp = !whatsAppAddress().isEmpty();
    // The getters trim their values, so an address made only of spaces also counts as none.
    const bool telegram = !telegramAddress().isEmpty();
    auto *heading = new QLabel(texts.getText(QStringLiteral("ssh4eim8")), this);
    heading->setObjectName(QStringLiteral("KBErrorDialogHeading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    QVTextStyle headingStyle = theme.bodyMedium();
    headingStyle.fontSize = 24;
    headingStyle.fontWeight = 700;
    headingStyle.applyTo(heading);
    // The heading is shown only when at least one tile follows.
    heading->setVisible(whatsApp || telegram);
    column->addWidget(heading);

    auto *tiles = new QHBoxLayout;
    tiles->setContentsMargins(24, 24, 24, 0);
    tiles->setSpacing(24);
    // Stretches on both sides centre the one or two tiles.
    tiles->addStretch();
    // The static getters are passed as the address source, so each tap reads the current value.
    if (whatsApp)
        tiles->addWidget(makeTile(QStringLiteral("WhatsApp"), 0xf232, QuorvinTheme::of().whatsApp,
                                  QStringLiteral("aov08m8i"), QStringLiteral("imageOnPageLoadAnimation1"),
                                  &KBErrorDialogWidget::whatsAppAddress));
    if (telegram)
        tiles->addWidget(makeTile(QStringLiteral("Telegram"), 0xf2c6, QuorvinTheme::of().telegramTile,
                                  QStringLiteral("tetqq1ik"), QStringLiteral("imageOnPageLoadAnimation2"),
                                  &KBErrorDialogWidget::telegramAddress));
    tiles->addStretch();
    column->addLayout(tiles);
}

KBErrorDialogWidget::~KBErrorDialogWidget()
{
    m_model->maybeDispose();
}

// The WhatsApp chat from the library values, trimmed.
QString KBErrorDialogWidget::whatsAppAddress()
{
    return QVLibraryValues::instance().whatsAppChat.trimmed();
}

QString KBErrorDialogWidget::telegramAddress()
{
    const QVLibraryValues &values = QVLibraryValues::instance();
    // The language code "ru" picks the Russian bot and any other code the international one; the
    // result is trimmed like the WhatsApp address.
    return (QVLocalizations::of().languageCode() == QLatin1String("ru") ? values.telegramBotRu
                                                                        : values.telegramBotInternational)
        .trimmed();
}

QWidget *KBErrorDialogWidget::makeTile(const QString &name, char32_t logo, const QColor &logoColor,
                                       const QString &captionKey, const QString &animation,
                                       std::function<QString()> address)
{
    // The tile and its caption share this lambda. address() runs on each tap, not when the tile is
    // built.
    const auto open = [address] { launchURL(address()); };
    auto *tile = new SupportTile(open, this);
    tile->setObjectName(name + QStringLiteral("Tile"));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    column->addStretch();
    QLabel *image = makeGlyphLabel(QVGlyph::fontAwesomeBrands(logo, 72), logoColor, tile);
    image->setFixedSize(88, 88);
    // The shimmer is started through animateOnPageLoad, and the animationName property stores the
    // name passed in by the constructor.
    animateOnPageLoad(image, logoShimmer());
    image->setProperty("animationName", animation);
    column->addWidget(image, 0, Qt::AlignHCenter);

    QVButtonOptions options;
    options.textStyle = QuorvinTheme::of(this).titleSmall();
    options.textStyle.color = QuorvinTheme::of().info;
    options.height = 48;
    options.width = 150; // 200, held to the tile's width
    options.padding = QMarginsF(16, 0, 16, 0);
    options.color = QuorvinTheme::of(this).secondaryBackground;
    // Only the bottom corners are rounded, at the tile's 16 px radius; the caption sits last in
    // the tile's column.
    options.borderRadius = QVCorners{0, 0, 16, 16};
    // The caption's text is looked up by the key passed in. Its callback opens the address and
    // reports done at once.
    auto *caption = new QVButtonWidget(QVLocalizations::of(this).getText(captionKey), options,
                                       [open](std::function<void()> done) {
                                           open();
                                           done();
                                       },
                                       std::nullopt, /*showLoadingIndicator=*/true, tile);
    caption->setObjectName(name + QStringLiteral("Caption"));
    caption->label()->setAlignment(Qt::AlignCenter);
    column->addWidget(caption, 0, Qt::AlignHCenter);
    return tile;
}

// Paints the dialog's rounded card in the theme's alternate colour.
void KBErrorDialogWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QuorvinTheme::of(this).alternate);
    // The card stops 3 px above the widget's bottom edge.
    painter.drawRoundedRect(rect().adjusted(0, 0, 0, -3), 16, 16);
}

QWidget *showKBErrorDialog(QWidget *context, const QString &errorText, std::function<void()> done)
{
    // When the observer takes the notice, it receives the text and done, no dialog is built, and
    // nullptr is returned.
    if (passToLibraryNoticeObserver(LibraryNotice::ErrorDialog, errorText, done))
        return nullptr;
    // The dialog widget is created without a parent and passed to showLibraryDialog with the 400 x
    // 400 size.
    return showLibraryDialog(context, new KBErrorDialogWidget(errorText), QSize(400, 400), 16, std::move(done));
}

} // namespace knowledge_base_oijrvm
