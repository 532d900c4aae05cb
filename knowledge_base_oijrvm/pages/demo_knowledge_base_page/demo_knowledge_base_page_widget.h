#pragma once
// The full-window knowledge-base page, opened on the item `id` of the
// partner `partnerID` when given.
#include <QString>
#include <QWidget>
#include <optional>

class DemoKnowledgeBasePageWidget : public QWidget
{
    Q_OBJECT
public:
    // Set by initializeRoutes().
    static inline QString routeName;
    static inline QString routePath;

    explicit DemoKnowledgeBasePageWidget(std::optional<qint64> id = std::nullopt,
                                         std::optional<qint64> partnerID = std::nullopt, QWidget *parent = nullptr);

    std::optional<qint64> id() const { return m_id; }
    std::optional<qint64> partnerID() const { return m_partnerID; }

private:
    std::optional<qint64> m_id;
    std::optional<qint64> m_partnerID;
};
