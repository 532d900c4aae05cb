#include "knowledge_base_oijrvm/quorvin/library_app_state.h"

namespace knowledge_base_oijrvm {

KnowledgeList KnowledgeList::of(ApiCallResponse response, qsizetype most)
{
    KnowledgeList list;
    if (response.jsonBody) {
        if (response.jsonBody->isArray())
            list.total = response.jsonBody->toArray().size();
        list.items = KnowledgeItemStruct::listFromAnswer(response.jsonBody, most);
    } else if (response.response) {
        const QByteArray type = response.response->header("Content-Type").toLower();
        if (type.contains("charset=") && !type.contains("utf-8")) {
            // Another charset: decoded and parsed whole, as ApiManager would.
            const std::optional<QJsonValue> parsed = ApiCallResponse::fromHttpResponse(*response.response).jsonBody;
            if (parsed && parsed->isArray())
                list.total = parsed->toArray().size();
            list.items = KnowledgeItemStruct::listFromAnswer(parsed, most);
        } else {
            // Asked unparsed: only the head of the list is parsed.
            list.items = KnowledgeItemStruct::listFromBody(response.response->body, most, &list.total);
        }
    }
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
