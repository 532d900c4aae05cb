#pragma once
// The backend calls: every one goes through ApiManager::makeApiCall,
// which completes the URL, encodes the query or body and wraps whatever comes
// back (or goes wrong) in an ApiCallResponse. Nothing is cached, retried or
// logged; a request that cannot be built, sent or answered gives status -1.
// The request is a qv::HttpFetch (http_fetch.h) held to the call's size limit
// and to its origin.
// A header whose name or value holds a line break is never sent: the call is
// refused with a console line. Only http(s) addresses are called. The body is
// taken as it arrives and held once; an answer past the call's size limit
// ends the call (status -1, with the reason in `error`).
#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QThreadPool;

namespace qv {
class HttpFetch;
}

// windows.h defines DELETE as a macro; the method keeps its wire name here.
#ifdef DELETE
#undef DELETE
#endif

enum class ApiCallType { GET, POST, PUT, PATCH, DELETE };
enum class BodyType { JSON, TEXT, X_WWW_FORM_URL_ENCODED, MULTIPART };

QString apiCallTypeName(ApiCallType type);

// A map whose entries keep the order they were given in (the query order).
using ApiMap = QList<std::pair<QString, QVariant>>;

// A file part of a multipart body.
struct ApiUploadedFile
{
    QString name;
    QByteArray bytes;
};
Q_DECLARE_METATYPE(ApiUploadedFile)

// The answer as it arrived: status, headers and raw body.
struct ApiHttpResponse
{
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray &name) const;
    // Takes the body out in UTF-8, turned from its declared charset a piece at
    // a time (never a whole decoded copy beside it); none when it does not
    // decode. Read as the calls read it: UTF-8 when none is declared or known.
    std::optional<QByteArray> takeBodyInUtf8();
};

struct ApiCallResponse
{
    // The body decoded as JSON (any JSON value); none when it is not JSON or
    // no answer arrived.
    std::optional<QJsonValue> jsonBody;
    // The HTTP status; -1 when no answer arrived (refused, time-out, bad URL).
    int statusCode = -1;
    std::optional<ApiHttpResponse> response;
    // Why no answer arrived (status -1): a refused address or header, a
    // transfer error, an answer over the size limit.
    QString error;

    bool succeeded() const { return statusCode >= 200 && statusCode <= 299; }
    // The raw body text when there is an answer, else the JSON body as text.
    QString bodyText() const;
    // The JSON body, or an empty text when there is none (what readers take).
    QJsonValue body() const { return jsonBody.value_or(QJsonValue(QString())); }

    static ApiCallResponse fromHttpResponse(const ApiHttpResponse &response);
    static ApiCallResponse failed(const QString &error = {})
    {
        ApiCallResponse response;
        response.error = error;
        return response;
    }
};

using ApiCallCallback = std::function<void(const ApiCallResponse &)>;

// What a call does. A read changes nothing at the backend: once its context
// has gone nobody gets its answer, so its transfer ends then. A change (a
// registration, a version report) is carried through whoever still waits.
enum class ApiCallKind { Change, Read };

// The most a data call's answer may hold (before any decoding).
inline constexpr qint64 kDefaultApiBodyLimit = 4 * 1024 * 1024;

// One backend call.
struct ApiRequest
{
    QString url;
    // Names the call in error texts ("The answer to <callName> is larger than 4 MiB").
    QString callName;
    ApiCallType method = ApiCallType::GET;
    ApiMap headers;
    // The query of a GET or DELETE, else the body when `body` is not given.
    ApiMap params;
    std::optional<QString> body;
    std::optional<BodyType> bodyType;
    qint64 bodyLimit = kDefaultApiBodyLimit;
    // False: no JSON is parsed (`jsonBody` stays none) and the body is handed
    // on as it came, for a caller that reads only part of a long answer.
    bool parseJson = true;
    ApiCallKind kind = ApiCallKind::Change;
};

class ApiManager : public QObject
{
    Q_OBJECT
public:
    static ApiManager &instance();

    // Sends the request and calls done with the response through context;
    // when context is destroyed first, the response is dropped.
    void makeApiCall(const ApiRequest &call, QObject *context, ApiCallCallback done);

    static constexpr qint64 defaultBodyLimit = kDefaultApiBodyLimit;

    // A request that transfers nothing for this long ends with status -1.
    static constexpr int defaultTransferTimeoutMs = 30000;
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }
    int transferTimeout() const { return m_transferTimeoutMs; }
    // A request still unfinished this long after it was sent ends with status
    // -1, however steadily its bytes trickle in.
    static constexpr int defaultCallDeadlineMs = 30000;
    void setCallDeadline(int ms) { m_callDeadlineMs = ms; }
    int callDeadline() const { return m_callDeadlineMs; }

    // The query text of params: key=value pairs, each URI-component encoded.
    static QString asQueryParams(const ApiMap &params);

private:
    ApiManager();
    void deliver(QObject *context, ApiCallCallback done, ApiCallResponse response);
    // Holds the fetch to the call's rules, sends it and hands its answer to
    // done; a read's transfer ends when its context goes.
    void send(qv::HttpFetch *fetch, const ApiRequest &call, QObject *context, ApiCallCallback done);

    // A body bigger than this is parsed on a worker, not on the caller's thread.
    static constexpr qint64 kParseOnWorkerBytes = 256 * 1024;

    QNetworkAccessManager *m_network = nullptr;
    QThreadPool *m_parsers = nullptr;
    int m_transferTimeoutMs = defaultTransferTimeoutMs;
    int m_callDeadlineMs = defaultCallDeadlineMs;
};
