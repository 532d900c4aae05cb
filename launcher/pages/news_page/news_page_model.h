#pragma once
// The model of the news page: the card under the pointer, the rail's model
// and the news request the page shows.
#include "launcher/backend/schema/structs/news_struct.h"
#include "launcher/pages/news_page/news_request.h"
#include "qv_commons/quorvin_model.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class SideNavModel;

class NewsPageModel : public QuorvinModel
{
public:
    std::optional<NewsStruct> hoveredNews;
    std::shared_ptr<SideNavModel> sideNavModel;
    // Absent: the next refresh of the page starts a new request.
    std::shared_ptr<NewsRequest> apiRequestCompleter;

    static constexpr int kMinimumWaitMs = 1000;
    static constexpr int kMaximumWaitMs = 15000;
    // done runs (on `context`) once the held request has answered and at
    // least a second has passed, or after 15 s whatever happened. It waits
    // for the answer's signal; nothing polls.
    void waitForApiRequestCompleted(QObject *context, std::function<void()> done);

    void initState(QWidget *context) override;
    void dispose() override;
};
