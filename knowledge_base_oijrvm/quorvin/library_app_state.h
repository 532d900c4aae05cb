#pragma once
// The library's own app state: nothing but the cache of knowledge lists that
// the browser and its tree cells share. Not the launcher's QVAppState; it
// persists nothing and notifies nobody.
#include "knowledge_base_oijrvm/quorvin/future_request_manager.h"
#include "qv_commons/api_manager.h"

namespace knowledge_base_oijrvm {

class QVAppState
{
public:
    static QVAppState &instance();

    using RequestFn = FutureRequestManager<ApiCallResponse>::RequestFn;

    // Ten keys; a failed answer is handed out once and not kept.
    FutureRequestManager<ApiCallResponse> knowledgesManager{
        10, [](const ApiCallResponse &response) { return response.succeeded(); }};

    void knowledges(const RequestFn &requestFn, const QString &key, QObject *context, ApiCallCallback done)
    {
        knowledgesManager.performRequest(key, requestFn, context, std::move(done));
    }
    void clearKnowledgesCacheKey(const QString &key) { knowledgesManager.clearRequest(key); }
    void clearKnowledgesCache() { knowledgesManager.clear(); }

private:
    QVAppState() = default;
};

} // namespace knowledge_base_oijrvm
