#pragma once
// The library's own app state: nothing but the cache of knowledge lists that
// the browser and its tree cells share. Not the launcher's QVAppState; it
// persists nothing and notifies nobody.
#include "knowledge_base_oijrvm/backend/schema/knowledge_item_struct.h"
#include "knowledge_base_oijrvm/quorvin/future_request_manager.h"
#include "qv_commons/api_manager.h"
#include "qv_commons/background_work.h"

#include <QPointer>

#include <optional>

namespace knowledge_base_oijrvm {

// A list answer as the cache keeps it: at most the shown number of items,
// decoded on a worker, and the call's status and error without its body. A
// call asked with `parseJson` false has only the head of its list parsed.
struct KnowledgeList
{
    ApiCallResponse answer;
    // None when the answer held no list.
    std::optional<QList<KnowledgeItemStruct>> items;
    // How many elements the answer's list held, decoded or not.
    qsizetype total = 0;
    // Why there is no list: the backend's "error", the transfer's reason, or
    // what is wrong with the body; "" with a list.
    QString error;

    bool failed() const { return !items; }
    // Decodes the first `most` elements of the answer and drops the rest.
    static KnowledgeList of(ApiCallResponse response, qsizetype most);
};

// A cache key made of `parts` ("en/232/search/5"): each part is escaped, so
// two lists of parts never give one key, whatever text a search holds.
QString knowledgeListKey(const QStringList &parts);

class QVAppState
{
public:
    static QVAppState &instance();

    // Starts one backend call; the answer comes through `done` on context's thread.
    using ApiRequestFn = std::function<void(QObject *context, ApiCallCallback done)>;
    using ListCallback = std::function<void(const KnowledgeList &)>;

    // Ten keys; a failed list is handed out once and not kept.
    FutureRequestManager<KnowledgeList> knowledgesManager{10, [](const KnowledgeList &list) { return !list.failed(); }};

    // The list of `key`, asked for through `requestFn` when not held.
    void knowledges(const ApiRequestFn &requestFn, const QString &key, QObject *context, ListCallback done);
    void clearKnowledgesCacheKey(const QString &key) { knowledgesManager.clearRequest(key); }
    void clearKnowledgesCache() { knowledgesManager.clear(); }

    // The most items a list decodes and shows (tree cells, a cell's children, cards).
    int listCap() const { return m_listCap.value_or(qv::kListCards); }
    // Test seam: a smaller cap; none restores it.
    void setListCapForTesting(std::optional<int> cap) { m_listCap = cap; }

    // Lists on their way at once; the others wait their turn, so a folder
    // of big lists never holds all their bodies together, and the host keeps
    // connections for the launcher's other calls.
    static constexpr int kListsAtOnce = 2;

private:
    QVAppState();
    // Starts `start` now or once a list before it has ended; one whose
    // request context went while it waited never starts.
    void startInTurn(QObject *requestContext, std::function<void(std::function<void()> ended)> start);
    void startNext();

    std::optional<int> m_listCap;
    WorkerPool m_decoder;
    int m_listsOnTheirWay = 0;
    QList<std::pair<QPointer<QObject>, std::function<void(std::function<void()>)>>> m_waitingLists;
};

} // namespace knowledge_base_oijrvm
