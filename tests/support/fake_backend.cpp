/*
 * Runs an HTTP server for tests on top of QAbstractHttpServer. handleRequest records each request,
 * picks a reply through replyFor and emits requestReceived. It then writes the reply unless the
 * reply is told to hang. replyFor tries the exact-path route table first, then folders registered
 * by URL prefix, and otherwise answers with a JSON 404. Sized replies go through the Qt responder
 * with an explicit Content-Length. Chunked and until-close replies are written to the socket by
 * hand.
 */
#include "tests/support/fake_backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QTcpSocket>

namespace testsupport {

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // Header names match without regard to case; when several headers share a name, the first one
    // wins.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &pair : headers)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

FakeReply FakeReply::json(const QJsonValue &value, int status)
{
    FakeReply reply;
    reply.status = status;
    // Wrapping the value in a one-element array lets any JSON value be serialized, even a bare
    // string or number; mid then strips the brackets, so "[42]" becomes "42".
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    reply.body = wrapped.mid(1, wrapped.size() - 2);
    return reply;
}

FakeReply FakeReply::text(const QByteArray &body, int status, const QByteArray &type)
{
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = type;
    return reply;
}

FakeReply FakeReply::error(int status, const QString &message)
{
    return json(QJsonObject{{QStringLiteral("error"), message}}, status);
}

FakeReply FakeReply::hang()
{
    FakeReply reply;
    reply.noAnswer = true;
    return reply;
}

FakeReply FakeReply::redirect(const QString &location, int status)
{
    FakeReply reply;
    reply.status = status;
    reply.contentType = "text/plain";
    // The body stays empty; the target travels only in the Location header.
    reply.headers.append({"Location", location.toUtf8()});
    return reply;
}

FakeBackend::FakeBackend(QObject *parent)
    : QAbstractHttpServer(parent)
{
}

bool FakeBackend::start()
{
    // Port 0 asks the system for a free port; listen returns 0 on failure, which start reports as
    // false.
    m_port = listen(QHostAddress::LocalHost, 0);
    return m_port != 0;
}

QString FakeBackend::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void FakeBackend::setReply(const QString &path, const FakeReply &reply)
{
    m_routes.insert(path, [reply](const RecordedRequest &) { return reply; });
}

void FakeBackend::setHandler(const QString &path, Handler handler)
{
    m_routes.insert(path, std::move(handler));
}

void FakeBackend::removeRoute(const QString &path)
{
    m_routes.remove(path);
}

void FakeBackend::serveFolder(const QString &urlPrefix, const QString &folder)
{
    QString prefix = urlPrefix;
    // The prefix always ends in a slash, so "/files" serves "/files/a" but not "/filesX/a".
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    m_folders.append({prefix, folder});
}

void FakeBackend::loadFixtures(const QString &folder, const QString &pathPrefix)
{
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        FakeReply reply;
        reply.body = file.readAll();
        // With the default prefix, a file "login.json" answers "/functions/v1/login" with its
        // bytes, status 200 and the JSON content type.
        setReply(pathPrefix + QLatin1Char('/') + info.completeBaseName(), reply);
    }
}

QList<RecordedRequest> FakeBackend::requestsTo(const QString &path) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : m_requests)
        if (request.path == path)
            found.append(request);
    return found;
}

FakeReply FakeBackend::replyFor(const RecordedRequest &request) const
{
    // An exact route wins over any served folder.
    if (const auto route = m_routes.constFind(request.path); route != m_routes.constEnd())
        return (*route)(request);
    for (const auto &[prefix, folder] : m_folders) {
        if (!request.path.startsWith(prefix))
            continue;
        // A name that is empty or contains "..", or a file that will not open, stops the search
        // with the 404 instead of trying later folders.
        const QString relative = request.path.mid(prefix.size());
        // Only plain relative names below the folder.
        if (relative.isEmpty() || relative.contains(QLatin1String("..")))
            break;
        QFile file(QDir(folder).filePath(relative));
        if (!file.open(QIODevice::ReadOnly))
            break;
        return FakeReply::text(file.readAll(), 200, "application/octet-stream");
    }
    return FakeReply::error(404, QStringLiteral("Not found"));
}

bool FakeBackend::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest recorded;
    // The method is taken from the enum key name and upper-cased, so tests compare it against
    // forms like "POST".
    const QByteArray method = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method()));
    recorded.method = QString::fromLatin1(method).toUpper();
    recorded.path = request.url().path();
    recorded.rawQuery = request.url().query(QUrl::FullyEncoded);
    recorded.query = request.query();
    recorded.headers = request.headers();
    recorded.body = request.body();
    // The request is stored before the handler runs, so a handler or a slot can already see it in
    // requests().
    m_requests.append(recorded);

    const FakeReply reply = replyFor(recorded);
    // The signal fires before the reply is written.
    Q_EMIT requestReceived(recorded.path);
    // A hang reply writes nothing and leaves the socket open; returning true still marks the
    // request as handled.
    if (!reply.noAnswer)
        write(reply, request, socket);
    return true;
}

void FakeBackend::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Gives the same JSON 404 that an unmatched route gets.
    write(FakeReply::error(404, QStringLiteral("Not found")), request, socket);
}

namespace {

// The responder always sends a Content-Length; other framings go to the socket as they are.
void writeUnsized(const FakeReply &reply, QTcpSocket *socket)
{
    // The status line carries the text "Answer" whatever the code. The header block ends either by
    // announcing chunked encoding or by saying the connection will close.
    const bool chunked = reply.framing == FakeReply::Framing::Chunked;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Answer\r\n";
    if (!reply.contentType.isEmpty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto &[key, value] : reply.headers)
        head += key + ": " + value + "\r\n";
    head += chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "Connection: close\r\n\r\n";
    socket->write(head);
    constexpr qsizetype kChunk = 64 * 1024;
    // The body goes out in 64 KiB pieces. In chunked mode each piece is prefixed by its size in
    // hex, so 65536 bytes go out as "10000\r\n", the data, then "\r\n".
    for (qsizetype at = 0; at < reply.body.size(); at += kChunk) {
        const QByteArray piece = reply.body.mid(at, kChunk);
        if (chunked)
            socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            socket->write(piece);
    }
    // An endless reply stops here, with no final chunk and no close, so the client never sees the
    // body end.
    if (reply.endless)
        return;
    // A zero-length chunk ends a chunked body; an until-close body ends only when the server
    // disconnects.
    if (chunked)
        socket->write("0\r\n\r\n");
    else
        socket->disconnectFromHost();
}

} // namespace

void FakeBackend::write(const FakeReply &reply, const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Only Sized replies use the responder, which frames the answer with the Content-Length
    // written below.
    if (reply.framing != FakeReply::Framing::Sized) {
        writeUnsized(reply, socket);
        return;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    if (!reply.contentType.isEmpty())
        responder.writeHeader("Content-Type", reply.contentType);
    for (const auto &[key, value] : reply.headers)
        responder.writeHeader(key, value);
    // The length always matches the body, so a redirect sends Content-Length 0.
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

} // namespace testsupport
