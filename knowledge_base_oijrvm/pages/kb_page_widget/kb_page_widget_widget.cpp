/*
 * The knowledge-base browser: a header with home link, back button and breadcrumb, a tree panel of
 * top-level cells, and a content column that shows either the top item's page in a web view or a
 * searchable card grid. Its state lives in KBPageWidgetModel; each change goes through
 * updateModel, which runs the change and then build(), and build() reads model and params to show
 * or hide parts and asks two KnowledgeListPanels, tree and grid, for their lists. Panel answers
 * come back as changed signals that redraw the tree or grid in timed passes, and as failed signals
 * that open a single error dialog. Navigation (home, back, tree item, sub-item, card, links)
 * pushes or pops the trail and drops the grid key so the grid fetches anew.
 */
#include "knowledge_base_oijrvm/pages/kb_page_widget/kb_page_widget_widget.h"

#include "knowledge_base_oijrvm/backend/api_requests/service_api_group.h"
#include "knowledge_base_oijrvm/custom_code/knowledge_list_panel.h"
#include "knowledge_base_oijrvm/custom_code/library_functions.h"
#include "knowledge_base_oijrvm/pages/kb_page_widget/kb_page_widget_model.h"
#include "knowledge_base_oijrvm/quorvin/elided_text.h"
#include "knowledge_base_oijrvm/quorvin/library_app_state.h"
#include "knowledge_base_oijrvm/quorvin/library_dialogs.h"
#include "knowledge_base_oijrvm/quorvin/library_localizations.h"
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "knowledge_base_oijrvm/quorvin/qv_button_widget.h"
#include "knowledge_base_oijrvm/quorvin/web_content.h"
#include "knowledge_base_oijrvm/widgets/kb_cell_widget/kb_cell_widget_widget.h"
#include "knowledge_base_oijrvm/widgets/kb_error_dialog/kb_error_dialog_widget.h"
#include "knowledge_base_oijrvm/widgets/kb_no_found_widget/kb_no_found_widget_widget.h"
#include "knowledge_base_oijrvm/widgets/knowledge_card/knowledge_card_grid.h"
#include "knowledge_base_oijrvm/widgets/knowledge_card/knowledge_card_widget.h"
#include "qv_commons/keyed_debouncer.h"
#include "qv_commons/loading_indicator.h"
#include "qv_commons/quorvin_util.h"
#include "qv_commons/timed_passes.h"
#include "qv_theme/quorvin_theme.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace knowledge_base_oijrvm {

namespace {

constexpr char32_t kMenuBook = 0xea19;
constexpr char32_t kChevronLeft = 0xe5cb;
constexpr char32_t kOpenInFull = 0xf1ce;
constexpr char32_t kCloseFullscreen = 0xf1cf;
constexpr char32_t kShare = 0xe80d;
constexpr char32_t kSearch = 0xe8b6;
constexpr char32_t kClear = 0xe14c;
// Computed once during static initialization from QuorvinTheme::of() with no widget, and never
// re-read by this file.
const QColor kPrimary = QuorvinTheme::of().primary;
const QColor kSecondaryText = QuorvinTheme::of().secondaryText;
const QColor kAccent1 = QuorvinTheme::of().accent1;

// What an alert shows of a failed answer: its "error", else the word null.
QString errorOf(const ApiCallResponse &response)
{
    // Reads "$.error" from the JSON body: a string as it is, any other value through QVariant, so
    // a number 404 becomes "404"; no body, no field, null or undefined all give the word null.
    if (response.jsonBody) {
        const JsonFieldResult field = getJsonField(*response.jsonBody, QStringLiteral("$.error"));
        if (field.value && !field.value->isNull() && !field.value->isUndefined())
            return field.value->isString() ? field.value->toString() : field.value->toVariant().toString();
    }
    return QStringLiteral("null");
}

// Runs `tap` on a left click of `widget`.
class ClickFilter : public QObject
{
public:
    ClickFilter(QWidget *widget, std::function<void()> tap) : QObject(widget), m_tap(std::move(tap))
    {
        widget->installEventFilter(this);
        widget->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // Queued so the tap runs after this event is delivered: taps rebuild or replace
            // widgets, which could otherwise destroy this filter mid-delivery; a tap queued on a
            // widget destroyed meanwhile is dropped. Returning true keeps the release from the
            // widget.
            QMetaObject::invokeMethod(parent(), m_tap, Qt::QueuedConnection);
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_tap;
};

// A frameless, see-through area that scrolls up and down only.
QScrollArea *verticalScrollArea(QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content through the viewport only: a rule that reached the scroll
    // bar would replace the app style's themed thumb.
    area->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
    return area;
}

QWidget *clearLayout(QVBoxLayout *layout)
{
    // Empties the layout from the front; widgets go through deleteLater, so one whose own callback
    // led to this redraw is not destroyed while its code still runs, and spacers and stretches are
    // deleted with their items.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    return nullptr;
}

} // namespace

KBPageWidgetWidget::KBPageWidgetWidget(const KBPageParams &params, QWidget *parent)
    : QWidget(parent), m_params(params), m_debouncer(new KeyedDebouncer(this)), m_treePasses(new TimedPasses(this)),
      m_gridPasses(new TimedPasses(this))
{
    setObjectName(QStringLiteral("KBPageWidget"));
    m_model = createModel<KBPageWidgetModel>(this);
    const LightModeTheme theme = QuorvinTheme::of(this);
    const QVLocalizations texts = QVLocalizations::of(this);

    // Never seen: a warm web view past the bottom-right corner, so the first page view starts faster.
    if (KnowledgeWebFactory *web = webFactory()) {
        m_hiddenWebView = web->createFixedView(QStringLiteral("<html>/<html>"), 100, 100, this);
        // Opacity does not reach a web view's own surface: it lives outside the browser's area.
        m_hiddenWebView->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 20, 20, 20);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    auto *homeLink = new QWidget(this);
    homeLink->setObjectName(QStringLiteral("KBHomeLink"));
    auto *homeLayout = new QHBoxLayout(homeLink);
    homeLayout->setContentsMargins(0, 0, 0, 0);
    homeLayout->setSpacing(4);
    m_homeGlyph = makeGlyphLabel(QVGlyph::material(kMenuBook, 24), params.accentColor, homeLink);
    m_homeText = new QLabel(homeLink);
    m_homeText->setTextFormat(Qt::PlainText);
    // The click passes straight to homeLink, whose ClickFilter opens home.
    m_homeText->setAttribute(Qt::WA_TransparentForMouseEvents);
    QVTextStyle homeStyle = theme.bodyMedium();
    homeStyle.fontSize = 18;
    homeStyle.fontWeight = 500;
    m_homeText->setFont(homeStyle.font());
    homeLayout->addWidget(m_homeGlyph);
    homeLayout->addWidget(m_homeText);
    new ClickFilter(homeLink, [this] { home(); });
    header->addWidget(homeLink, 0, Qt::AlignTop);

    QVButtonOptions backOptions;
    backOptions.textStyle = theme.titleMedium();
    backOptions.textStyle.color = kPrimary;
    backOptions.height = 28;
    backOptions.padding = QMarginsF(0, 0, 8, 0);
    backOptions.color = Qt::transparent;
    backOptions.disabledTextColor = kSecondaryText;
    backOptions.iconColor = kPrimary;
    backOptions.borderRadius = QVCorners::all(8);
    // Created without a press handler; build gives it one once the trail holds an item.
    m_back = new QVButtonWidget(texts.getText(QStringLiteral("k4a7pes2")), backOptions, nullptr,
                                QVGlyph::material(kChevronLeft, 28), /*showLoadingIndicator=*/false, this);
    m_back->setObjectName(QStringLiteral("KBBackButton"));
    header->addWidget(m_back, 0, Qt::AlignTop);

    m_breadcrumb = new ElidedText(2, this);
    m_breadcrumb->setObjectName(QStringLiteral("KBBreadcrumb"));
    QVTextStyle crumbStyle = theme.bodyMedium();
    crumbStyle.fontSize = 18;
    m_breadcrumb->setFont(crumbStyle.font());
    m_breadcrumb->setColor(kAccent1);
    m_breadcrumb->setAlignment(Qt::AlignRight);
    header->addWidget(m_breadcrumb, 1);
    column->addLayout(header);

    m_bodyLayout = new QHBoxLayout;
    m_bodyLayout->setSpacing(16);
    m_treePanel = new QWidget(this);
    m_treePanel->setObjectName(QStringLiteral("KBTreePanel"));
    m_treePanel->setFixedWidth(270);
    m_treePanel->setAttribute(Qt::WA_StyledBackground);
    m_treePanel->setStyleSheet(QStringLiteral("#KBTreePanel { border-right: 1px solid %1; }")
                                   .arg(QuorvinTheme::css(QuorvinTheme::of().alternate)));
    auto *treeOuter = new QVBoxLayout(m_treePanel);
    // The 1 px right margin keeps the scroll area from covering the panel's 1 px right border.
    treeOuter->setContentsMargins(0, 0, 1, 0);
    QScrollArea *treeScroll = verticalScrollArea(m_treePanel);
    auto *treeHost = new QWidget;
    m_treeLayout = new QVBoxLayout(treeHost);
    m_treeLayout->setContentsMargins(0, 0, 0, 8);
    m_treeLayout->setSpacing(16);
    treeScroll->setWidget(treeHost);
    treeOuter->addWidget(treeScroll);
    m_bodyLayout->addWidget(m_treePanel);

    m_contentColumn = new QWidget(this);
    m_contentColumn->setObjectName(QStringLiteral("KBContentColumn"));
    auto *content = new QVBoxLayout(m_contentColumn);
    content->setContentsMargins(8, 0, 0, 0);
    content->setSpacing(16);

    // Top row, page form: change time, list toggle, share.
    m_pageRow = new QWidget(m_contentColumn);
    auto *pageRow = new QHBoxLayout(m_pageRow);
    pageRow->setContentsMargins(0, 0, 0, 0);
    pageRow->setSpacing(4);
    pageRow->addStretch(1);
    QVTextStyle smallStyle = theme.bodyMedium();
    smallStyle.fontSize = 12;
    smallStyle.color = kSecondaryText;
    m_lastChangesHeading = new QLabel(m_pageRow);
    m_lastChangesHeading->setTextFormat(Qt::PlainText);
    smallStyle.applyTo(m_lastChangesHeading);
    m_lastChangesTime = new QLabel(m_pageRow);
    m_lastChangesTime->setObjectName(QStringLiteral("KBLastChangesTime"));
    m_lastChangesTime->setTextFormat(Qt::PlainText);
    smallStyle.applyTo(m_lastChangesTime);
    pageRow->addWidget(m_lastChangesHeading);
    pageRow->addWidget(m_lastChangesTime);
    pageRow->addSpacing(4);
    m_toggle = new QWidget(m_pageRow);
    m_toggle->setObjectName(QStringLiteral("KBListToggle"));
    m_toggle->setFixedSize(32, 32);
    m_toggle->setAttribute(Qt::WA_StyledBackground);
    auto *toggleLayout = new QVBoxLayout(m_toggle);
    toggleLayout->setContentsMargins(0, 0, 0, 0);
    m_toggleGlyph = makeGlyphLabel(QVGlyph::material(kOpenInFull, 21), params.accentColor, m_toggle);
    toggleLayout->addWidget(m_toggleGlyph);
    new ClickFilter(m_toggle, [this] { toggleList(); });
    pageRow->addWidget(m_toggle);
    pageRow->addSpacing(4);
    m_share = new QuorvinIconButton({QVGlyph::material(kShare, 16), kAccent1, 4, 32, kAccent1, 1.0,
                                     [this](std::function<void()> done) {
                                         share();
                                         done();
                                     }},
                                    m_pageRow);
    m_share->setObjectName(QStringLiteral("KBShareButton"));
    pageRow->addWidget(m_share);
    content->addWidget(m_pageRow);

    // Top row, list form: the search field.
    m_searchBox = new QWidget(m_contentColumn);
    m_searchBox->setObjectName(QStringLiteral("KBSearchBox"));
    m_searchBox->setFixedWidth(300);
    m_searchBox->setAttribute(Qt::WA_StyledBackground);
    m_searchBox->setStyleSheet(QStringLiteral("#KBSearchBox { background: %1; border-radius: 6px; }")
                                   .arg(QuorvinTheme::css(QuorvinTheme::of().secondaryBackground)));
    auto *searchLayout = new QHBoxLayout(m_searchBox);
    searchLayout->setContentsMargins(8, 4, 8, 4);
    searchLayout->setSpacing(6);
    searchLayout->addWidget(makeGlyphLabel(QVGlyph::material(kSearch, 20), QuorvinTheme::of().info, m_searchBox));
    m_search = new QLineEdit(m_searchBox);
    m_search->setObjectName(QStringLiteral("KBSearchField"));
    m_search->setFrame(false);
    m_search->setFont(theme.bodyMedium().font());
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                                .arg(QuorvinTheme::css(QuorvinTheme::of().info)));
    QPalette searchPalette = m_search->palette();
    searchPalette.setColor(QPalette::PlaceholderText, kSecondaryText);
    m_search->setPalette(searchPalette);
    // The field starts from the model's text, so a rebuilt browser shows the search still in
    // force.
    m_search->setText(m_model->searchText);
    // textEdited fires only for typing, so the setText calls in build and setSearchText do not
    // start another debounced search.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { setSearchText(text); });
    searchLayout->addWidget(m_search, 1);
    m_clear = makeGlyphLabel(QVGlyph::material(kClear, 21), kPrimary, m_searchBox);
    // Set back to false so the glyph itself receives the release its ClickFilter waits for.
    m_clear->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    new ClickFilter(m_clear, [this] { clearSearch(); });
    searchLayout->addWidget(m_clear);
    content->addWidget(m_searchBox, 0, Qt::AlignLeft);

    m_contentArea = new QWidget(m_contentColumn);
    m_contentLayout = new QVBoxLayout(m_contentArea);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_gridScroll = verticalScrollArea(m_contentArea);
    m_gridScroll->setObjectName(QStringLiteral("KBGrid"));
    m_gridHost = new QWidget;
    m_gridLayout = new QVBoxLayout(m_gridHost);
    m_gridLayout->setContentsMargins(0, 0, 16, 0);
    m_gridScroll->setWidget(m_gridHost);
    m_contentLayout->addWidget(m_gridScroll);
    content->addWidget(m_contentArea, 1);
    m_bodyLayout->addWidget(m_contentColumn, 1);
    column->addLayout(m_bodyLayout, 1);

    // Not in a layout: placeSpinner centres it on the content column and build raises it above the
    // content.
    m_spinner = new LoadingIndicator(33, kPrimary, 4, m_contentColumn);
    m_spinner->setFixedSize(33, 33);
    m_spinner->hide();

    // Each list is asked again after a failure while its own panel shows.
    m_tree = new KnowledgeListPanel(QStringLiteral("Knowledge list"), m_treePanel);
    // Each panel's retry follows its own widget's visibility: while a page is shown the grid
    // scroll is hidden, so a failed grid waits until the list form returns and is then asked at
    // once.
    m_grid = new KnowledgeListPanel(QStringLiteral("Knowledge cards"), m_gridScroll);
    // The dialog check comes after the redraw, so a panel that just turned from Failed to a list
    // can close the open error dialog.
    connect(m_tree, &KnowledgeListPanel::changed, this, [this] {
        showTreeItems();
        closeListFailureIfMended();
    });
    connect(m_grid, &KnowledgeListPanel::changed, this, [this] {
        showGridItems();
        closeListFailureIfMended();
    });
    connect(m_tree, &KnowledgeListPanel::failed, this, &KBPageWidgetWidget::showListFailure);
    connect(m_grid, &KnowledgeListPanel::failed, this, &KBPageWidgetWidget::showListFailure);
    connect(m_grid, &KnowledgeListPanel::arrived, this, [this] {
        m_model->apiRequestCompleted = true;
        // arrived fires for stale keys too; the stored key is the current gridKey, the one
        // dropGridKey will later clear from the cache.
        m_model->lastRequestKey = gridKey();
        // Queued: a held answer arrives inside a build, and waiters rebuild.
        QMetaObject::invokeMethod(this, &KBPageWidgetWidget::gridAnswered, Qt::QueuedConnection);
    });
    // The tree panel starts in Waiting, so this puts its spinner in place before any list is
    // asked.
    showTreeItems();

    QVLibraryLanguage::follow(this, [this] { refresh(); });
    // This first build asks for the tree and, with no item open, the grid; firstFrame then opens
    // pageId once the event loop turns.
    build();
    // After the first frame the first item opens.
    QTimer::singleShot(0, this, [this] { firstFrame(); });
}

QWidget *KBPageWidgetWidget::embed(const std::shared_ptr<KBPageWidgetModel> &model, const KBPageParams &params,
                                   QWidget *hostPage, const std::function<void()> &hostRefresh, QWidget *parent,
                                   KBPageWidgetWidget **browser)
{
    // The host's refresh runs only while the host page still exists.
    QPointer<QWidget> guard(hostPage);
    return wrapWithModel<KBPageWidgetModel>(
        model,
        [&](QWidget *host) {
            *browser = new KBPageWidgetWidget(params, host);
            return *browser;
        },
        [guard, hostRefresh] {
            if (guard && hostRefresh)
                hostRefresh();
        },
        parent);
}

KBPageWidgetWidget::~KBPageWidgetWidget()
{
    m_model->maybeDispose();
}

void KBPageWidgetWidget::setParams(const KBPageParams &params)
{
    // Stores the params without rebuilding; callers follow with refresh, as the full-window page
    // does.
    m_params = params;
}

void KBPageWidgetWidget::refresh()
{
    build();
}

void KBPageWidgetWidget::updateModel(const std::function<void()> &fn)
{
    // The guarded rebuild: every caller is bound to this browser.
    if (fn)
        fn();
    // Every model change ends in a build, even with an empty fn, which makes updateModel the way
    // to redraw after a change.
    build();
}

QString KBPageWidgetWidget::treeKey() const
{
    // Only language and partner enter the tree key, so opening items or searching keeps the tree's
    // key and with it the tree's shown list.
    return knowledgeListKey({m_params.languageCode, QString::number(m_params.partnerId), QStringLiteral("tree")});
}

QString KBPageWidgetWidget::gridKey() const
{
    const QString language = m_params.languageCode, partner = QString::number(m_params.partnerId);
    // Search text wins over the trail: with "vpn" typed and item 7 on top the key is built from
    // language, partner, "search", "vpn"; cleared, from "folder", "7"; with an empty trail, from
    // "folder", "top".
    if (!m_model->searchText.isEmpty())
        return knowledgeListKey({language, partner, QStringLiteral("search"), m_model->searchText});
    const std::optional<KnowledgeItemStruct> top = m_model->topItem();
    return knowledgeListKey(
        {language, partner, QStringLiteral("folder"), top ? QString::number(top->id()) : QStringLiteral("top")});
}

bool KBPageWidgetWidget::isPageShown() const
{
    const std::optional<KnowledgeItemStruct> top = m_model->topItem();
    // A top item with a page link is shown as a page; one without stays in list form and its
    // children fill the grid.
    return top && !top->pageLink().isEmpty();
}

void KBPageWidgetWidget::build()
{
    const QVLocalizations texts = QVLocalizations::of(this);
    const KBPageWidgetModel &model = *m_model;

    // Texts and colours are set again at each build, so a language or params change shows without
    // recreating widgets.
    m_homeText->setText(texts.getText(QStringLiteral("0x8szlgl")));
    QPalette homePalette = m_homeText->palette();
    homePalette.setColor(QPalette::WindowText, m_params.accentColor);
    m_homeText->setPalette(homePalette);
    m_homeGlyph->setPalette(homePalette);

    m_back->setText(texts.getText(QStringLiteral("k4a7pes2")));
    // The handler is replaced only when the trail's emptiness disagrees with the button's enabled
    // state, so repeated builds leave an enabled button as it is; an empty trail gets an empty
    // handler.
    if (model.knowledgesStack.isEmpty() != !m_back->isButtonEnabled())
        m_back->setOnPressed(model.knowledgesStack.isEmpty() ? QVPressHandler()
                                                             : QVPressHandler([this](std::function<void()> done) {
                                                                   back();
                                                                   done();
                                                               }));
    m_breadcrumb->setText(breadcrumbText());

    m_treePanel->setVisible(model.showList);
    m_bodyLayout->setSpacing(model.showList ? 16 : 0);
    // The tree is asked only while it is shown; hidden, it keeps its last state.
    if (model.showList)
        buildTree();

    const bool page = isPageShown();
    m_pageRow->setVisible(page);
    m_searchBox->setVisible(!page);
    if (page) {
        const KnowledgeItemStruct top = *model.topItem();
        m_lastChangesHeading->setText(texts.getText(QStringLiteral("ocgywhoz")));
        m_lastChangesTime->setText(lastChangesText());
        const QColor toggleColor = model.showList ? m_params.accentColor : kPrimary;
        m_toggleGlyph->setText(QVGlyph::material(model.showList ? kOpenInFull : kCloseFullscreen, 21).text());
        // The glyph's colour goes in the frame's style sheet too: a sheet on the
        // frame overrides the palette of the label inside it.
        m_toggle->setStyleSheet(QStringLiteral("#KBListToggle { border: 1px solid %1; border-radius: 4px; }"
                                               "#KBListToggle > QLabel { color: %1; }")
                                    .arg(toggleColor.name()));
        // A share link needs the partner site's address; without one there is no Share.
        m_share->setVisible(m_params.showShare && !shareAddress().isEmpty());

        // The page view reads its HTML once: a new page needs a new view.
        const QString html = m_params.isLightTheme ? top.contentLight() : top.contentDark();
        // Both light and dark content must be present before any view is made, though only one of
        // them is shown.
        const bool showView = !model.isPageLoading && !top.contentLight().isEmpty() && !top.contentDark().isEmpty();
        // Deleting through the QPointer nulls m_pageView; a view survives a build only while its
        // HTML stays the same, so a theme switch or another page makes a new one.
        if (m_pageView && (!showView || m_pageViewHtml != html))
            delete m_pageView;
        // With no web factory no view is made and the area stays empty.
        KnowledgeWebFactory *web = showView && !m_pageView ? webFactory() : nullptr;
        if (web) {
            m_pageView = web->createContentView(html, [this](const QString &url) { linkClicked(url); }, m_contentArea);
            m_pageViewHtml = html;
            m_contentLayout->addWidget(m_pageView);
        }
        m_gridScroll->hide();
    } else {
        // In list form any page view goes; deleting a null pointer does nothing.
        delete m_pageView;
        m_search->setPlaceholderText(texts.getText(QStringLiteral("3gnelatw")));
        // Set only when different, so typing is not disturbed by the cursor jumping to the end.
        if (m_search->text() != model.searchText)
            m_search->setText(model.searchText);
        m_clear->setVisible(!model.searchText.isEmpty());
        // While a page loads the grid hides and the central spinner shows instead.
        m_gridScroll->setVisible(!model.isPageLoading);
        buildGrid();
    }
    m_spinner->setVisible(model.isLoading || model.isPageLoading);
    placeSpinner();
    m_spinner->raise();
}

void KBPageWidgetWidget::buildTree()
{
    const KBPageParams p = m_params;
    // The params are copied into the request, so a later setParams does not alter it; parent 0 and
    // an empty search are what buildGrid sends with an empty trail and no search.
    m_tree->ask(treeKey(), [p](QObject *context, ApiCallCallback done) {
        ServiceAPIGroup::getKnowledgesCall.call(p.languageCode, p.partnerId, p.tags, 0, QString(), context,
                                                std::move(done), /*parseJson=*/false);
    });
    // Cells already shown stay, with the browser's values of this build.
    for (int i = 0; i < m_cells.size(); ++i) {
        KBCellWidgetWidget *cell = m_cells.at(i);
        m_model->kBCellWidgetModels->getModel(QString::number(cell->item().id()), i);
        cell->setBrowserValues(m_params.partnerId, m_params.languageCode, m_params.accentColor, m_params.tags);
        cell->refresh();
    }
}

void KBPageWidgetWidget::showTreeItems()
{
    // Passes left from the previous list are stopped first: they index into m_tree->items(), which
    // now holds the new list.
    m_treePasses->stop();
    m_cells.clear();
    clearLayout(m_treeLayout);
    switch (m_tree->state()) {
    case KnowledgeListPanel::State::Waiting: {
        auto *spinner = new LoadingIndicator(33, kPrimary, 4);
        spinner->setFixedSize(33, 33);
        m_treeLayout->addWidget(spinner, 0, Qt::AlignCenter);
        return;
    }
    case KnowledgeListPanel::State::Failed:
        // Told by the error dialog; "No data found" is for a list that came empty.
        return;
    case KnowledgeListPanel::State::Empty:
        m_treeLayout->addWidget(new KBNoFoundWidgetWidget, 1);
        return;
    case KnowledgeListPanel::State::Items:
        break;
    }
    // The stretch stays last: inserting at count() - 1 keeps each cell above it; with three cells
    // and the stretch, count() is 4, so the fourth cell goes in at 3.
    m_treeLayout->addStretch(1);
    // Cells come in timed passes, each placed above the closing stretch.
    m_treePasses->start(m_tree->items().size(), [this](qsizetype i) {
        const KnowledgeItemStruct item = m_tree->items().at(i);
        auto cellModel = m_model->kBCellWidgetModels->getModel(QString::number(item.id()), int(i));
        KBCellWidgetWidget *cell = nullptr;
        QWidget *host = wrapWithModel<KBCellWidgetModel>(
            cellModel,
            [&](QWidget *parent) {
                cell = new KBCellWidgetWidget(
                    item,
                    [this, item](const KnowledgeItemStruct &child, std::function<void()> done) {
                        openSubItem(item, child, std::move(done));
                    },
                    [this](const KnowledgeItemStruct &tapped, std::function<void()> done) {
                        openTreeItem(tapped, std::move(done));
                    },
                    m_params.partnerId, m_params.languageCode, m_params.accentColor, m_params.tags, parent);
                return cell;
            },
            [guard = QPointer<KBPageWidgetWidget>(this)] {
                if (guard)
                    guard->refresh();
            });
        m_cells.append(cell);
        m_treeLayout->insertWidget(m_treeLayout->count() - 1, host);
        host->show();
    });
}

void KBPageWidgetWidget::buildGrid()
{
    const KBPageParams p = m_params;
    const QString search = m_model->searchText;
    const std::optional<KnowledgeItemStruct> top = m_model->topItem();
    // An empty trail asks the grid for parent 0.
    const qint64 parent = top ? top->id() : 0;
    m_grid->ask(gridKey(), [p, search, parent](QObject *context, ApiCallCallback done) {
        ServiceAPIGroup::getKnowledgesCall.call(p.languageCode, p.partnerId, p.tags, parent, search, context,
                                                std::move(done), /*parseJson=*/false);
    });
}

void KBPageWidgetWidget::showGridItems()
{
    // As in the tree, stale passes stop before the layout is cleared.
    m_gridPasses->stop();
    clearLayout(m_gridLayout);
    switch (m_grid->state()) {
    case KnowledgeListPanel::State::Waiting: // nothing visible while the list is asked for
    case KnowledgeListPanel::State::Failed:
        return;
    case KnowledgeListPanel::State::Empty: {
        auto *notFound = new KBNoFoundWidgetWidget;
        notFound->setFixedHeight(800);
        m_gridLayout->addWidget(notFound);
        return;
    }
    case KnowledgeListPanel::State::Items:
        break;
    }
    // All cards go into one KnowledgeCardGrid through a FlowLayout spaced 16, filled over timed
    // passes, with a stretch below it.
    auto *cards = new KnowledgeCardGrid;
    auto *flow = new FlowLayout(cards, 16);
    m_gridLayout->addWidget(cards);
    m_gridLayout->addStretch(1);
    m_gridPasses->start(m_grid->items().size(), [this, cards, flow](qsizetype i) {
        const KnowledgeItemStruct item = m_grid->items().at(i);
        auto *card = new KnowledgeCardWidget(item, [this, item] { openCard(item); }, cards);
        flow->addWidget(card);
        card->show();
    });
}

void KBPageWidgetWidget::showListFailure(const QString &reason)
{
    // The tree and the grid often fail together: one dialog at a time says so.
    if (m_listFailureOpen)
        return;
    m_listFailureOpen = true;
    m_listFailureDialog = showKBErrorDialog(this, reason, [this] { listFailureClosed(); });
    // m_listFailureShown tells whether a real dialog came back; listFailureClosed retries only
    // then.
    m_listFailureShown = m_listFailureDialog != nullptr;
}

void KBPageWidgetWidget::listFailureClosed()
{
    m_listFailureOpen = false;
    // A dialog a test took closes at once, one closed for mended lists asks
    // nothing; the dialog itself is gone already when the operator closed it.
    if (!std::exchange(m_listFailureShown, false))
        return;
    // Reached only after the operator closed a real dialog; the exchange above already cleared the
    // flag, so one close leads to one retry.
    m_listFailureDialog = nullptr;
    m_tree->retryNow();
    // retryNow does nothing for a panel not in Failed, so a list that came back meanwhile is not
    // asked again.
    m_grid->retryNow();
}

void KBPageWidgetWidget::closeListFailureIfMended()
{
    // The dialog closes only once neither panel is Failed.
    if (!m_listFailureDialog || m_tree->isFailed() || m_grid->isFailed())
        return;
    m_listFailureShown = false;
    // Both the shown flag and the pointer are cleared before closing, so the close callback asks
    // nothing again.
    QPointer<QWidget> dialog = std::exchange(m_listFailureDialog, nullptr);
    closeLibraryDialogOf(dialog);
}

void KBPageWidgetWidget::dropGridKey()
{
    // Clears the cache entry of the last answered grid key, so the next ask fetches again instead
    // of receiving the held list.
    if (m_model->lastRequestKey)
        QVAppState::instance().clearKnowledgesCacheKey(*m_model->lastRequestKey);
    m_model->apiRequestCompleted = false;
    // The grid shows its new answer, not the one it still holds for the key.
    m_grid->forgetShown();
    // This build asks the grid with the current key, which after a search or trail change differs
    // from the cleared one.
    build();
}

void KBPageWidgetWidget::waitForApiRequestCompleted(std::function<void()> done)
{
    // With an answer already in, or a page shown (build does not ask the grid then), no answer
    // will come, so done runs on the next loop turn.
    if (m_model->apiRequestCompleted || isPageShown()) {
        QTimer::singleShot(0, this, std::move(done));
        return;
    }
    // Whichever comes first, the grid's answer or the timeout, runs done; the shared flag makes
    // the other a no-op.
    auto finished = std::make_shared<bool>(false);
    auto finish = [finished, done] {
        if (*finished)
            return;
        *finished = true;
        done();
    };
    connect(this, &KBPageWidgetWidget::gridAnswered, this, finish, Qt::SingleShotConnection);
    QTimer::singleShot(m_waitTimeoutMs, this, finish);
}

void KBPageWidgetWidget::firstFrame()
{
    // A list held or on its way is not asked again: only what is neither.
    build();
    // Without pageId the browser stays in list form.
    if (!m_params.pageId)
        return;
    updateModel([this] {
        m_model->isPageLoading = true;
        m_model->showList = false;
    });
    const QString id = QString::number(*m_params.pageId);
    const QString partner = QString::number(m_params.partnerId);
    logMessage(QStringLiteral("get knowledge page ") + id + QStringLiteral(", partnerI_id ") + partner);
    ServiceAPIGroup::getKnowledgePageCall.call(id, partner, this, [this](const ApiCallResponse &response) {
        m_model->pageResponse = response;
        const auto finish = [this] { updateModel([this] { m_model->isPageLoading = false; }); };
        std::optional<KnowledgeItemStruct> item;
        // Only a 200 answer is parsed; a body that yields no item goes the error way as well.
        if (response.statusCode == 200)
            item = KnowledgeItemStruct::maybeFromMap(response.body());
        if (item) {
            updateModel([this, &item] { m_model->addToKnowledgesStack(*item); });
            finish();
            return;
        }
        // Error text: the body text, replaced by a non-null "$.error" from the JSON body, and
        // "null" when there was no response at all.
        QString errorText = response.bodyText();
        if (response.jsonBody) {
            const JsonFieldResult field = getJsonField(*response.jsonBody, QStringLiteral("$.error"));
            if (field.value && !field.value->isNull())
                errorText = field.value->isString() ? field.value->toString() : field.value->toVariant().toString();
        }
        if (!response.response)
            errorText = QStringLiteral("null");
        // Closing the dialog ends the loading state; the trail stays as it was.
        showKBErrorDialog(this, errorText, finish);
    });
}

void KBPageWidgetWidget::reloadItem(const KnowledgeItemStruct &item, std::function<void()> done)
{
    // An item without a page link is pushed as it is, with no request, and done runs at once.
    if (item.pageLink().isEmpty()) {
        m_model->addToKnowledgesStack(item);
        done();
        return;
    }
    ServiceAPIGroup::getNotionContentCall.call(
        item.pageId(), item.pageLink(), item.parentId(), std::nullopt, this,
        [this, done](const ApiCallResponse &response) {
            m_model->notionResponse = response;
            std::optional<KnowledgeItemStruct> page;
            if (response.succeeded())
                page = KnowledgeItemStruct::maybeFromMap(response.body());
            if (!page) {
                // On failure done is handed to the alert, so the caller's follow-up runs after it
                // closes and the trail is unchanged.
                showKBErrorAlert(this, errorOf(response), done);
                return;
            }
            m_model->addToKnowledgesStack(*page);
            done();
        });
}

void KBPageWidgetWidget::home()
{
    // Home empties the trail and shows the list, loading until the grid answers or the wait times
    // out.
    updateModel([this] {
        m_model->knowledgesStack.clear();
        m_model->isPageLoading = true;
        m_model->showList = true;
    });
    dropGridKey();
    waitForApiRequestCompleted([this] { updateModel([this] { m_model->isPageLoading = false; }); });
}

void KBPageWidgetWidget::back()
{
    if (m_model->knowledgesStack.isEmpty())
        return;
    // The top item, even when an equal one stands earlier in the trail.
    m_model->knowledgesStack.removeLast();
    updateModel([this] {
        m_model->showList = true;
        m_model->isPageLoading = true;
    });
    // The loading state is cleared after 50 ms, set directly on the model since build follows.
    QTimer::singleShot(50, this, [this] {
        m_model->isPageLoading = false;
        m_model->updatePage();
        build();
    });
}

void KBPageWidgetWidget::openTreeItem(const KnowledgeItemStruct &item, std::function<void()> done)
{
    updateModel([this] {
        // A tree item starts a fresh trail holding just that item.
        m_model->knowledgesStack.clear();
        m_model->isLoading = true;
    });
    reloadItem(item, [this, done] {
        // Built with the new trail, then the grid is fetched anew and awaited before loading ends
        // and done runs.
        build();
        dropGridKey();
        waitForApiRequestCompleted([this, done] {
            updateModel([this] { m_model->isLoading = false; });
            if (done)
                done();
        });
    });
}

void KBPageWidgetWidget::openSubItem(const KnowledgeItemStruct &parent, const KnowledgeItemStruct &child,
                                     std::function<void()> done)
{
    // A sub-item's trail is [parent, child]: folder A then page B gives the breadcrumb "A / B".
    updateModel([this] { m_model->knowledgesStack.clear(); });
    m_model->addToKnowledgesStack(parent);
    updateModel([this] { m_model->isPageLoading = true; });
    reloadItem(child, [this, done] {
        // Set without a build: dropGridKey builds right after.
        m_model->isPageLoading = false;
        dropGridKey();
        if (done)
            done();
    });
}

void KBPageWidgetWidget::openCard(const KnowledgeItemStruct &item, std::function<void()> done)
{
    // A card is pushed on top of the current trail, one level deeper.
    updateModel([this] { m_model->isPageLoading = true; });
    reloadItem(item, [this, done] {
        build();
        updateModel([this] { m_model->isPageLoading = false; });
        dropGridKey();
        if (done)
            done();
    });
}

void KBPageWidgetWidget::setSearchText(const QString &text)
{
    m_model->searchText = text;
    if (m_search->text() != text)
        m_search->setText(text);
    m_clear->setVisible(!text.isEmpty());
    // Each edit restarts the "search" timer of kSearchDebounceMs; only the last edit of a burst
    // drops the grid key and asks again.
    m_debouncer->run(QStringLiteral("search"), kSearchDebounceMs, [this] { dropGridKey(); });
}

void KBPageWidgetWidget::clearSearch()
{
    // The pending debounced drop is cancelled, since clearing drops the key at once.
    m_debouncer->cancel(QStringLiteral("search"));
    m_model->searchText.clear();
    m_search->clear();
    dropGridKey();
}

void KBPageWidgetWidget::toggleList()
{
    updateModel([this] { m_model->showList = !m_model->showList; });
}

QString KBPageWidgetWidget::shareAddress()
{
    return QVLibraryValues::instance().partnerWebAddress.trimmed();
}

void KBPageWidgetWidget::share()
{
    const QString address = shareAddress();
    // No address, no link: share does nothing.
    if (address.isEmpty())
        return;
    const std::optional<KnowledgeItemStruct> top = m_model->topItem();
    // With address A and item 42 on top the clipboard gets A/knowledge_base?id=42; an empty trail
    // gives id=0.
    const QString link = address + QStringLiteral("/knowledge_base?id=") + QString::number(top ? top->id() : 0);
    QApplication::clipboard()->setText(link);
    const QString message = QVLocalizations::of(this).getVariableText({
        {"en", QStringLiteral("The link has been copied to clipboard!")},
        {"ru", QStringLiteral("Ссылка была скопирована в буфер обмена!")},
        {"de", QStringLiteral("Der Link wurde in die Zwischenablage kopiert!")},
        {"es", QStringLiteral("¡El enlace se ha copiado al portapapeles!")},
        {"zh_Hans", QStringLiteral("链接已复制到剪贴板！")},
        {"pt", QStringLiteral("O link foi copiado para a área de transferência!")},
    });
    showLibrarySnackBar(this, message, 4000, QuorvinTheme::of().secondary, QuorvinTheme::of().info);
}

void KBPageWidgetWidget::linkClicked(const QString &url, std::function<void()> done)
{
    // Every path ends in finish, which builds and then runs done.
    const auto finish = [this, done] {
        build();
        if (done)
            done();
    };
    const QString prefix = QVLibraryValues::instance().documentServicePrefix;
    // Links under the document-service prefix open inside the browser as new trail items; an empty
    // prefix turns this branch off.
    if (!prefix.isEmpty() && url.startsWith(prefix)) {
        updateModel([this] { m_model->isPageLoading = true; });
        const std::optional<KnowledgeItemStruct> top = m_model->topItem();
        // The parent is the top item's id, 0 with an empty trail; unlike reloadItem, the partner
        // is sent.
        ServiceAPIGroup::getNotionContentCall.call(
            getNotionPageID(url), url, top ? top->id() : 0, m_params.partnerId, this,
            [this, finish](const ApiCallResponse &response) {
                m_model->notionResponse = response;
                std::optional<KnowledgeItemStruct> page;
                if (response.statusCode == 200)
                    page = KnowledgeItemStruct::maybeFromMap(response.body());
                const auto loaded = [this, finish] {
                    updateModel([this] { m_model->isPageLoading = false; });
                    finish();
                };
                if (page) {
                    m_model->addToKnowledgesStack(*page);
                    loaded();
                } else {
                    showKBErrorAlert(this, errorOf(response), loaded);
                }
            });
        return;
    }
    // File links are exchanged for a private link, which opens outside the browser.
    if (url.startsWith(QLatin1String("internal://notion-file/"))) {
        updateModel([this] { m_model->isLoading = true; });
        ServiceAPIGroup::generatePrivatelLinkCall.call(url, this, [this, finish](const ApiCallResponse &response) {
            m_model->privateLinkResponse = response;
            updateModel([this] { m_model->isLoading = false; });
            const std::optional<QString> link =
                response.succeeded() ? GeneratePrivatelLinkCall::link(response.jsonBody) : std::nullopt;
            if (link) {
                launchURL(*link);
                finish();
            } else {
                showKBErrorAlert(this, errorOf(response), finish);
            }
        });
        return;
    }
    // Outside addresses open in the browser; launchURL refuses what is no web or messenger link.
    launchURL(url);
    finish();
}

QString KBPageWidgetWidget::lastChangesText() const
{
    const std::optional<KnowledgeItemStruct> top = m_model->topItem();
    if (!top)
        return {};
    // An unparsable change time reaches dateTimeFormat as nullopt.
    return dateTimeFormat(QStringLiteral("relative"), getDateTime(top->contentChangedAt()),
                          QVLocalizations::of(this).languageCode());
}

QString KBPageWidgetWidget::breadcrumbText() const
{
    QStringList titles;
    for (const KnowledgeItemStruct &item : m_model->knowledgesStack)
        titles.append(item.title());
    // A trail A, B, C reads "A / B / C".
    return titles.join(QStringLiteral(" / "));
}

bool KBPageWidgetWidget::isBackEnabled() const
{
    return m_back->isButtonEnabled();
}

bool KBPageWidgetWidget::isTreeShown() const
{
    return !m_treePanel->isHidden();
}

bool KBPageWidgetWidget::isSpinnerShown() const
{
    return !m_spinner->isHidden();
}

bool KBPageWidgetWidget::isSearchShown() const
{
    return !m_searchBox->isHidden();
}

bool KBPageWidgetWidget::isShareShown() const
{
    // Share counts as shown only while the page row itself is visible.
    return !m_pageRow->isHidden() && !m_share->isHidden();
}

bool KBPageWidgetWidget::isNotFoundShown() const
{
    // Not-found counts only when the grid is in view, which it never is in page form.
    return m_grid->state() == KnowledgeListPanel::State::Empty && !m_gridScroll->isHidden();
}

QList<KnowledgeItemStruct> KBPageWidgetWidget::shownCards() const
{
    if (m_gridScroll->isHidden())
        return {};
    return m_grid->items();
}

QList<KBCellWidgetWidget *> KBPageWidgetWidget::treeCells() const
{
    return m_cells;
}

void KBPageWidgetWidget::placeSpinner()
{
    const QRect area = m_contentColumn->rect();
    // Centres the 33 px spinner: 16 is half its side, rounded down.
    m_spinner->move(area.center() - QPoint(16, 16));
}

void KBPageWidgetWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_hiddenWebView)
        m_hiddenWebView->move(width(), height());
    placeSpinner();
}

} // namespace knowledge_base_oijrvm
