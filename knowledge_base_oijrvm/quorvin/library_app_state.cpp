#include "knowledge_base_oijrvm/quorvin/library_app_state.h"

#include "qv_commons/display_text.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

namespace knowledge_base_oijrvm {

namespace {

// The longest reason a list's failure shows: a few lines of the error dialog.
constexpr int kReasonChars = 300;

// What a failed answer says of itself: the backend's "error", else its body,
// else its status; for no answer, why none came.
QString failureOf(const ApiCallResponse &response)
{
    if (!response.response)
        return response.error.isEmpty() ? QStringLiteral("No answer from the backend") : response.error;
    // A list asked unparsed has its body parsed only now.
    const std::optional<QJsonValue> json =
        response.jsonBody ? response.jsonBody : ApiCallResponse::fromHttpResponse(*response.response).jsonBody;
    if (json && json->isObject()) {
        const QJsonValue error = json->toObject().value(QLatin1String("error"));
        const QString text = error.isString() ? error.toString() : error.toVariant().toString();
        if (!text.trimmed().isEmpty())
            return text;
    }
    const QString body = response.bodyText().trimmed();
    return body.isEmpty() ? QStringLiteral("HTTP %1").arg(response.statusCode) : body;
}

} // namespace

QString knowledgeListKey(const QStringList &parts)
{
    QStringList escaped;
    escaped.reserve(parts.size());
    for (QString part : parts)
        escaped.append(part.replace(u'\\', QLatin1String("\\\\")).replace(u'/', QLatin1String("\\/")));
    return escaped.join(u'/');
}

KnowledgeList KnowledgeList::of(ApiCallResponse response, qsizetype most)
{
    KnowledgeList list;
    if (!response.succeeded()) {
        list.error = failureOf(response);
    } else if (response.jsonBody) {
        if (response.jsonBody->isArray())
            list.total = response.jsonBody->toArray().size();
        list.items = KnowledgeItemStruct::listFromAnswer(response.jsonBody, most);
    } else if (response.response) {
        const QByteArray type = response.response->header("Content-Type").toLower();
        if (type.contains("charset=") && !type.contains("utf-8")) {
            // Another charset: turned into UTF-8 and the original let go, then
            // read as a UTF-8 body is, never parsed whole.
            if (std::optional<QByteArray> utf8 = response.response->takeBodyInUtf8())
                list.items = KnowledgeItemStruct::listFromBody(std::move(*utf8), most, &list.total, &list.error);
        } else {
            // Asked unparsed: only the head of the list is decoded, the rest walked.
            list.items = KnowledgeItemStruct::listFromBody(std::exchange(response.response->body, {}), most,
                                                           &list.total, &list.error);
        }
    }
    if (!list.items && list.error.isEmpty())
        list.error = QStringLiteral("The knowledge list is no JSON array");
    list.error = qv::displayText(list.error, kReasonChars);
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
            startInTurn(cacheContext, [this, requestFn, cacheContext, most, deliver](std::function<void()> ended) {
                requestFn(cacheContext, [this, cacheContext, most, deliver, ended](const ApiCallResponse &response) {
                    // A list of 100,000 elements takes its time to walk and to free: not on
                    // this thread. The worker takes the answer out, so it is freed there.
                    auto held = std::make_shared<ApiCallResponse>(response);
                    runInBackground<KnowledgeList>(
                        m_decoder.get(), cacheContext,
                        [held, most] { return KnowledgeList::of(std::exchange(*held, ApiCallResponse{}), most); },
                        [deliver, ended](const KnowledgeList &list) {
                            ended();
                            deliver(list);
                        });
                });
            });
        },
        context, std::move(done));
}

void QVAppState::startInTurn(QObject *requestContext, std::function<void(std::function<void()>)> start)
{
    m_waitingLists.append({QPointer<QObject>(requestContext), std::move(start)});
    startNext();
}

void QVAppState::startNext()
{
    while (m_listsOnTheirWay < kListsAtOnce && !m_waitingLists.isEmpty()) {
        auto [context, start] = m_waitingLists.takeFirst();
        if (!context)
            continue;
        ++m_listsOnTheirWay;
        // Ends once: with its decoded answer, or with its context (a list nobody waits for).
        auto over = std::make_shared<bool>(false);
        const auto ended = [this, over] {
            if (std::exchange(*over, true))
                return;
            --m_listsOnTheirWay;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { startNext(); }, Qt::QueuedConnection);
        };
        QObject::connect(context, &QObject::destroyed, QCoreApplication::instance(), ended);
        start(ended);
    }
}

} // namespace knowledge_base_oijrvm
