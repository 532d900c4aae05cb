#pragma once
// A backend for tests: an HTTP server on 127.0.0.1 and a free port that answers
// from a route table (path -> reply or handler), can serve files from a folder,
// records every request, and can be told to fail (error status, a body that is
// not JSON, or no answer at all).
#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <utility>

namespace testsupport {

struct RecordedRequest
{
    QString method;
    QString path;
    QString rawQuery;  // as sent, still percent-encoded
    QUrlQuery query;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

struct FakeReply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;
    bool noAnswer = false;  // keep the connection open and never answer
    // How the body travels: with a Content-Length, in chunks, or until the
    // connection closes (no length at all).
    enum class Framing { Sized, Chunked, UntilClose };
    Framing framing = Framing::Sized;
    bool endless = false;  // chunked or until close: the answer never ends after the body

    static FakeReply json(const QJsonValue &value, int status = 200);
    static FakeReply text(const QByteArray &body, int status = 200, const QByteArray &type = "text/html");
    static FakeReply error(int status, const QString &message);  // {"error": message}
    static FakeReply hang();
    static FakeReply redirect(const QString &location, int status = 302);
};

class FakeBackend : public QAbstractHttpServer
{
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const RecordedRequest &)>;

    explicit FakeBackend(QObject *parent = nullptr);

    // Listens on 127.0.0.1 and a free port; false when that fails.
    bool start();
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    // Exact path (no query) -> reply. A later call replaces the route.
    void setReply(const QString &path, const FakeReply &reply);
    void setHandler(const QString &path, Handler handler);
    void removeRoute(const QString &path);
    // Files of folder answer under the URL prefix (e.g. "/files").
    void serveFolder(const QString &urlPrefix, const QString &folder);
    // Each "<name>.json" of the folder answers POST/GET <pathPrefix>/<name>.
    void loadFixtures(const QString &folder, const QString &pathPrefix = QStringLiteral("/functions/v1"));

    // Every request in arrival order.
    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;
    RecordedRequest lastRequest() const { return m_requests.isEmpty() ? RecordedRequest{} : m_requests.last(); }
    int requestCount() const { return int(m_requests.size()); }
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestReceived(const QString &path);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    FakeReply replyFor(const RecordedRequest &request) const;
    void write(const FakeReply &reply, const QHttpServerRequest &request, QTcpSocket *socket);

    quint16 m_port = 0;
    QHash<QString, Handler> m_routes;
    QList<std::pair<QString, QString>> m_folders;
    QList<RecordedRequest> m_requests;
};

} // namespace testsupport
