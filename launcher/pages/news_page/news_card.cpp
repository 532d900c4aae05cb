/*
 * Builds one fixed-size news card: an optional picture masked to rounded top corners, a title row
 * with the date, a clipped block of body text and a full-width read button, stacked in one column
 * over a painted card shape with a soft shadow. A child widget with no input lies over all of them
 * and draws the 2 px highlight ring only while the card is framed. The date and button texts are
 * set in refreshTexts rather than in construction, so the page can call it again when the language
 * changes.
 */
#include "launcher/pages/news_page/news_card.h"

#include "launcher/quorvin/custom_functions.h"
#include "launcher/quorvin/hover_tracker.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/network_image_view.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/quorvin/qv_text_label.h"
#include "qv_commons/display_text.h"
#include "qv_commons/quorvin_util.h"
#include "qv_theme/plain_label.h"
#include "qv_theme/quorvin_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractTextDocumentLayout>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <limits>

namespace {

constexpr int kImageHeight = 200;
// Corner radius shared by the card's fill, its shadow layers, the picture mask and the frame ring.
constexpr int kRadius = 16;

// The 2 px frame over the whole card; it takes no input.
class CardFrame : public QWidget
{
public:
    explicit CardFrame(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool framed = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!framed)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QuorvinTheme::of().primary, 2));
        // A 2 px pen is centred on its path, so insetting the rect by 1 keeps the whole stroke
        // inside the widget; the radius shrinks by the same 1 px so the ring follows the card's 16
        // px corners.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }
};

// Plain text at 1.2 times the line height, cut off at the widget's bottom.
// The document gets the text as plain text: nothing in it is markup. It is
// laid out when the text, font or width changes, not on every paint.
class SpacedTextLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The document is laid out again only when text, font or width differ from the last
        // layout; a plain repaint reuses it.
        if (m_laidText != text() || m_laidFont != font() || m_document.textWidth() != width()) {
            m_laidText = text();
            m_laidFont = font();
            m_document.setDefaultFont(font());
            m_document.setDocumentMargin(0);
            m_document.setUndoRedoEnabled(false);
            m_document.setPlainText(m_laidText);
            QTextCursor cursor(&m_document);
            cursor.select(QTextCursor::Document);
            QTextBlockFormat spaced;
            // 120 with ProportionalHeight is 120 % of the normal line height; merging it over the
            // whole-document selection gives every paragraph that spacing.
            spaced.setLineHeight(120, QTextBlockFormat::ProportionalHeight);
            cursor.mergeBlockFormat(spaced);
            m_document.setTextWidth(width());
        }
        QPainter p(this);
        // Clipping both the painter and the paint context stops lines past the label's height from
        // being drawn, which is how long text ends at the bottom.
        p.setClipRect(rect());
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
        context.clip = QRectF(rect());
        m_document.documentLayout()->draw(&p, context);
    }

private:
    QTextDocument m_document;
    QString m_laidText;
    QFont m_laidFont;
};

} // namespace

NewsCard::NewsCard(const NewsStruct &news, QWidget *parent)
    : QWidget(parent), m_news(news), m_frame(new CardFrame(this))
{
    setObjectName(QStringLiteral("newsCard"));
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_Hover);
    connect(new HoverTracker(this), &HoverTracker::hoverChanged, this, &NewsCard::hovered);
    const auto theme = QuorvinTheme::of(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    if (!news.imageUrl().isEmpty()) {
        m_image = new QVNetworkImageView(news.imageUrl(), this);
        m_image->setFixedSize(kWidth, kImageHeight);
        // Only the top corners are rounded: the picture is cut to them.
        QPainterPath top;
        // The rounded rect is kRadius taller than the 200 px view: its bottom corners fall in rows
        // 200 to 216, outside the widget, so only the top corners cut the picture.
        top.addRoundedRect(QRectF(0, 0, kWidth, kImageHeight + kRadius), kRadius, kRadius);
        m_image->setMask(QRegion(top.toFillPolygon().toPolygon()));
        column->addWidget(m_image);
    }

    auto *text = new QVBoxLayout;
    text->setContentsMargins(16, 12, 16, 0);
    text->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    // One line: a long title ends in an ellipsis, the whole of it in the tooltip.
    m_title = new QVTextLabel(this);
    QuorvinTheme::of().titleSmall().applyTo(m_title);
    m_title->setText(qv::displayText(news.title(), qv::kNameChars));
    m_title->setToolTip(m_title->text());
    // Ignored width lets a long title shrink below its text width; with stretch 1 beside the
    // date's 0, the title takes what is left and the date keeps its full width.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_date = makePlainLabel(this, theme.labelMedium());
    m_date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(m_date, 0);
    text->addLayout(titleRow);

    // The backend's text, shown as text: markup stays visible, nothing loads.
    m_content = new SpacedTextLabel(this);
    m_content->setTextFormat(Qt::PlainText);
    QVTextStyle contentStyle = theme.bodyMedium();
    contentStyle.color = QuorvinTheme::of().info;
    contentStyle.applyTo(m_content);
    m_content->setWordWrap(true);
    m_content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The text's length never sets the card's size; with stretch 1 the label fills the height left
    // between the title row and the button, and its paint cuts off the rest.
    m_content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_content->setText(qv::displayText(news.content(), qv::kDescriptionChars));
    text->addWidget(m_content, 1);
    column->addLayout(text, 1);

    QVButtonOptions o = fullWidthDisplayButton(44, QuorvinTheme::of().lionel);
    o.iconColor = QuorvinTheme::of().info;
    o.iconPadding = QMarginsF(0, 0, 8, 0);
    m_read = new QVButtonWidget(QString(), o, QVAsyncCallback([this] { emit readRequested(); }),
                                QVIcon::material(0xea19, 18, QuorvinTheme::of().info), /*showLoadingIndicator=*/false,
                                this); // menu_book
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(16, 0, 16, 0);
    buttonRow->addWidget(m_read);
    column->addLayout(buttonRow);

    // The frame was created first, so the picture, labels and button built after it would cover
    // it; raising it keeps the ring on top.
    m_frame->raise();
    refreshTexts();
}

void NewsCard::refreshTexts()
{
    const QVLocalizations loc = QVLocalizations::of(this);
    m_date->setText(dateTimeFormat(QStringLiteral("MMMEd"), getDateTime(m_news.createdAt()), loc.languageCode()));
    m_read->setText(loc.getText(QStringLiteral("dizdfk0e")));
}

void NewsCard::setFramed(bool framed)
{
    m_framed = framed;
    // m_frame is always the CardFrame made in the constructor, so this cast holds.
    static_cast<CardFrame *>(m_frame)->framed = framed;
    m_frame->update();
}

void NewsCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A soft shadow below, then the card.
    for (int i = 4; i >= 1; --i) {
        QPainterPath shadow;
        // Each layer's top moves down by i but all share the card's bottom edge, so the strip the
        // card fill leaves bare below gets the faint shadow colour stacked four times.
        shadow.addRoundedRect(QRectF(rect()).adjusted(0, i, 0, 0), kRadius, kRadius);
        p.fillPath(shadow, QuorvinTheme::of().faintShadow);
    }
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -2), kRadius, kRadius);
    p.fillPath(card, QuorvinTheme::of(this).clay);
}

void NewsCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The frame is in no layout, so it is sized by hand to cover the whole card.
    m_frame->setGeometry(rect());
}

