/*
 * Sets the route name and path of the demo knowledge-base page that the host's router reads.
 */
#include "knowledge_base_oijrvm/pages/library_routes.h"

#include "knowledge_base_oijrvm/pages/demo_knowledge_base_page/demo_knowledge_base_page_widget.h"

void initializeRoutes()
{
    DemoKnowledgeBasePageWidget::routeName = QStringLiteral("knowledge_base_oijrvm.demoKnowledgeBasePage");
    DemoKnowledgeBasePageWidget::routePath = QStringLiteral("/kb");
}
