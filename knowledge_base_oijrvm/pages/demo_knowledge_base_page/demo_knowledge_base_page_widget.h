#pragma once
// The full-window knowledge-base page of the route "/kb": the browser alone,
// opened on the item `id` of the partner `partnerID` (232 when absent).
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class DemoKnowledgeBasePageModel;
namespace knowledge_base_oijrvm {
class KBPageWidgetWidget;
struct KBPageParams;
}

class DemoKnowledgeBasePageWidget : public QWidget
{
    Q_OBJECT
public:
    // Set by initializeRoutes().
    static inline QString routeName;
    static inline QString routePath;

    explicit DemoKnowledgeBasePageWidget(std::optional<qint64> id = std::nullopt,
                                         std::optional<qint64> partnerID = std::nullopt, QWidget *parent = nullptr);
    ~DemoKnowledgeBasePageWidget() override;

    std::optional<qint64> id() const { return m_id; }
    std::optional<qint64> partnerID() const { return m_partnerID; }
    knowledge_base_oijrvm::KBPageWidgetWidget *browser() const { return m_browser; }
    DemoKnowledgeBasePageModel *model() const { return m_model.get(); }
    void refresh();

private:
    knowledge_base_oijrvm::KBPageParams browserParams() const;

    std::optional<qint64> m_id;
    std::optional<qint64> m_partnerID;
    std::shared_ptr<DemoKnowledgeBasePageModel> m_model;
    knowledge_base_oijrvm::KBPageWidgetWidget *m_browser = nullptr;
};
