/*
 * Builds the launcher's backend requests and decodes their answers. Calls that send a body quote
 * each value, join the values into JSON text with jsonBodyTemplate, and pass it to callFunction.
 * callFunction fills an ApiRequest with the functions base URL and headers, then hands it, the
 * context and the callback to ApiManager. The pin check and the news call build their own
 * requests: the pin travels as a query parameter, and the news uses a REST query URL with the REST
 * headers. The readers all end in readRecords, which decodes an array item by item, skips nulls,
 * counts and logs failures, and can stop at a cap.
 */
#include "launcher/backend/api_requests/api_calls.h"

#include "launcher/environment_values.h"
#include "qv_commons/quorvin_util.h"
#include "qv_commons/ordered_json.h"

#include <QDebug>
#include <QHostInfo>
#include <QJsonArray>

namespace {

// Every text goes into a body escaped, control characters included.
QString text(const QString &value)
{
    return jsonQuote(value);
}

QString optionalText(const std::optional<QString> &value)
{
    // An absent value becomes the bare literal null, so the member is still written with a null
    // value instead of being left out.
    return value ? jsonQuote(*value) : QStringLiteral("null");
}

// With 8 bad items, the first 5 get their own line and one summary reports 8. With 5 or fewer bad
// items there is no summary.
constexpr int kDropLinesShown = 5;

// Each item that is not a record is dropped with one console line and
// counted (a null is no item and goes silently); the rest of the list is kept.
template<typename Record>
DecodedList<Record> readRecords(const QJsonArray &items, const QString &what, qsizetype most = -1)
{
    DecodedList<Record> list;
    // The reservation honours the cap, so most=10 on a 1000-item array reserves 10 slots, not
    // 1000.
    list.records.reserve(most >= 0 ? qMin(most, items.size()) : items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Only decoded records count toward the cap; nulls and dropped items do not. With most=2
        // and items [a, b, c, d], after a and b the check at i=2 sets notRead to 2 and stops.
        if (most >= 0 && list.records.size() >= most) {
            list.notRead = items.size() - i;
            break;
        }
        const QJsonValue item = items.at(i);
        // Nulls are skipped without touching dropped, so they do not make the list incomplete.
        if (item.isNull() || item.isUndefined())
            continue;
        QString error;
        // maybeFromMap may leave error empty, and then the log line says "not an object".
        if (auto record = Record::maybeFromMap(item, &error)) {
            list.records.append(*record);
            continue;
        }
        // A few lines say why; a list of thousands of bad items is not a thousand lines.
        if (++list.dropped <= kDropLinesShown)
            qWarning().noquote() << QStringLiteral("Dropped %1 #%2: %3")
                                        .arg(what)
                                        .arg(i)
                                        .arg(error.isEmpty() ? QStringLiteral("not an object") : error);
    }
    // The summary line is needed only when some drops went unlogged.
    if (list.dropped > kDropLinesShown)
        qWarning().noquote() << QStringLiteral("Dropped %1 items of %2 in all").arg(list.dropped).arg(what);
    return list;
}

// A list member that is missing, null or not a list (a single object counts
// as a list of one) is no answer, never an empty list.
template<typename Record>
std::optional<DecodedList<Record>> readList(const QJsonValue &body, const QString &path, const QString &what)
{
    // A lookup error and a missing value are treated alike: there is no answer.
    const JsonFieldResult field = getJsonField(body, path);
    if (field.hasError() || !field.value)
        return std::nullopt;
    const QJsonValue value = *field.value;
    // A lone object is wrapped into a one-item array before decoding.
    if (value.isObject())
        return readRecords<Record>(QJsonArray{value}, what);
    if (!value.isArray()) {
        qWarning().noquote() << QStringLiteral("%1 is not a list").arg(path);
        return std::nullopt;
    }
    return readRecords<Record>(value.toArray(), what);
}

template<typename Record>
std::optional<DecodedList<Record>> readArrayBody(const QJsonValue &body, const QString &what, qsizetype most = -1)
{
    // The body itself must be the array; an object body gives no answer here, unlike readList.
    if (!body.isArray())
        return std::nullopt;
    return readRecords<Record>(body.toArray(), what, most);
}

// Every function call shares the functions base URL and headers and sends a JSON body. The
// callback is moved into the manager, so done is empty afterwards.
void callFunction(const QString &path, const QString &callName, ApiCallType type, ApiCallKind kind,
                  const QString &body, QObject *context, ApiCallCallback done)
{
    ApiRequest call;
    call.url = ServiceAPIFunctionsGroup::getBaseUrl() + path;
    call.callName = callName;
    call.method = type;
    call.headers = ServiceAPIFunctionsGroup::headers();
    call.body = body;
    call.bodyType = BodyType::JSON;
    call.kind = kind;
    ApiManager::instance().makeApiCall(call, context, std::move(done));
}

} // namespace

namespace api_calls {

// Both inputs are trimmed and the localhost check ignores case. ("box ", "LOCALHOST") gives "box",
// ("a", "h") gives "a/h", and ("", "") gives "unknown".
QString resolveServerName(const QString &serverName, const QString &hostName)
{
    const QString server = serverName.trimmed();
    QString host = hostName.trimmed();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        host.clear();
    if (!server.isEmpty() && !host.isEmpty())
        return server + QLatin1Char('/') + host;
    if (!server.isEmpty())
        return server;
    if (!host.isEmpty())
        return host;
    return QStringLiteral("unknown");
}

QString resolvedServerName()
{
    // The function-local static is computed on the first call only. Later changes to the
    // environment value or the host name are not seen.
    static const QString name =
        resolveServerName(QVDevEnvironmentValues::instance().serverName, QHostInfo::localHostName());
    return name;
}

// Keys are quoted here, but values are inserted verbatim, so callers must pass ready JSON. {("a",
// "1")} gives {\n  "a": 1\n}, and an empty list gives {\n\n}.
QString jsonBodyTemplate(const QList<std::pair<QString, QString>> &members)
{
    QStringList lines;
    for (const auto &[key, value] : members)
        lines.append(QStringLiteral("  ") + jsonQuote(key) + QStringLiteral(": ") + value);
    return QStringLiteral("{\n") + lines.join(QStringLiteral(",\n")) + QStringLiteral("\n}");
}

} // namespace api_calls

QString ServiceAPIFunctionsGroup::getBaseUrl()
{
    return QVDevEnvironmentValues::instance().serviceAPIUrl + QStringLiteral("/functions/v1");
}

ApiMap ServiceAPIFunctionsGroup::headers()
{
    const auto &env = QVDevEnvironmentValues::instance();
    // The environment values are read again on every call; only ServerName comes from the value
    // cached once.
    return {{QStringLiteral("Api-Key"), env.serviceFunctionsSecret},
            {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + env.serviceAPIKey},
            {QStringLiteral("ServerName"), api_calls::resolvedServerName()}};
}

QString ServiceRestAPIGroup::getBaseUrl()
{
    return QVDevEnvironmentValues::instance().serviceAPIUrl + QStringLiteral("/rest/v1");
}

ApiMap ServiceRestAPIGroup::headers()
{
    const auto &env = QVDevEnvironmentValues::instance();
    return {{QStringLiteral("apiKey"), env.serviceAPIKey},
            {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + env.serviceAPIKey}};
}

void GetVersionsCall::call(const QString &deviceHash, const QString &gameZoneCode, bool isGameZoneOverloaded,
                           const QString &language, const QString &pinCode, QObject *context,
                           ApiCallCallback done) const
{
    // The boolean goes in as a bare JSON literal, not through text(), so it is not quoted.
    const QString body = api_calls::jsonBodyTemplate({
        {QStringLiteral("device_hash"), text(deviceHash)},
        {QStringLiteral("game_zone_code"), text(gameZoneCode)},
        {QStringLiteral("is_game_zone_overloaded"), isGameZoneOverloaded ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("language"), text(language)},
        {QStringLiteral("pin_code"), text(pinCode)},
    });
    callFunction(QStringLiteral("/get_versions_v5"), QStringLiteral("Get Versions"), ApiCallType::POST,
                 ApiCallKind::Read, body, context, std::move(done));
}

std::optional<DecodedList<VersionStruct>> GetVersionsCall::versions(const QJsonValue &body)
{
    return readList<VersionStruct>(body, QStringLiteral("$.releases"), QStringLiteral("release"));
}

std::optional<QString> GetVersionsCall::error(const QJsonValue &body)
{
    // Unlike readList, a lookup error is not checked here; only a missing value returns none. A
    // present value that is not text casts to none.
    const JsonFieldResult field = getJsonField(body, QStringLiteral("$.error"));
    if (!field.value)
        return std::nullopt;
    return castToType<QString>(*field.value).value;
}

void GetGamesCall::call(const QString &deviceHash, const QString &gameZoneCode, const QString &language,
                        const QString &pinCode, QObject *context, ApiCallCallback done) const
{
    const QString body = api_calls::jsonBodyTemplate({
        {QStringLiteral("language"), text(language)},
        {QStringLiteral("game_zone_code"), text(gameZoneCode)},
        {QStringLiteral("device_hash"), text(deviceHash)},
        {QStringLiteral("pin_code"), text(pinCode)},
    });
    callFunction(QStringLiteral("/get_games_v3"), QStringLiteral("Get Games"), ApiCallType::POST, ApiCallKind::Read,
                 body, context, std::move(done));
}

std::optional<DecodedList<GameMetadataStruct>> GetGamesCall::games(const QJsonValue &body)
{
    return readList<GameMetadataStruct>(body, QStringLiteral("$.games"), QStringLiteral("game"));
}

void GetDevicesCall::call(const QString &deviceHash, QObject *context, ApiCallCallback done) const
{
    // The answer is a bare array, read by devices(), not a member of an object.
    const QString body = api_calls::jsonBodyTemplate({{QStringLiteral("device_hash"), text(deviceHash)}});
    callFunction(QStringLiteral("/get_launcher_device_v1"), QStringLiteral("Get Devices"), ApiCallType::POST,
                 ApiCallKind::Read, body, context, std::move(done));
}

std::optional<DecodedList<DeviceStruct>> GetDevicesCall::devices(const QJsonValue &body)
{
    return readArrayBody<DeviceStruct>(body, QStringLiteral("zone record"));
}

void UpdateLauncherVersionCall::call(const QString &appVersion, const QString &deviceHash, QObject *context,
                                     ApiCallCallback done) const
{
    const QString body = api_calls::jsonBodyTemplate({
        {QStringLiteral("device_hash"), text(deviceHash)},
        {QStringLiteral("app_version"), text(appVersion)},
    });
    // PUT with kind Change. The class has no reader, so callers get only the status and body
    // through the callback.
    callFunction(QStringLiteral("/update_launcher_version_v1"), QStringLiteral("Update Launcher Version"),
                 ApiCallType::PUT, ApiCallKind::Change, body, context, std::move(done));
}

void RegisterDeviceCall::call(const QString &code, const std::optional<QString> &deviceIdentificator,
                              QObject *context, ApiCallCallback done) const
{
    const QString body = api_calls::jsonBodyTemplate({
        {QStringLiteral("code"), text(code)},
        {QStringLiteral("device_identificator"), optionalText(deviceIdentificator)},
    });
    // With no identificator, the member is sent as null rather than omitted.
    callFunction(QStringLiteral("/register_launcher_device_by_code_v1"), QStringLiteral("Register Device"),
                 ApiCallType::POST, ApiCallKind::Change, body, context, std::move(done));
}

void CheckPinCodeCall::call(const QString &pin, QObject *context, ApiCallCallback done) const
{
    // No method, body or body type is set here, so the request's defaults apply. The pin goes out
    // as the query parameter "pin".
    ApiRequest call;
    call.url = ServiceAPIFunctionsGroup::getBaseUrl() + QStringLiteral("/check_pin_code_v1");
    call.callName = QStringLiteral("Check Pin Code");
    call.headers = ServiceAPIFunctionsGroup::headers();
    call.params = {{QStringLiteral("pin"), pin}};
    call.kind = ApiCallKind::Read;
    ApiManager::instance().makeApiCall(call, context, std::move(done));
}

std::optional<GameServerStruct> CheckPinCodeCall::gameServer(const QJsonValue &body)
{
    // Only an object is passed on, and maybeFromMap may still refuse it.
    if (!body.isObject())
        return std::nullopt;
    return GameServerStruct::maybeFromMap(body);
}

void GetNewsCall::call(const QString &language, QObject *context, ApiCallCallback done) const
{
    // The query asks the server for visible items in the given language, newest first, at most
    // 100, starting at the first. The language is appended to the URL as given.
    const QString url = ServiceRestAPIGroup::getBaseUrl() +
                        QStringLiteral("/news?select=id,created_at,title,content,image_url&language=eq.") + language +
                        QStringLiteral("&limit=100&offset=0&is_visible=eq.true&order=created_at.desc");
    ApiRequest call;
    call.url = url;
    call.callName = QStringLiteral("Get News");
    call.headers = ServiceRestAPIGroup::headers();
    call.kind = ApiCallKind::Read;
    ApiManager::instance().makeApiCall(call, context, std::move(done));
}

std::optional<DecodedList<NewsStruct>> GetNewsCall::news(const QJsonValue &body, qsizetype most)
{
    // most = -1 means no cap. Items past the cap are counted in notRead, not decoded.
    return readArrayBody<NewsStruct>(body, QStringLiteral("news item"), most);
}
