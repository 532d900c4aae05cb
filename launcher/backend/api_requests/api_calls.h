#pragma once
// The launcher's backend calls: each builds the URL, headers and JSON body of
// one backend operation and hands them to the API manager; the static readers
// pick the answer's fields. Six calls are functions under "/functions/v1", the
// news is a table query under "/rest/v1". A call never fails for its caller:
// no answer is status -1, a refusal is its HTTP status with $.error.
#include "launcher/backend/schema/structs/device_struct.h"
#include "launcher/backend/schema/structs/game_metadata_struct.h"
#include "launcher/backend/schema/structs/game_server_struct.h"
#include "launcher/backend/schema/structs/news_struct.h"
#include "launcher/backend/schema/structs/version_struct.h"
#include "qv_commons/api_manager.h"

#include <QList>
#include <QString>
#include <optional>

// A list as read from an answer: the items that decoded, and how many were
// there but did not (a null is no item). A list with a dropped item is not
// the backend's whole list, so nothing may be judged missing from it.
template<typename Record>
struct DecodedList
{
    QList<Record> records;
    int dropped = 0;
    // Items after the most the caller asked for, left undecoded.
    qsizetype notRead = 0;
    bool isComplete() const { return dropped == 0; }
};

class GetVersionsCall
{
public:
    void call(const QString &deviceHash, const QString &gameZoneCode, bool isGameZoneOverloaded,
              const QString &language, const QString &pinCode, QObject *context, ApiCallCallback done) const;
    // $.releases as versions; none when the member is missing, null or not a
    // list (one object reads as a list of one).
    static std::optional<DecodedList<VersionStruct>> versions(const QJsonValue &body);
    // $.error as text; none when missing or not a text.
    static std::optional<QString> error(const QJsonValue &body);
};

class GetGamesCall
{
public:
    void call(const QString &deviceHash, const QString &gameZoneCode, const QString &language,
              const QString &pinCode, QObject *context, ApiCallCallback done) const;
    // $.games as games; none as for versions().
    static std::optional<DecodedList<GameMetadataStruct>> games(const QJsonValue &body);
};

class GetDevicesCall
{
public:
    void call(const QString &deviceHash, QObject *context, ApiCallCallback done) const;
    // The body as a list of zone records; none when the body is not an array.
    static std::optional<DecodedList<DeviceStruct>> devices(const QJsonValue &body);
};

class UpdateLauncherVersionCall
{
public:
    void call(const QString &appVersion, const QString &deviceHash, QObject *context, ApiCallCallback done) const;
};

class RegisterDeviceCall
{
public:
    // deviceIdentificator is the raw stable id, not its hash.
    void call(const QString &code, const std::optional<QString> &deviceIdentificator, QObject *context,
              ApiCallCallback done) const;
    static std::optional<QString> error(const QJsonValue &body) { return GetVersionsCall::error(body); }
};

class CheckPinCodeCall
{
public:
    void call(const QString &pin, QObject *context, ApiCallCallback done) const;
    // The body as one game server; none when it is not one.
    static std::optional<GameServerStruct> gameServer(const QJsonValue &body);
    static std::optional<QString> error(const QJsonValue &body) { return GetVersionsCall::error(body); }
};

class GetNewsCall
{
public:
    void call(const QString &language, QObject *context, ApiCallCallback done) const;
    // The body as news items; none when the body is not an array. With `most`
    // given, decoding stops after that many items (the rest is `notRead`).
    static std::optional<DecodedList<NewsStruct>> news(const QJsonValue &body, qsizetype most = -1);
};

class ServiceAPIFunctionsGroup
{
public:
    // The backend URL followed by "/functions/v1".
    static QString getBaseUrl();
    // "Api-Key", "Authorization: Bearer ...", "ServerName", in this order.
    static ApiMap headers();

    static inline const GetVersionsCall getVersionsCall{};
    static inline const GetGamesCall getGamesCall{};
    static inline const GetDevicesCall getDevicesCall{};
    static inline const UpdateLauncherVersionCall updateLauncherVersionCall{};
    static inline const RegisterDeviceCall registerDeviceCall{};
    static inline const CheckPinCodeCall checkPinCodeCall{};
};

class ServiceRestAPIGroup
{
public:
    // The backend URL followed by "/rest/v1".
    static QString getBaseUrl();
    static ApiMap headers();

    static inline const GetNewsCall getNewsCall{};
};

namespace api_calls {
// The "ServerName" header: "<server name>/<host name>", either alone when the
// other is missing (a host named localhost does not count), else "unknown".
QString resolveServerName(const QString &serverName, const QString &hostName);
// The header value for this process, computed once.
QString resolvedServerName();
// A JSON body text with one member a line; values are ready JSON texts.
QString jsonBodyTemplate(const QList<std::pair<QString, QString>> &members);
}
