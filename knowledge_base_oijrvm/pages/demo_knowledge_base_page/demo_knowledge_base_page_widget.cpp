/*
 * Fills the window with the knowledge-base browser: it creates its model, embeds the browser with
 * params built from its id, partner, language and theme, and rebuilds it with fresh params
 * whenever the language changes or the browser's model asks.
 */
#include "knowledge_base_oijrvm/pages/demo_knowledge_base_page/demo_knowledge_base_page_widget.h"

#include "knowledge_base_oijrvm/pages/demo_knowledge_base_page/demo_knowledge_base_page_model.h"
#include "knowledge_base_oijrvm/pages/kb_page_widget/kb_page_widget_widget.h"
#include "knowledge_base_oijrvm/quorvin/library_localizations.h"
#include "qv_commons/focus_drop.h"
#include "qv_theme/quorvin_theme.h"

#include <QVBoxLayout>

using namespace knowledge_base_oijrvm;

DemoKnowledgeBasePageWidget::DemoKnowledgeBasePageWidget(std::optional<qint64> id, std::optional<qint64> partnerID,
                                                         QWidget *parent)
    : QWidget(parent), m_id(id), m_partnerID(partnerID)
{
    setObjectName(QStringLiteral("DemoKnowledgeBasePage"));
    // Autofill with the theme's primaryBackground paints behind the browser's transparent areas.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QuorvinTheme::of(this).primaryBackground);
    setPalette(palette);

    m_model = createModel<DemoKnowledgeBasePageModel>(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // embed writes the browser into m_browser; refresh returns early while that is still null.
    layout->addWidget(KBPageWidgetWidget::embed(m_model->kBPageWidgetModel, browserParams(), this,
                                                [this] { refresh(); }, this, &m_browser));
    dropFocusOnFreeTap(this);
    QVLibraryLanguage::follow(this, [this] { refresh(); });
}

DemoKnowledgeBasePageWidget::~DemoKnowledgeBasePageWidget()
{
    // This page creates the model, so it disposes it here; the model's dispose passes on to the
    // browser model.
    m_model->dispose();
}

KBPageParams DemoKnowledgeBasePageWidget::browserParams() const
{
    KBPageParams params;
    params.pageId = m_id;
    params.partnerId = m_partnerID.value_or(232);
    params.languageCode = QVLocalizations::of(this).languageCode();
    params.accentColor = QuorvinTheme::of(this).accent1;
    params.errorColor = QuorvinTheme::of(this).primary;
    // The page is dark (primaryBackground): the light content's black text would not read on it.
    params.isLightTheme = false;
    params.tags = {};
    params.showShare = true;
    return params;
}

void DemoKnowledgeBasePageWidget::refresh()
{
    if (!m_browser)
        return;
    // Params are recomputed at each refresh, so a new language code and new theme colours reach
    // the browser before it rebuilds.
    m_browser->setParams(browserParams());
    m_browser->refresh();
}
