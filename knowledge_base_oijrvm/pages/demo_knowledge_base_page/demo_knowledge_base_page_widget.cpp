#include "knowledge_base_oijrvm/pages/demo_knowledge_base_page/demo_knowledge_base_page_widget.h"

#include "qv_theme/quorvin_theme.h"

DemoKnowledgeBasePageWidget::DemoKnowledgeBasePageWidget(std::optional<qint64> id, std::optional<qint64> partnerID,
                                                         QWidget *parent)
    : QWidget(parent), m_id(id), m_partnerID(partnerID)
{
    setObjectName(QStringLiteral("DemoKnowledgeBasePage"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QuorvinTheme::of(this).primaryBackground);
    setPalette(palette);
}
