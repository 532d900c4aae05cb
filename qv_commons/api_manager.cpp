/*
 * Turns an ApiRequest into an HTTP call on one shared QNetworkAccessManager and hands back an
 * ApiCallResponse through a callback. makeApiCall builds the address, checks it and the headers,
 * encodes the body by its type and passes a qv::HttpFetch to send. send adds the redirect and size
 * checks and collects the body in memory. It then parses JSON on the calling thread or, for large
 * bodies, on a two-thread pool. Failures found before sending go through deliver, which queues the
 * callback instead of calling it at once. A callback bound to a context object is dropped once
 * that object has gone.
 */
#include "qv_commons/api_manager.h"

#include "qv_commons/http_checks.h"
#include "qv_commons/ordered_json.h"
#include "qv_commons/web_address.h"

#include <QJsonObject>
#include <QDebug>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QThreadPool>
#include <QUrl>

#include <memory>

namespace {

// Returns the charset parameter of a Content-Type value with quotes removed and its case kept:
// text/html; charset="ISO-8859-1" gives ISO-8859-1, and a value without one gives an empty array.
QByteArray charsetOf(const QByteArray &contentType)
{
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset="))
            return p.mid(8).trimmed().replace('"', "");
    }
    return {};
}

// Decodes by the declared charset; UTF-8 when none is declared or known.
std::optional<QString> decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray charset = charsetOf(contentType);
    // An unknown charset name falls back to UTF-8 instead of failing; only bytes that the chosen
    // decoder rejects give nullopt.
    QStringDecoder decoder(charset.isEmpty() ? QByteArray("UTF-8") : charset);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Any JSON value, scalars at the top level included.
std::optional<QJsonValue> parseJson(const QString &text)
{
    QJsonParseError error;
    // QJsonDocument accepts only an object or an array at the top, so the text is wrapped in a
    // one-element array: 42 becomes [42, a newline and ]. The size check then rejects text such as
    // 1,2, which would parse as two elements.
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray("[") + text.toUtf8() + QByteArray("\n]"), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

// The body as JSON. An object or a list in UTF-8 is parsed where it lies; only
// another charset or a bare value at the top goes through a decoded copy.
std::optional<QJsonValue> parseJsonBody(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray charset = charsetOf(contentType).toLower();
    const bool utf8 = charset.isEmpty() || charset == "utf-8" || charset == "utf8";
    qsizetype first = 0;
    // Skips leading spaces, tabs and line breaks to find the first real byte.
    while (first < body.size() && QByteArrayView(" \t\r\n").contains(body.at(first)))
        ++first;
    // For example, a UTF-8 body of two spaces and {"a":1} is parsed here, while "hi" or a Latin-1
    // body is decoded and wrapped below.
    if (utf8 && first < body.size() && (body.at(first) == '{' || body.at(first) == '[')) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        // The first byte was { or [, so a successful parse is either an array or an object.
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    const auto text = decodeBody(body, contentType);
    if (!text)
        return std::nullopt;
    return parseJson(*text);
}

QString variantText(const QVariant &value)
{
    // Bools are spelled true and false; every other value uses QVariant's own text.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

QString encodeUriComponent(const QString &text)
{
    // Besides the unreserved characters, !*'() are left unescaped; a space becomes %20.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

QByteArray encodeFormComponent(const QString &text)
{
    // Forces each space to %20 and then turns it into +, keeping * as it is: a b* becomes a+b*. A
    // literal % is first encoded as %25, so only spaces end up as +.
    return QUrl::toPercentEncoding(text, QByteArrayLiteral("*"), QByteArrayLiteral(" ")).replace("%20", "+");
}

bool hasHeader(const ApiMap &headers, const QString &name)
{
    // Header names are compared without regard to case.
    for (const auto &[key, value] : headers) {
        Q_UNUSED(value);
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString paramsAsJson(const ApiMap &params)
{
    // Keeps the parameters in their given order in the JSON object.
    OrderedJsonFields fields;
    for (const auto &[key, value] : params)
        fields.append({key, QJsonValue::fromVariant(value)});
    return writeOrderedJsonObject(fields);
}

bool isFileEntry(const QVariant &value)
{
    // A file entry is a single ApiUploadedFile, a typed list of them, or a QVariantList whose
    // first item is one.
    if (value.canConvert<ApiUploadedFile>() && value.metaType() == QMetaType::fromType<ApiUploadedFile>())
        return true;
    if (value.metaType() == QMetaType::fromType<QList<ApiUploadedFile>>())
        return true;
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        return !list.isEmpty() && list.first().metaType() == QMetaType::fromType<ApiUploadedFile>();
    }
    return false;
}

QList<ApiUploadedFile> filesOf(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<ApiUploadedFile>())
        return {value.value<ApiUploadedFile>()};
    if (value.metaType() == QMetaType::fromType<QList<ApiUploadedFile>>())
        return value.value<QList<ApiUploadedFile>>();
    // From a QVariantList, items that are not files are skipped.
    QList<ApiUploadedFile> files;
    for (const QVariant &item : value.toList())
        if (item.metaType() == QMetaType::fromType<ApiUploadedFile>())
            files.append(item.value<ApiUploadedFile>());
    return files;
}

// A line break in a header would end it early and start another one.
bool breaksHeaderLine(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

} // namespace

QString apiCallTypeName(ApiCallType type)
{
    switch (type) {
    case ApiCallType::GET: return QStringLiteral("GET");
    case ApiCallType::POST: return QStringLiteral("POST");
    case ApiCallType::PUT: return QStringLiteral("PUT");
    case ApiCallType::PATCH: return QStringLiteral("PATCH");
    case ApiCallType::DELETE: return QStringLiteral("DELETE");
    }
    // A value outside the five cases gives an empty name.
    return {};
}

QByteArray ApiHttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

std::optional<QByteArray> ApiHttpResponse::takeBodyInUtf8()
{
    // Moves the body out first, so after this call body is empty whether decoding succeeds or not.
    const QByteArray in = std::exchange(body, {});
    const QByteArray charset = charsetOf(header("Content-Type"));
    QStringDecoder decoder(charset.isEmpty() ? QByteArray("UTF-8") : charset);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    // Decodes 1 MiB at a time, so a 3.5 MiB body takes four pieces and each QString holds at most
    // one piece.
    constexpr qsizetype kPiece = 1024 * 1024;
    QByteArray out;
    for (qsizetype at = 0; at < in.size(); at += kPiece) {
        // The decoder keeps what a piece ends inside of for the next one.
        const QString text = decoder.decode(QByteArrayView(in).sliced(at, qMin(kPiece, in.size() - at)));
        if (decoder.hasError())
            return std::nullopt;
        out += text.toUtf8();
    }
    return out;
}

QString ApiCallResponse::bodyText() const
{
    // With a raw response, its bytes are decoded by their charset, falling back to plain UTF-8
    // when decoding fails.
    if (response)
        return decodeBody(response->body, response->header("Content-Type"))
            .value_or(QString::fromUtf8(response->body));
    if (jsonBody && jsonBody->isString())
        return jsonBody->toString();
    if (!jsonBody)
        return QStringLiteral("null");
    // Any other JSON value is written inside a one-element array and the brackets are cut off: 42
    // gives [42] and then 42.
    const QString wrapped = QString::fromUtf8(QJsonDocument(QJsonArray{*jsonBody}).toJson(QJsonDocument::Compact));
    return wrapped.mid(1, wrapped.size() - 2);
}

ApiCallResponse ApiCallResponse::fromHttpResponse(const ApiHttpResponse &response)
{
    ApiCallResponse result;
    result.statusCode = response.status;
    result.response = response;
    // jsonBody stays empty when the body is not valid JSON; the status and raw response are kept
    // either way.
    result.jsonBody = parseJsonBody(response.body, response.header("Content-Type"));
    return result;
}

ApiManager &ApiManager::instance()
{
    // Created on the first call and kept for the rest of the process.
    static ApiManager *manager = new ApiManager;
    return *manager;
}

ApiManager::ApiManager()
    : m_network(new QNetworkAccessManager(this)), m_parsers(new QThreadPool(this))
{
    // At most two large JSON bodies are parsed at once.
    m_parsers->setMaxThreadCount(2);
    // Registers ApiUploadedFile with the meta-type system so it can travel inside QVariant
    // parameters.
    qRegisterMetaType<ApiUploadedFile>();
}

QString ApiManager::asQueryParams(const ApiMap &params)
{
    QStringList pairs;
    for (const auto &[key, value] : params)
        pairs.append(encodeUriComponent(key) + QLatin1Char('=') + encodeUriComponent(variantText(value)));
    return pairs.join(QLatin1Char('&'));
}

void ApiManager::deliver(QObject *context, ApiCallCallback done, ApiCallResponse response)
{
    // The callback is queued even on the calling thread, so it runs after makeApiCall returns;
    // with no context, it is queued on the manager.
    QMetaObject::invokeMethod(
        context ? context : this,
        [done = std::move(done), response = std::move(response)]() {
            if (done)
                done(response);
        },
        Qt::QueuedConnection);
}

void ApiManager::send(qv::HttpFetch *fetch, const ApiRequest &call, QObject *context, ApiCallCallback done)
{
    const QString &callName = call.callName;
    const qint64 bodyLimit = call.bodyLimit;
    const bool parseJson = call.parseJson;
    // Whatever its method: a read whose context has gone is read whole for nobody.
    if (context && call.kind == ApiCallKind::Read)
        connect(context, &QObject::destroyed, fetch, &qv::HttpFetch::cancel);
    // The transfer time-out holds only for silence; this one holds for the call.
    fetch->setDeadline(m_callDeadlineMs);
    // The keys travel in the headers, so they never follow a redirect to another host.
    fetch->addCheck(std::make_shared<qv::SameOriginRedirectCheck>());
    fetch->addCheck(std::make_shared<qv::SizeCapCheck>(bodyLimit, qv::SizeCapCheck::answerTooLarge(callName, bodyLimit)));
    auto received = std::make_shared<qv::MemorySink>(bodyLimit);
    fetch->setSink(received);
    // guard watches the context, while bound records whether there was one, so a call made without
    // a context still reaches its callback.
    fetch->start([this, received, parseJson, guard = QPointer<QObject>(context), bound = context != nullptr,
                  done = std::move(done)](const qv::HttpResult &result) mutable {
        // A context was given and is gone: the result is dropped and done never runs.
        if (bound && !guard)
            return;
        ApiCallResponse response;
        if (!result.ok()) {
            response.error = result.error;
            // Only refused requests are logged; other failures just fill the error.
            if (result.failure == qv::HttpResult::Failure::Refused)
                qWarning().noquote() << response.error;
        } else {
            ApiHttpResponse http;
            http.status = result.status;
            http.headers = result.headers;
            http.body = received->takeBody();
            // Without parsing, the caller gets the status and the raw response, and jsonBody stays
            // empty.
            if (!parseJson) {
                response.statusCode = http.status;
                response.response = std::move(http);
            } else if (http.body.size() > kParseOnWorkerBytes) {
                // Parsing megabytes of JSON would stall the screens: a worker
                // parses, and the answer comes back here, dropped if the
                // context has gone meanwhile.
                m_parsers->start([this, http = std::move(http), guard, bound, done = std::move(done)]() mutable {
                    // Runs on a pool thread; only the finished response is queued back to the
                    // manager's thread.
                    ApiCallResponse parsed = ApiCallResponse::fromHttpResponse(http);
                    QMetaObject::invokeMethod(
                        this,
                        [guard, bound, done = std::move(done), parsed = std::move(parsed)]() {
                            if (done && (!bound || guard))
                                done(parsed);
                        },
                        Qt::QueuedConnection);
                });
                return;
            } else {
                response = ApiCallResponse::fromHttpResponse(http);
            }
        }
        // Small bodies, unparsed bodies and failures reach the callback directly inside the
        // fetch's completion handler.
        if (done)
            done(response);
    });
}

void ApiManager::makeApiCall(const ApiRequest &call, QObject *context, ApiCallCallback done)
{
    const ApiCallType callType = call.method;
    const ApiMap &headers = call.headers;
    const ApiMap &params = call.params;
    const std::optional<BodyType> bodyType = call.bodyType;
    QString urlText = call.url;
    if (!urlText.startsWith(QLatin1String("http")))
        urlText.prepend(QLatin1String("https://"));

    // GET and DELETE carry their parameters in the query string and send no body.
    const bool withoutBody = callType == ApiCallType::GET || callType == ApiCallType::DELETE;
    if (withoutBody && !params.isEmpty()) {
        const int query = urlText.indexOf(QLatin1Char('?'));
        const bool hasQuery = query >= 0 && query < urlText.size() - 1;
        // Joins the query: base?x=1 gets &, base? (with ? as the last character) gets nothing, and
        // base gets ?.
        urlText += hasQuery ? QStringLiteral("&") : (query >= 0 ? QString() : QStringLiteral("?"));
        urlText += asQueryParams(params);
    }

    const QUrl url(urlText);
    // A bad address is reported through deliver, so the callback still arrives asynchronously.
    if (!isWebAddress(url)) {
        deliver(context, std::move(done),
                ApiCallResponse::failed(QStringLiteral("%1 is not an http(s) address").arg(url.toDisplayString())));
        return;
    }

    for (const auto &[key, value] : headers) {
        // Every header name and value is checked before any header is set, and one bad header
        // stops the whole request.
        if (breaksHeaderLine(key) || breaksHeaderLine(variantText(value))) {
            qWarning().noquote() << QStringLiteral("Request not sent: the header %1 holds a line break")
                                        .arg(breaksHeaderLine(key) ? QStringLiteral("name") : key);
            deliver(context, std::move(done), ApiCallResponse::failed(QStringLiteral("a header holds a line break")));
            return;
        }
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(m_transferTimeoutMs);
    for (const auto &[key, value] : headers)
        request.setRawHeader(key.toUtf8(), variantText(value).toUtf8());

    const QByteArray method = apiCallTypeName(callType).toLatin1();
    if (withoutBody) {
        auto *fetch = new qv::HttpFetch(m_network, request);
        fetch->setMethod(method);
        send(fetch, call, context, std::move(done));
        return;
    }

    QByteArray data;
    QByteArray contentType;
    // An explicit body string wins. Otherwise the parameters are written as an ordered JSON
    // object, sent as JSON or as plain text.
    if (bodyType == BodyType::JSON || bodyType == BodyType::TEXT) {
        data = (call.body ? *call.body : paramsAsJson(params)).toUtf8();
        contentType = bodyType == BodyType::JSON ? "application/json; charset=utf-8" : "text/plain; charset=utf-8";
    } else if (bodyType == BodyType::X_WWW_FORM_URL_ENCODED) {
        QList<QByteArray> fields;
        for (const auto &[key, value] : params)
            fields.append(encodeFormComponent(key) + '=' + encodeFormComponent(variantText(value)));
        data = fields.join('&');
        contentType = "application/x-www-form-urlencoded; charset=utf-8";
    } else if (bodyType == BodyType::MULTIPART) {
        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        static const QMimeDatabase mimes;
        for (const auto &[key, value] : params) {
            QHttpPart part;
            // Double quotes in field and file names become %22, so they cannot end the quoted name
            // in Content-Disposition.
            const QString name = QString(key).replace(QLatin1Char('"'), QLatin1String("%22"));
            if (!isFileEntry(value)) {
                part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
                part.setBody(variantText(value).toUtf8());
                multipart->append(part);
                continue;
            }
            for (const ApiUploadedFile &file : filesOf(value)) {
                QHttpPart filePart;
                const QString fileName = QString(file.name).replace(QLatin1Char('"'), QLatin1String("%22"));
                filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                                   QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(name, fileName));
                // The part's type comes from the file name's extension only; an unknown extension
                // leaves the part without a Content-Type.
                const QMimeType mime = mimes.mimeTypeForFile(file.name, QMimeDatabase::MatchExtension);
                if (mime.isValid() && !mime.isDefault())
                    filePart.setHeader(QNetworkRequest::ContentTypeHeader, mime.name());
                filePart.setBody(file.bytes);
                multipart->append(filePart);
            }
        }
        // The boundary's content type replaces any the caller gave.
        for (const auto &[key, value] : headers) {
            Q_UNUSED(value);
            // Blanks any content-type header the caller set, matched without regard to case.
            if (key.compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0)
                request.setRawHeader(key.toUtf8(), QByteArray());
        }
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=") + multipart->boundary());
        auto *fetch = new qv::HttpFetch(m_network, request);
        fetch->setMultipart(method, multipart);
        send(fetch, call, context, std::move(done));
        return;
    }
    // The caller's own Content-Type wins over the one chosen from the body type. With no body
    // type, data and contentType stay empty and only the method is sent.
    if (!contentType.isEmpty() && !hasHeader(headers, QStringLiteral("content-type")))
        request.setRawHeader("Content-Type", contentType);
    auto *fetch = new qv::HttpFetch(m_network, request);
    fetch->setMethod(method, data);
    send(fetch, call, context, std::move(done));
}
