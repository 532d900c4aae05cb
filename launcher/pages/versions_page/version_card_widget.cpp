/*
 * Builds one fixed-size version card and keeps its look in step with the three marks. The
 * constructor lays out the header, the change log preview and the Open button, then calls setMarks
 * with empty marks so the title and button colours go through the same path as every later change.
 * The page calls setMarks and setTexts on each refresh. Both leave the card in a consistent state
 * and invalidate the kept shadow, and paintEvent draws the rounded border and, for the current
 * version, the filled background.
 */
#include "launcher/pages/versions_page/version_card_widget.h"

#include "launcher/quorvin/custom_functions.h"
#include "launcher/quorvin/hover_tracker.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/quorvin/qv_text_label.h"
#include "launcher/quorvin/rounded_box.h"
#include "launcher/widgets/rounded_image/rounded_image_widget.h"
#include "qv_commons/display_text.h"
#include "qv_commons/kept_shadow_effect.h"
#include "qv_commons/quorvin_util.h"
#include "qv_theme/quorvin_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// These colours are read once at static initialisation and shared by every card, so a later theme
// change does not reach them.
const QColor kRed = QuorvinTheme::of().primary;
const QColor kGrey = QuorvinTheme::of().lionel;
const QColor kCurrentBackground = QuorvinTheme::of().clay;

// The change log preview: at most four lines of plain text in a dark box.
// Kept, not Qt's effect: the walkthrough's bubble and the install frame
// repaint across the cards on every frame of their rainbow.
void installCardShadow(QWidget *card)
{
    // The effect is parented to the card, and it is the one shapesChanged later finds through
    // graphicsEffect() and invalidates.
    card->setGraphicsEffect(new KeptShadowEffect(4, QPointF(0, 2), QuorvinTheme::of().cardShadow, card));
}
} // namespace

VersionCardWidget::VersionCardWidget(const VersionStruct &version, std::function<void()> onOpen,
                                     std::function<void()> onInfo, QWidget *parent)
    : QWidget(parent), m_version(version)
{
    setObjectName(QStringLiteral("versionCard"));
    setFixedSize(kSize);
    setAttribute(Qt::WA_Hover);
    installCardShadow(this);
    // The tracker's signal is forwarded unchanged; the card never changes its own marks on hover,
    // because the page sets hovered through setMarks.
    connect(new HoverTracker(this), &HoverTracker::hoverChanged, this, &VersionCardWidget::hoverChanged);
    const auto theme = QuorvinTheme::of(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new RoundedImageWidget(QStringLiteral(":/assets/images/dropbox.svg"), QSize(48, 48), 8, this));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    // Backend text: a long (beta) name ends in an ellipsis at the label's real width.
    m_title = new QVTextLabel(this);
    // An ignored horizontal policy lets the row shrink the title below its text width, and the
    // ellipsis depends on that.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QVTextStyle titleStyle = theme.titleSmall();
    titleStyle.applyTo(m_title);
    titleRow->addWidget(m_title, 1);
    // The sync icon and its object name are chosen only here, so a change in the version's sync
    // state shows only on a newly built card.
    const bool synced = m_version.isSynchronized();
    m_syncIcon = new QVIconWidget(synced ? QVIcon::material(0xe86c, 24, kRed)            // check_circle
                                         : QVIcon::material(0xe2c1, 24, QuorvinTheme::of().info),       // cloud_off
                                  this);
    m_syncIcon->setObjectName(synced ? QStringLiteral("synchronized") : QStringLiteral("notSynchronized"));
    titleRow->addWidget(m_syncIcon);
    titles->addLayout(titleRow);
    m_date = new QLabel(this);
    m_date->setTextFormat(Qt::PlainText);
    QVTextStyle dateStyle = theme.bodyMedium();
    dateStyle.color = theme.simon;
    dateStyle.applyTo(m_date);
    m_date->setText(dateTimeFormat(QStringLiteral("d.MM.yyyy"), getDateTime(m_version.releaseDate()),
                                   QVLocalizations::of(this).languageCode()));
    titles->addWidget(m_date);
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(8);

    auto *changelogRow = new QHBoxLayout;
    m_changelogLabel = new QLabel(this);
    m_changelogLabel->setTextFormat(Qt::PlainText);
    QVTextStyle labelStyle = theme.bodyMedium();
    labelStyle.fontWeight = 600;
    labelStyle.applyTo(m_changelogLabel);
    changelogRow->addWidget(m_changelogLabel, 1);
    QuorvinIconButton::Params info;
    info.icon = QVIcon::material(0xe88e, 24, QuorvinTheme::of().info); // info
    info.buttonSize = 40;
    info.borderRadius = 8;
    info.showLoadingIndicator = false;
    info.onPressed = QVAsyncCallback(std::move(onInfo));
    m_info = new QuorvinIconButton(std::move(info), this);
    m_info->setObjectName(QStringLiteral("changelogInfo"));
    changelogRow->addWidget(m_info);
    column->addLayout(changelogRow);
    column->addSpacing(4);

    auto *box = new QVRoundedBox({QuorvinTheme::of().clay, QVCornerRadii::all(8), QuorvinTheme::of().simon2}, this);
    // 343 is the card width of 375 less the 16-pixel margin on each side, the same width the Open
    // button gets.
    box->setFixedSize(343, 114);
    // The preview shows the Markdown source as text; the fourth line ends in
    // an ellipsis when more follows (the information button shows it all).
    m_changelog = new QVLinesLabel(4, box);
    m_changelog->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QVTextStyle previewStyle = theme.bodyMedium();
    previewStyle.color = theme.paul;
    previewStyle.applyTo(m_changelog);
    // The label is capped at four line heights and at the box's inner height of 98. With a line
    // spacing of 20 it is 80 pixels tall; with 30 it is min(98, 120) = 98.
    const int lines = 4 * m_changelog->fontMetrics().lineSpacing();
    m_changelog->setGeometry(8, 8, 343 - 16, qMin(114 - 16, lines));
    m_changelog->setText(qv::displayText(m_version.changelog(), qv::kDescriptionChars));
    column->addWidget(box);
    column->addStretch(1);

    QVButtonOptions o;
    QVTextStyle buttonText = theme.titleSmall();
    buttonText.fontFamily = QuorvinTheme::kDisplayFont;
    buttonText.color = QuorvinTheme::of().info;
    o.textStyle = buttonText;
    o.height = 44;
    o.width = 343;
    o.color = kRed;
    o.borderRadius = QVCornerRadii::all(12);
    // The button is created with empty text; setTexts gives it its label and setMarks its colours.
    m_open = new QVButtonWidget(QString(), o, QVAsyncCallback(std::move(onOpen)), std::nullopt, false, this);
    m_open->setObjectName(QStringLiteral("versionOpen"));
    column->addWidget(m_open);

    // Empty marks equal the defaults already in m_marks, and the title's marked property makes
    // this first call build the title and button anyway.
    setMarks({});
}

void VersionCardWidget::setTexts(const QString &changelogLabel, const QString &openLabel)
{
    m_changelogLabel->setText(changelogLabel);
    m_open->setText(openLabel);
    shapesChanged();
}

void VersionCardWidget::setMarks(const Marks &marks)
{
    // The property is unset until the first call, so first is true exactly once per card.
    const bool first = !m_title->property("marked").toBool();
    if (marks == m_marks && !first)
        return;
    m_marks = marks;
    m_title->setProperty("marked", true);
    // Example: version 1.2 with system name alpha reads "1.2 [alpha]". Each part is cut by
    // displayText to the name length, and the whole title also becomes the tool tip.
    const QString title = qv::displayText(m_version.version(), qv::kNameChars) + QStringLiteral(" [")
                          + qv::displayText(m_version.systemName(), qv::kNameChars) + QStringLiteral("]");
    m_title->setText(title);
    m_title->setToolTip(title);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, marks.viewed ? QuorvinTheme::of().info : kRed);
    m_title->setPalette(palette);

    // The whole option set is rebuilt, not just the colour, so it must repeat the constructor's
    // text style, size and radius or the button would change shape.
    QVButtonOptions o = QVButtonOptions();
    QVTextStyle buttonText = QuorvinTheme::of(this).titleSmall();
    buttonText.fontFamily = QuorvinTheme::kDisplayFont;
    buttonText.color = QuorvinTheme::of().info;
    o.textStyle = buttonText;
    o.height = 44;
    o.width = 343;
    o.color = marks.viewed ? kGrey : kRed;
    o.borderRadius = QVCornerRadii::all(12);
    m_open->setOptions(o);
    shapesChanged();
    // Repaints the border and fill, whose colour and width follow the new marks.
    update();
}

void VersionCardWidget::shapesChanged()
{
    if (auto *shadow = qobject_cast<KeptShadowEffect *>(graphicsEffect()))
        shadow->invalidate();
}

QColor VersionCardWidget::borderColor() const
{
    // kRed for the current or hovered card and kGrey otherwise; viewed changes only the title and
    // the Open button.
    return m_marks.current || m_marks.hovered ? kRed : kGrey;
}

void VersionCardWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = borderWidth();
    // The pen is centred on the path, so the rectangle is inset by half the width. With the
    // current card's 4-pixel border the inset is 2 on each side, and the stroke ends exactly at
    // the widget edge.
    const QRectF box = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    QPainterPath path;
    path.addRoundedRect(box, 16, 16);
    if (m_marks.current)
        p.fillPath(path, kCurrentBackground);
    p.setPen(QPen(borderColor(), w));
    p.drawPath(path);
}
