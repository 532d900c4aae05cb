/*
 * Builds the wiki page inside the rail frame: a heading, a one-pixel rule, then the embedded
 * knowledge-base browser taking the height left. Each refresh resets the heading text and gives
 * the browser new parameters from the device's partner, the current language and the theme.
 * Refresh runs on app-state changes, language changes, and from the frame's and the browser's
 * callbacks. The first show also makes a web view placed just outside the content's bottom-right
 * corner.
 */
#include "launcher/pages/wiki_page/wiki_page_widget.h"

#include "knowledge_base_oijrvm/pages/kb_page_widget/kb_page_widget_model.h"
#include "knowledge_base_oijrvm/pages/kb_page_widget/kb_page_widget_widget.h"
#include "launcher/app_state.h"
#include "launcher/pages/wiki_page/wiki_page_model.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/web_content.h"
#include "launcher/widgets/page_frame/page_frame.h"
#include "qv_theme/quorvin_theme.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using knowledge_base_oijrvm::KBPageParams;
using knowledge_base_oijrvm::KBPageWidgetWidget;

WikiPageWidget::WikiPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WikiPage"));
    m_model = createModel<WikiPageModel>(this);
    const LightModeTheme theme = QuorvinTheme::of(this);
    // The frame calls refresh through this callback, and its layout takes the widgets below in
    // order.
    PageFrameWithRail frame = setUpPageFrame(this, m_model->sideNavModel, 4, [this] { refresh(); });
    m_content = frame.content;

    frame.layout->addSpacing(32);
    m_heading = new QLabel(frame.content);
    m_heading->setObjectName(QStringLiteral("wikiHeading"));
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setContentsMargins(24, 0, 24, 12);
    QVTextStyle headingStyle = theme.headlineSmall();
    headingStyle.applyTo(m_heading);
    frame.layout->addWidget(m_heading);
    auto *line = new QWidget(frame.content);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, theme.simon2);
    line->setPalette(linePalette);
    auto *lineRow = new QHBoxLayout;
    lineRow->setContentsMargins(24, 0, 24, 0);
    lineRow->addWidget(line);
    frame.layout->addLayout(lineRow);

    // embed writes the browser it creates into m_browser, which refresh reads; the stretch of 1
    // gives the browser all the height under the heading and the rule.
    frame.layout->addWidget(KBPageWidgetWidget::embed(m_model->kBPageWidgetModel, browserParams(), this,
                                                      [this] { refresh(); }, frame.content, &m_browser),
                            1);

    connect(QVAppState::instance(), &QVAppState::changed, this, [this] { refresh(); });
    QVLanguageController::follow(this, [this] { refresh(); });
    refresh();
}

WikiPageWidget::~WikiPageWidget()
{
    m_model->dispose();
}

qint64 WikiPageWidget::partnerId()
{
    const qint64 partner = QVAppState::instance()->device().partnerId();
    // Ids below 1 count as no partner and fall back to the fixed id.
    return partner >= 1 ? partner : 232;
}

KBPageParams WikiPageWidget::browserParams() const
{
    KBPageParams params;
    params.pageId = std::nullopt;
    params.partnerId = partnerId();
    params.languageCode = QVLocalizations::of(this).languageCode();
    params.accentColor = QuorvinTheme::of().wikiAccent;
    params.errorColor = QuorvinTheme::of().primary;
    params.isLightTheme = false;
    params.tags = {QStringLiteral("tech_support")};
    params.showShare = false;
    return params;
}

void WikiPageWidget::refresh()
{
    m_heading->setText(QVLocalizations::of(this).getText(QStringLiteral("vor6knhl")));
    // The heading is set even when no browser was embedded; only the browser step is skipped.
    if (!m_browser)
        return;
    m_browser->setParams(browserParams());
    m_browser->refresh();
}

void WikiPageWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Made once: the guarded pointer stays set after the first show, and clears if the view is
    // destroyed, so a later show makes it again.
    if (m_hiddenView)
        return;
    // Never seen: a blank 80 x 80 view past the bottom-right corner;
    // made when the page first shows, as a web engine starts only then.
    QVWebContentFactory *web = web_content::factory();
    // Without a factory nothing is made, and the next show tries again.
    if (!web)
        return;
    m_hiddenView = web->createWebView({QString(), 80, 80, /*html=*/true}, m_content);
    // Opacity does not reach a web view's own surface: it lives just outside the content area.
    m_hiddenView->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeHiddenView();
    m_hiddenView->show();
}

void WikiPageWidget::placeHiddenView()
{
    if (!m_hiddenView)
        return;
    // The top-left goes to the content's bottom-right corner, so the whole 80 x 80 view lies
    // outside the content; resizeEvent calls this again to keep it there.
    m_hiddenView->move(m_content->width(), m_content->height());
}

void WikiPageWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeHiddenView();
}
