#pragma once
// The one HTTP request: backend calls, manifests and game files are each a
// request, a set of checks and a sink. A check sees the head, each chunk as it
// arrives and the end; any check may refuse, which stops the transfer. The sink
// takes the bytes and is committed only when every check agreed at the end,
// else it is discarded. A fetch lives on the thread of the network manager it
// is given and ends once, with one result.
//
// The fetch asks for gzip or deflate itself and inflates the body: Qt's own
// inflating takes a stream cut short for a shorter answer. It holds its own
// queue per host, so its clocks start when the request is sent, not while it
// waits behind others for one of Qt's connections. It hands on at most a
// megabyte (inflated) in one turn of its thread's event loop, so a body that
// inflates forty times over never holds that thread up.

#include "qv_commons/host_queue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QHttpMultiPart;
class QNetworkAccessManager;

namespace qv {

class HttpInflater;

// What the final answer (after the redirects followed) says of itself.
struct HttpHead
{
    int status = 0;
    // -1 when the answer gives none.
    qint64 contentLength = -1;
    // A Content-Encoding: the length counts other bytes than the ones that arrive.
    bool encoded = false;
};

// One rule an answer must keep. Each hook returns why the answer is refused,
// or "" to go on.
class HttpCheck
{
public:
    virtual ~HttpCheck() = default;
    virtual QString onRedirect(const QUrl &from, const QUrl &to)
    {
        Q_UNUSED(from);
        Q_UNUSED(to);
        return {};
    }
    virtual QString onHead(const HttpHead &head)
    {
        Q_UNUSED(head);
        return {};
    }
    // receivedBefore: the bytes of this answer that came before these.
    virtual QString onChunk(QByteArrayView bytes, qint64 receivedBefore)
    {
        Q_UNUSED(bytes);
        Q_UNUSED(receivedBefore);
        return {};
    }
    // The answer arrived whole as far as the transfer knows.
    virtual QString onEnd(qint64 received)
    {
        Q_UNUSED(received);
        return {};
    }
};

// Where the bytes go. open() before the request is sent, begin() at the head,
// write() for each chunk, then commit() once every check agreed or discard().
class HttpSink
{
public:
    virtual ~HttpSink() = default;
    // What the network thread may hold ahead of the sink; 0 for no bound.
    virtual qint64 readAheadBytes() const { return 0; }
    virtual bool open(QString *error)
    {
        Q_UNUSED(error);
        return true;
    }
    virtual void begin(const HttpHead &head) { Q_UNUSED(head); }
    virtual bool write(QByteArrayView bytes, QString *error) = 0;
    virtual bool commit(QString *error) = 0;
    virtual void discard() = 0;
};

struct HttpResult
{
    enum class Failure {
        None,
        Refused,   // a check refused the answer (error: the check's reason)
        Sink,      // the sink could not open, write or commit (error: why)
        Transport  // no whole answer arrived, or its body could not be decoded (error: what happened)
    };
    Failure failure = Failure::None;
    // 0 when no answer head arrived.
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Why it failed; for an answer with an error status, the network's text for it.
    QString error;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    qint64 received = 0;

    bool ok() const { return failure == Failure::None; }
    QByteArray header(const QByteArray &name) const;
};

class HttpFetch : public HostQueueEntry
{
public:
    using Done = std::function<void(const HttpResult &)>;
    // total is -1 while the size is not known.
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // Made on the thread that owns network. A redirect is followed only when
    // every check agrees, never from https to http, and at most kMaxRedirects times.
    HttpFetch(QNetworkAccessManager *network, QNetworkRequest request);
    ~HttpFetch() override;

    // GET unless set; multipart goes to the reply.
    void setMethod(const QByteArray &method, const QByteArray &body = {});
    void setMultipart(const QByteArray &method, QHttpMultiPart *multipart);
    void addCheck(std::shared_ptr<HttpCheck> check);
    void setSink(std::shared_ptr<HttpSink> sink);
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // Ends the fetch this long after Qt sent it (or, unsent, after it was
    // handed over), however steadily bytes arrive.
    void setDeadline(int ms) { m_deadlineMs = ms; }

    // Every fetch ends ("timed out") when less than kStallLeastBytes come or go
    // within one stall window: a body trickling at a byte a second, or a head
    // that never ends, holds nothing for good.
    static constexpr int kStallWindowMs = 30000;
    static constexpr qint64 kStallLeastBytes = 4 * 1024;
    static constexpr int kMaxRedirects = 5;
    // Tests shorten the window of the fetches started after; 0 restores it.
    static void setStallWindowForTesting(int ms);

    // Sends the request; done runs once on this thread, after which the fetch
    // deletes itself.
    void start(Done done);
    // Ends the fetch at once: done never runs, the sink is discarded.
    void cancel();

    // Network-level failures (refused, time-out, ...) give no answer; HTTP
    // error statuses are answers.
    static bool isTransportError(QNetworkReply::NetworkError error);

private:
    // Its place in the host's queue.
    QString queueHost() const override { return m_host; }
    bool queueEnded() const override { return m_ended; }
    // Hands the request to the network: the host has a free connection.
    void sendNow() override;
    // Ends a fetch whose manager has gone: done never runs.
    void queueGone() override;

    // Gives the host's connection to the next fetch waiting for it.
    void leaveHost();
    // Ends the reply and discards the sink; nothing more is handed back.
    void drop();
    // Asks every check in turn; the first refusal stops the reply.
    bool allAgree(const std::function<QString(HttpCheck &)> &ask);
    void refuse(const QString &why);
    // Ends the reply as timed out; the reason is the fetch's error.
    void timeOut(const QString &why);
    void checkStall();
    // The network's failure in words that say what happened.
    QString transportError(QNetworkReply *reply) const;
    // Sends the request to the redirect's address, or says why not; false when not followed.
    bool followRedirect(QNetworkReply *reply);
    // Makes the reply for the request as it now stands (the first or a redirect's).
    void sendHop();
    // Whether the reply's head is the answer's, not a redirect's or none.
    bool isAnswerHead() const;
    bool takeHead();
    // Reads and hands on at most kTurnBytes, then leaves the rest to the next turn.
    void readAvailable();
    void readNextTurn();
    // Hands inflated (or plain) bytes to the checks and the sink; false once refused.
    bool take(QByteArrayView bytes);
    void undecodable(const QString &why);
    void transferFinished();
    void end(HttpResult result);

    QNetworkAccessManager *m_network;
    QNetworkRequest m_request;
    QByteArray m_method = "GET";
    QByteArray m_body;
    QHttpMultiPart *m_multipart = nullptr;
    std::vector<std::shared_ptr<HttpCheck>> m_checks;
    std::shared_ptr<HttpSink> m_sink;
    Progress m_progress;
    Done m_done;
    int m_deadlineMs = 0;
    QPointer<QNetworkReply> m_reply;
    QUrl m_current;
    bool m_headTaken = false;
    qint64 m_total = -1;
    qint64 m_received = 0;
    // What came on the wire (before inflating), which the stall rule counts.
    qint64 m_wireReceived = 0;
    qint64 m_sent = 0;
    qint64 m_sentBeforeHop = 0;
    bool m_sentForm = false;
    qint64 m_movedAtLastLook = 0;
    int m_stallWindowMs = 0;
    // Since the last look at the stall rule.
    QElapsedTimer m_sinceLook;
    QElapsedTimer m_sinceDeadline;
    // The addresses this fetch was sent to, the first one and each redirect's.
    QList<QUrl> m_visited;
    QByteArray m_chunk;
    // What of m_chunk is read but not yet handed on.
    qsizetype m_heldFrom = 0;
    qsizetype m_heldTo = 0;
    bool m_nextTurnPosted = false;
    // The transfer finished while bytes were still held: it ends once they are read.
    bool m_endWhenRead = false;
    QString m_refusal;
    QString m_timeout;
    QString m_decodeError;
    QString m_redirectError;
    // The answer's Content-Encoding when it is not identity.
    QByteArray m_encoding;
    std::unique_ptr<HttpInflater> m_inflater;
    QString m_host;
    QPointer<HostQueue> m_queue;
    QString m_sinkError;
    bool m_ended = false;
};

} // namespace qv
