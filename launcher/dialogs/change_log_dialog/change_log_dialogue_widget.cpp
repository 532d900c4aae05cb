/*
 * Builds the text dialog's panel: a header row with the wrapped title and a faded close button,
 * then a scroll area whose transparent inner widget holds the Markdown body. The widget is
 * translucent and paintEvent fills only a rounded shape, so the corners show what lies behind. The
 * close button closes nothing itself; it emits closeRequested for whoever shows the dialog. An
 * event filter on the body asks the layout again after each resize.
 */
#include "launcher/dialogs/change_log_dialog/change_log_dialogue_widget.h"

#include "launcher/custom_code/widgets/colored_markdown_widget.h"
#include "launcher/dialogs/change_log_dialog/change_log_dialogue_model.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/widgets/close_button_widget/close_icon_button.h"
#include "qv_commons/display_text.h"
#include "qv_theme/quorvin_theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Read once from the default theme when the file's statics are set up, not once per widget.
const QColor kPanelColor = QuorvinTheme::of().secondaryBackground;
} // namespace

ChangeLogDialogueWidget::ChangeLogDialogueWidget(const QString &text, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    m_model = createModel<ChangeLogDialogueModel>(this);
    setObjectName(QStringLiteral("ChangeLogDialogue"));
    // Lets the corners outside the rounded fill of paintEvent stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 4, 0);
    header->setSpacing(8);
    // An empty title shows the placeholder "Title"; any other title is passed through
    // qv::displayText with qv::kNameChars first.
    m_title = new QLabel(title.isEmpty() ? QStringLiteral("Title") : qv::displayText(title, qv::kNameChars), this);
    m_title->setObjectName(QStringLiteral("changeLogTitle"));
    m_title->setTextFormat(Qt::PlainText); // the backend's text
    m_title->setWordWrap(true);
    // Ignored width lets the label shrink to the header and wrap, instead of a long title widening
    // the whole dialog.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QuorvinTheme::of(this).titleLarge().applyTo(m_title);
    header->addWidget(m_title, 1);

    m_close = makeCloseIconButton(this, this, [this] { emit closeRequested(); });
    m_close->setObjectName(QStringLiteral("changeLogClose"));
    // The effect is parented to the button and dims it to three quarters of full opacity.
    auto *faded = new QGraphicsOpacityEffect(m_close);
    faded->setOpacity(0.75);
    m_close->setGraphicsEffect(faded);
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(16, 0, 8 + 8, 0);
    m_body = new ColoredMarkdownWidget(text, QuorvinTheme::of().info, 14, inner);
    innerLayout->addWidget(m_body);
    // Keeps a short text at the top of the viewport instead of spreading it down.
    innerLayout->addStretch(1);
    m_scroll->setWidget(inner);
    // setWidget turns the background filling on; the panel shows through.
    inner->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    m_body->installEventFilter(this);
}

bool ChangeLogDialogueWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The text's minimum height depends on its width: ask the layout again
    // once the width is known, or the first, narrow guess keeps the body tall.
    if (watched == m_body && event->type() == QEvent::Resize)
        m_body->updateGeometry();
    return QWidget::eventFilter(watched, event);
}

ChangeLogDialogueWidget::~ChangeLogDialogueWidget()
{
    // Hands disposal to the model's maybeDispose rather than disposing it directly.
    m_model->maybeDispose();
}

void ChangeLogDialogueWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The radius of 20 matches the cornerRadius that showChangeLogDialog gives the host.
    path.addRoundedRect(QRectF(rect()), 20, 20);
    p.fillPath(path, kPanelColor);
}
