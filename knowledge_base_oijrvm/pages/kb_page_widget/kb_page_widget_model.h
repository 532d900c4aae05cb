#pragma once
// The knowledge-base browser's state: the trail of opened items (its last
// item is shown), the loading flags, the search text and one model per tree
// cell. Kept by the host page, so it outlives every rebuild of the browser.
#include "knowledge_base_oijrvm/backend/schema/knowledge_item_struct.h"
#include "knowledge_base_oijrvm/quorvin/quorvin_dynamic_models.h"
#include "knowledge_base_oijrvm/widgets/kb_cell_widget/kb_cell_widget_model.h"
#include "qv_commons/api_manager.h"

#include <QList>
#include <memory>
#include <optional>

namespace knowledge_base_oijrvm {

class KBPageWidgetModel : public QuorvinModel
{
public:
    bool isPageLoading = false;
    QList<KnowledgeItemStruct> knowledgesStack;
    bool isLoading = false;
    bool showList = true;
    std::optional<ApiCallResponse> pageResponse;
    bool apiRequestCompleted = false;
    std::optional<QString> lastRequestKey;
    std::unique_ptr<QuorvinDynamicModels<KBCellWidgetModel>> kBCellWidgetModels;
    QString searchText;
    std::optional<ApiCallResponse> notionResponse;
    std::optional<ApiCallResponse> privateLinkResponse;

    void initState(QWidget *) override
    {
        kBCellWidgetModels = std::make_unique<QuorvinDynamicModels<KBCellWidgetModel>>(
            [] { return std::make_shared<KBCellWidgetModel>(); });
    }
    void dispose() override
    {
        if (kBCellWidgetModels)
            kBCellWidgetModels->dispose();
    }

    void addToKnowledgesStack(const KnowledgeItemStruct &item) { knowledgesStack.append(item); }
    // The first equal item of the trail.
    void removeFromKnowledgesStack(const KnowledgeItemStruct &item) { knowledgesStack.removeOne(item); }
    std::optional<KnowledgeItemStruct> topItem() const
    {
        return knowledgesStack.isEmpty() ? std::nullopt : std::optional(knowledgesStack.last());
    }
};

} // namespace knowledge_base_oijrvm
