/*
 * Builds and sends the requests for the knowledge service's four functions, each a call on one of
 * ServiceAPIGroup's stateless static objects. quoted, number and serializeList turn each argument
 * into JSON text; bodyOf joins those into an object body; post completes the request with the URL,
 * headers, method and limits, then hands it and the callback to ApiManager. GetKnowledgePage
 * builds its own request, sending query parameters instead of a body.
 */
#include "knowledge_base_oijrvm/backend/api_requests/service_api_group.h"

#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "qv_commons/ordered_json.h"
#include "qv_commons/quorvin_util.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace knowledge_base_oijrvm {

// Definitions of the header's static call objects. They hold no state, so one shared instance per
// call serves every caller.
const GetKnowledgesCall ServiceAPIGroup::getKnowledgesCall;
const GetNotionContentCall ServiceAPIGroup::getNotionContentCall;
const GetKnowledgePageCall ServiceAPIGroup::getKnowledgePageCall;
const GeneratePrivatelLinkCall ServiceAPIGroup::generatePrivatelLinkCall;

namespace {

// A quoted text member; none is the quoted word null, as the backend expects.
QString quoted(const std::optional<QString> &text)
{
    return QLatin1Char('"') + escapeStringForJson(text).value_or(QStringLiteral("null")) + QLatin1Char('"');
}

// Unlike quoted, none becomes the bare JSON null, and 42 becomes 42.
QString number(std::optional<qint64> value)
{
    return value ? QString::number(*value) : QStringLiteral("null");
}

// "{", one "  \"key\": value" line per member joined by ",", "}".
QString bodyOf(std::initializer_list<std::pair<const char *, QString>> members)
{
    // Values are inserted verbatim, so each must already be JSON text. For example {{"a", "1"}}
    // gives "{\n  \"a\": 1\n}", and an empty list gives "{\n\n}".
    QStringList lines;
    for (const auto &[key, value] : members)
        lines.append(QStringLiteral("  \"%1\": ").arg(QLatin1String(key)) + value);
    return QStringLiteral("{\n") + lines.join(QStringLiteral(",\n")) + QStringLiteral("\n}");
}

// The knowledge calls pass knowledgeBodyLimit; GeneratePrivatelLink keeps ApiManager's default
// limit.
void post(const char *function, const char *callName, const QString &body, QObject *context, ApiCallCallback done,
          qint64 bodyLimit = ApiManager::defaultBodyLimit, bool parseJson = true)
{
    ApiRequest call;
    // The URL comes out as backendUrl + "/functions/v1/" + the function name, and is rebuilt from
    // the library values on every call.
    call.url = ServiceAPIGroup::getBaseUrl(QVLibraryValues::instance().backendUrl) + QLatin1Char('/')
               + QLatin1String(function);
    call.callName = QString::fromLatin1(callName);
    call.method = ApiCallType::POST;
    // Headers are read at call time, so a changed API key takes effect on the next request.
    call.headers = ServiceAPIGroup::headers();
    call.body = body;
    call.bodyType = BodyType::JSON;
    call.bodyLimit = bodyLimit;
    call.parseJson = parseJson;
    // Every function of the knowledge service reads: none changes what it holds.
    call.kind = ApiCallKind::Read;
    ApiManager::instance().makeApiCall(call, context, std::move(done));
}

} // namespace

std::optional<QString> escapeStringForJson(const std::optional<QString> &text)
{
    // None is kept so that quoted can write its null.
    if (!text)
        return std::nullopt;
    return jsonEscape(*text);
}

QString serializeList(const std::optional<QStringList> &list)
{
    // Bare null, not quoted. Otherwise QJsonDocument escapes each text: {"a","b"} gives ["a","b"]
    // and an empty list gives [].
    if (!list)
        return QStringLiteral("null");
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(*list)).toJson(QJsonDocument::Compact));
}

ApiMap ServiceAPIGroup::headers()
{
    const QVLibraryValues &values = QVLibraryValues::instance();
    return {{QStringLiteral("Api-Key"), values.apiKey},
            {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + values.anonKey}};
}

void GetKnowledgesCall::call(const QString &language, qint64 partnerId, const QStringList &tags, qint64 parentId,
                             const QString &searchQuery, QObject *context, ApiCallCallback done,
                             bool parseJson) const
{
    // Every argument here is present, so number never writes null and tags is always an array.
    post("get_knowledges_v1", "GetKnowledges",
         bodyOf({{"partner_id", number(partnerId)},
                 {"language", quoted(language)},
                 {"parent_id", number(parentId)},
                 {"search_query", quoted(searchQuery)},
                 {"tags", serializeList(tags)}}),
         context, std::move(done), ServiceAPIGroup::knowledgeBodyLimit, parseJson);
}

void GetNotionContentCall::call(const std::optional<QString> &pageId, const QString &pageLink,
                                std::optional<qint64> parentId, std::optional<qint64> partnerID, QObject *context,
                                ApiCallCallback done) const
{
    // A missing pageId becomes the quoted word null, while a missing parentId or partnerID becomes
    // the bare null.
    post("get_notion_content_v1", "GetNotionContent",
         bodyOf({{"page_link", quoted(pageLink)},
                 {"page_id", quoted(pageId)},
                 {"parent_id", number(parentId)},
                 {"partner_id", number(partnerID)}}),
         context, std::move(done), ServiceAPIGroup::knowledgeBodyLimit);
}

void GetKnowledgePageCall::call(const QString &id, const QString &partnerId, QObject *context,
                                ApiCallCallback done) const
{
    // The parameters go in the query, not a body. Method, body type and parseJson keep
    // ApiRequest's defaults.
    ApiRequest call;
    call.url = ServiceAPIGroup::getBaseUrl(QVLibraryValues::instance().backendUrl)
               + QStringLiteral("/get_knowledge_page_v1");
    call.callName = QStringLiteral("GetKnowledgePage");
    call.headers = ServiceAPIGroup::headers();
    call.params = {{QStringLiteral("id"), id}, {QStringLiteral("partner_id"), partnerId}};
    call.bodyLimit = ServiceAPIGroup::knowledgeBodyLimit;
    call.kind = ApiCallKind::Read;
    ApiManager::instance().makeApiCall(call, context, std::move(done));
}

void GeneratePrivatelLinkCall::call(const QString &internalLink, QObject *context, ApiCallCallback done) const
{
    post("generate_private_file_link_v1", "GeneratePrivatelLink", bodyOf({{"internal_link", quoted(internalLink)}}),
         context, std::move(done));
}

std::optional<QString> GeneratePrivatelLinkCall::link(const std::optional<QJsonValue> &body)
{
    if (!body)
        return std::nullopt;
    // Only the top-level "link" member is read, so {"link": 5} gives none and {"link": "x"} gives
    // x.
    const JsonFieldResult field = getJsonField(*body, QStringLiteral("$.link"));
    if (!field.value || !field.value->isString())
        return std::nullopt;
    return field.value->toString();
}

} // namespace knowledge_base_oijrvm
