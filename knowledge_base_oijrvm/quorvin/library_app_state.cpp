#include "knowledge_base_oijrvm/quorvin/library_app_state.h"

namespace knowledge_base_oijrvm {

KnowledgeList KnowledgeList::of(ApiCallResponse response, qsizetype most)
{
    KnowledgeList list;
    if (response.jsonBody && response.jsonBody->isArray())
        list.total = response.jsonBody->toArray().size();
    list.items = KnowledgeItemStruct::listFromAnswer(response.jsonBody, most);
    // What is kept is the decoded items; the parsed answer goes with this call.
    response.jsonBody.reset();
    if (response.response)
        response.response->body.clear();
    list.answer = std::move(response);
    return list;
}

QVAppState::QVAppState() : m_decoder(makeWorkerPool()) {}

QVAppState &QVAppState::instance()
{
    static QVAppState state;
    return state;
}

void QVAppState::knowledges(const ApiRequestFn &requestFn, const QString &key, QObject *context, ListCallback done)
{
    const qsizetype most = listCap();
    knowledgesManager.performRequest(
        key,
        [this, requestFn, most](QObject *cacheContext, FutureRequestManager<KnowledgeList>::Deliver deliver) {
            requestFn(cacheContext, [this, cacheContext, most, deliver](const ApiCallResponse &response) {
                // A list of 100,000 elements takes its time to walk and to free: not on
                // this thread. The worker takes the answer out, so it is freed there.
                auto held = std::make_shared<ApiCallResponse>(response);
                runInBackground<KnowledgeList>(
                    m_decoder.get(), cacheContext,
                    [held, most] { return KnowledgeList::of(std::exchange(*held, ApiCallResponse{}), most); },
                    deliver);
            });
        },
        context, std::move(done));
}

} // namespace knowledge_base_oijrvm
