/*
 * Shows one news item as a rounded box: a fixed-height title header, a painted divider, a
 * scrolling markdown body, and a close button floating over the header's right corner. The close
 * box is outside the layout: resizeEvent places it, and raise keeps it above the title. An event
 * filter on the body asks the layout again whenever the body's width changes, since its height
 * depends on it. showNewsWidgetView opens the whole view in a host sized 1024 x 860.
 */
#include "launcher/dialogs/news_widget_view/news_widget_view_widget.h"

#include "launcher/custom_code/widgets/colored_markdown_widget.h"
#include "launcher/dialogs/news_widget_view/news_widget_view_model.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/widgets/close_button_widget/close_button_widget_widget.h"
#include "qv_commons/display_text.h"
#include "qv_commons/focus_drop.h"
#include "qv_theme/plain_label.h"
#include "qv_theme/quorvin_theme.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr int kHeaderHeight = 56;
constexpr int kRadius = 16;
} // namespace

NewsWidgetViewWidget::NewsWidgetViewWidget(const NewsStruct &news, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NewsWidgetView"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_model = createModel<NewsWidgetViewModel>(this);
    dropFocusOnFreeTap(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);

    m_title = makePlainLabel(this, QuorvinTheme::of(this).titleLarge());
    QuorvinTheme::of(this).titleLarge().applyTo(m_title);
    m_title->setText(qv::displayText(news.title(), qv::kNameChars));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFixedHeight(kHeaderHeight);
    // 56 px on each side clears the 44-px close box and its 4-px inset, so the centred title never
    // runs under the button.
    m_title->setContentsMargins(56, 0, 56, 0);
    // An ignored width lets a long title be cut rather than widen the dialog.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_title);
    column->addSpacing(1 + 8); // the divider, painted, and the gap below it

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Parentless only until setWidget below, which gives the scroll area ownership of it.
    auto *inner = new QWidget;
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(24, 0, 24, 0);
    m_body = new ColoredMarkdownWidget(news.content(), QuorvinTheme::of().info, 16, inner);
    innerLayout->addWidget(m_body);
    innerLayout->addStretch(1);
    m_scroll->setWidget(inner);
    // With the inner widget, viewport and area left unfilled, the box painted in paintEvent shows
    // through behind the text.
    inner->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    column->addWidget(m_scroll, 1);
    m_body->installEventFilter(this);

    m_closeBox = new QWidget(this);
    m_closeBox->setFixedSize(44, 44);
    embedCloseButton(m_model->closeButtonWidgetModel, this, m_closeBox, [this] { DialogHost::closeDialogOf(this); },
                     [this] { update(); });
    // Raised because it was created after the title and scroll area, which would otherwise share
    // its corner.
    m_closeBox->raise();
}

NewsWidgetViewWidget::~NewsWidgetViewWidget()
{
    m_model->maybeDispose();
}

bool NewsWidgetViewWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The text's height follows its width: ask the layout again once it is known.
    if (watched == m_body && event->type() == QEvent::Resize)
        m_body->updateGeometry();
    return QWidget::eventFilter(watched, event);
}

void NewsWidgetViewWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(box, QuorvinTheme::of(this).eerieBlack);
    QPainterPath header;
    header.addRect(QRectF(0, 0, width(), kHeaderHeight));
    // The header rectangle is cut to the rounded box, so the top corners keep their 16-px
    // rounding.
    p.fillPath(box.intersected(header), QuorvinTheme::of(this).primaryBackground);
    // The 1-px divider at y = 56 fills the one pixel reserved by addSpacing(1 + 8) in the
    // constructor.
    p.fillRect(QRectF(0, kHeaderHeight, width(), 1), QuorvinTheme::of(this).alternate);
}

void NewsWidgetViewWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With a width of 1024, the 44-px box lands at x = 1024 − 4 − 44 = 976, y = 4.
    m_closeBox->move(width() - 4 - m_closeBox->width(), 4);
}

void showNewsWidgetView(QWidget *context, const NewsStruct &news, std::function<void()> done)
{
    DialogOptions options;
    options.size = QSize(1024, 860);
    options.closeOnOutsideTap = true;
    DialogHost *host = DialogHost::show(context, new NewsWidgetViewWidget(news), options, std::move(done));
    if (host)
        host->setObjectName(QStringLiteral("newsWidgetView"));
}
