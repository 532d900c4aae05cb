#pragma once
// One news request held by the news page's model: started once, answered
// once. Refreshes of the page read it instead of asking again; the refresh
// button drops it, and a dropped request's late answer goes nowhere.
#include "qv_commons/api_manager.h"

#include <QObject>
#include <optional>

class NewsRequest : public QObject
{
    Q_OBJECT
public:
    // Starts GetNewsCall for `language` at once.
    explicit NewsRequest(const QString &language);

    bool isCompleted() const { return m_response.has_value(); }
    const std::optional<ApiCallResponse> &response() const { return m_response; }

signals:
    void completed();

private:
    std::optional<ApiCallResponse> m_response;
};
