#include "qv_commons/http_fetch.h"

#include "qv_commons/http_inflater.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QTimer>

#include <atomic>

namespace qv {

namespace {
constexpr qint64 kReadChunk = 256 * 1024;
// Bytes handed on in one turn of the event loop: a few milliseconds of
// inflating and writing.
constexpr qint64 kTurnBytes = 1024 * 1024;
std::atomic<int> g_stallWindowMs{HttpFetch::kStallWindowMs};

QString seconds(int ms)
{
    return QString::number(ms / 1000.0);
}

// A timer that fires more than half late found this thread busy, not the
// other side slow: what came meanwhile still waits in our queue.
bool cameLate(QElapsedTimer &since, int windowMs)
{
    return since.restart() > windowMs + windowMs / 2;
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}
} // namespace

QByteArray HttpResult::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool HttpFetch::isTransportError(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError)
        return false;
    // Qt reports 400 as ProtocolInvalidOperationError; that one is an answer.
    const int code = int(error);
    return code < 200 || error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

void HttpFetch::setStallWindowForTesting(int ms)
{
    g_stallWindowMs = ms > 0 ? ms : kStallWindowMs;
}

HttpFetch::HttpFetch(QNetworkAccessManager *network, QNetworkRequest request)
    : m_network(network), m_request(std::move(request))
{
}

HttpFetch::~HttpFetch()
{
    drop();
    delete m_multipart;  // still ours when the fetch never started
}

void HttpFetch::leaveHost()
{
    if (m_queue)
        m_queue->leave(this);
    m_queue = nullptr;
}

void HttpFetch::queueGone()
{
    m_queue = nullptr;
    if (m_ended)
        return;
    m_ended = true;
    m_done = nullptr;
    if (m_sink)
        m_sink->discard();
    deleteLater();
}

void HttpFetch::drop()
{
    leaveHost();
    m_done = nullptr;
    m_progress = nullptr;
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_sink && !m_ended)
        m_sink->discard();
    m_ended = true;
}

void HttpFetch::setMethod(const QByteArray &method, const QByteArray &body)
{
    m_method = method;
    m_body = body;
}

void HttpFetch::setMultipart(const QByteArray &method, QHttpMultiPart *multipart)
{
    m_method = method;
    m_multipart = multipart;
}

void HttpFetch::addCheck(std::shared_ptr<HttpCheck> check)
{
    m_checks.push_back(std::move(check));
}

void HttpFetch::setSink(std::shared_ptr<HttpSink> sink)
{
    m_sink = std::move(sink);
}

void HttpFetch::start(Done done)
{
    m_done = std::move(done);
    QString error;
    if (m_sink && !m_sink->open(&error)) {
        delete m_multipart;
        m_multipart = nullptr;
        HttpResult result;
        result.failure = HttpResult::Failure::Sink;
        result.error = error;
        // Ends after start() returned, as every other fetch does.
        QMetaObject::invokeMethod(this, [this, result] { end(result); }, Qt::QueuedConnection);
        return;
    }
    const QUrl url = m_request.url();
    m_host = url.scheme().toLower() + QLatin1String("://") + url.host().toLower() + QLatin1Char(':')
             + QString::number(url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
    m_queue = HostQueue::of(m_network);
    m_queue->enter(this);
}

void HttpFetch::sendNow()
{
    if (m_ended)
        return;
    // The manager went while this waited for the host.
    if (!m_queue) {
        queueGone();
        return;
    }
    m_current = m_request.url();
    m_visited = {m_current.adjusted(QUrl::NormalizePathSegments)};
    // Each redirect is a reply of its own, followed here: Qt 6.4's own
    // following repeats a hop and loses the answer after two.
    m_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Asked for by us, so Qt hands the body over as it came and we inflate it.
    m_request.setRawHeader("Accept-Encoding", "gzip, deflate");
    m_stallWindowMs = g_stallWindowMs;
    auto *stall = new QTimer(this);
    connect(stall, &QTimer::timeout, this, &HttpFetch::checkStall);
    stall->start(m_stallWindowMs);
    m_sinceLook.start();
    sendHop();
    // The deadline measures the other side: it starts again once Qt has the
    // request on the wire (Qt sends it from this thread's queue), and one that
    // comes more than half late found this thread busy, so it starts anew.
    if (m_deadlineMs > 0) {
        auto *deadline = new QTimer(this);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, deadline] {
            if (cameLate(m_sinceDeadline, m_deadlineMs)) {
                deadline->start(m_deadlineMs);
                return;
            }
            timeOut(QStringLiteral("timed out: no whole answer within %1 s").arg(seconds(m_deadlineMs)));
        });
        connect(m_reply, &QNetworkReply::requestSent, deadline,
                [this, deadline] {
                    m_sinceDeadline.start();
                    deadline->start(m_deadlineMs);
                },
                Qt::SingleShotConnection);
        m_sinceDeadline.start();
        deadline->start(m_deadlineMs);
    }
}

void HttpFetch::sendHop()
{
    if (m_multipart) {
        m_reply = m_network->sendCustomRequest(m_request, m_method, m_multipart);
        m_multipart->setParent(m_reply);
        m_multipart = nullptr;
        m_sentForm = true;
    } else if (m_method == "GET") {
        m_reply = m_network->get(m_request);
    } else if (m_method == "DELETE") {
        m_reply = m_network->deleteResource(m_request);
    } else {
        m_reply = m_network->sendCustomRequest(m_request, m_method, m_body);
    }
    // The network thread reads no further ahead than the sink wants: without a
    // bound it keeps receiving (and the server keeps sending) while this
    // thread is busy, or past a limit that stops the answer anyway.
    if (m_sink && m_sink->readAheadBytes() > 0)
        m_reply->setReadBufferSize(m_sink->readAheadBytes());
    connect(m_reply, &QNetworkReply::uploadProgress, this,
            [this](qint64 sent, qint64) { m_sent = m_sentBeforeHop + sent; });
    // A manager deleted with its replies ends the fetch without an answer.
    connect(m_reply, &QObject::destroyed, this, [this] {
        if (m_ended)
            return;
        leaveHost();
        m_ended = true;
        m_done = nullptr;
        if (m_sink)
            m_sink->discard();
        deleteLater();
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (isAnswerHead())
            takeHead();
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpFetch::readAvailable);
    // A compressed body's length counts other bytes than the inflated ones handed on.
    connect(m_reply, &QNetworkReply::downloadProgress, this,
            [this](qint64, qint64 total) { m_total = m_encoding.isEmpty() ? total : -1; });
    connect(m_reply, &QNetworkReply::finished, this, &HttpFetch::transferFinished);
}

void HttpFetch::cancel()
{
    drop();
    deleteLater();
}

bool HttpFetch::allAgree(const std::function<QString(HttpCheck &)> &ask)
{
    for (const auto &check : m_checks) {
        const QString why = ask(*check);
        if (!why.isEmpty()) {
            refuse(why);
            return false;
        }
    }
    return true;
}

void HttpFetch::refuse(const QString &why)
{
    if (!m_refusal.isEmpty() || !m_reply)
        return;
    m_refusal = why;
    m_reply->abort();
}

void HttpFetch::timeOut(const QString &why)
{
    if (!m_refusal.isEmpty() || !m_timeout.isEmpty() || !m_reply)
        return;
    m_timeout = why;
    m_reply->abort();
}

void HttpFetch::checkStall()
{
    const qint64 moved = m_wireReceived + m_sent;
    // A late look starts the window anew.
    const bool late = cameLate(m_sinceLook, m_stallWindowMs);
    if (!late && moved - m_movedAtLastLook < kStallLeastBytes)
        timeOut(QStringLiteral("timed out: less than %1 KiB arrived in %2 s")
                    .arg(kStallLeastBytes / 1024)
                    .arg(seconds(m_stallWindowMs)));
    m_movedAtLastLook = moved;
}

QString HttpFetch::transportError(QNetworkReply *reply) const
{
    switch (reply->error()) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError: {
        // Our own aborts carry their reason; this one is Qt's transfer time-out.
        // Its clock counts no byte of a head, so a head that trickles runs it out.
        const int silence = m_request.transferTimeout() > 0 ? m_request.transferTimeout() : m_network->transferTimeout();
        if (silence > 0 && !m_headTaken)
            return QStringLiteral("timed out: the answer's head did not arrive whole within %1 s").arg(seconds(silence));
        if (silence > 0)
            return QStringLiteral("timed out: nothing arrived for %1 s").arg(seconds(silence));
        break;
    }
    default:
        break;
    }
    return reply->errorString();
}

bool HttpFetch::followRedirect(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl to = m_current.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
    const QString scheme = to.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        m_redirectError = QStringLiteral("refused a redirect to a non-http address: ") + to.toDisplayString();
        return false;
    }
    if (m_current.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && scheme != QLatin1String("https")) {
        m_refusal = QStringLiteral("refused a redirect to a less safe address: ") + to.toDisplayString();
        return false;
    }
    if (m_visited.contains(to.adjusted(QUrl::NormalizePathSegments))) {
        m_refusal = QStringLiteral("too many redirects: a loop back to ") + to.toDisplayString();
        return false;
    }
    if (m_visited.size() > kMaxRedirects) {
        m_refusal = QStringLiteral("too many redirects (more than %1)").arg(kMaxRedirects);
        return false;
    }
    const bool sameMethod = status == 307 || status == 308;
    // A form is gone with the reply that sent it.
    if (sameMethod && m_sentForm) {
        m_refusal = QStringLiteral("refused a redirect that would send the form again: ") + to.toDisplayString();
        return false;
    }
    for (const auto &check : m_checks) {
        m_refusal = check->onRedirect(m_current, to);
        if (!m_refusal.isEmpty())
            return false;
    }
    m_current = to;
    m_visited.append(to.adjusted(QUrl::NormalizePathSegments));
    m_request.setUrl(to);
    // As browsers do: only 307 and 308 repeat the method and its body.
    if (!sameMethod && m_method != "HEAD" && m_method != "GET") {
        m_method = "GET";
        m_body.clear();
        m_sentForm = false;
        m_request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        m_request.setHeader(QNetworkRequest::ContentLengthHeader, QVariant());
    }
    m_sentBeforeHop = m_sent;
    sendHop();
    return true;
}

bool HttpFetch::isAnswerHead() const
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A redirect's head is not the answer's; redirected() decides on it. Qt
    // shows 100 as the status of a transfer that failed before its answer.
    return status >= 200 && !(isRedirectStatus(status) && m_reply->hasRawHeader("Location"));
}

bool HttpFetch::takeHead()
{
    if (m_headTaken)
        return m_refusal.isEmpty();
    m_headTaken = true;
    HttpHead head;
    head.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    head.contentLength = length.isValid() ? length.toLongLong() : -1;
    const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
    head.encoded = !encoding.isEmpty() && encoding != "identity";
    if (head.encoded) {
        m_encoding = encoding;
        m_total = -1;
        if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate")
            m_inflater = std::make_unique<HttpInflater>(
                encoding, m_reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool());
    }
    if (!allAgree([&](HttpCheck &check) { return check.onHead(head); }))
        return false;
    if (m_sink)
        m_sink->begin(head);
    return true;
}

void HttpFetch::readAvailable()
{
    // A turn already waits: reading now would hand on twice in one pass of the event loop.
    if (m_nextTurnPosted)
        return;
    if (!m_reply || !m_refusal.isEmpty() || !m_sinkError.isEmpty() || !m_decodeError.isEmpty() || !m_timeout.isEmpty()
        || !isAnswerHead() || !takeHead())
        return;
    // What this turn hands on; the rest waits for the next turn of the event
    // loop, so a body that inflates forty times over never holds up the thread.
    qint64 room = kTurnBytes;
    while (room > 0) {
        if (m_heldFrom == m_heldTo) {
            // One buffer for every chunk: a game file of gigabytes costs no allocation per read.
            const qint64 want = qMin(m_reply->bytesAvailable(), kReadChunk);
            if (want <= 0)
                break;
            if (m_chunk.size() < want)
                m_chunk.resize(want);
            const qint64 n = m_reply->read(m_chunk.data(), want);
            if (n <= 0)
                break;
            m_wireReceived += n;
            m_heldFrom = 0;
            m_heldTo = n;
        }
        const QByteArrayView chunk(m_chunk.constData() + m_heldFrom, m_heldTo - m_heldFrom);
        if (!m_encoding.isEmpty() && !m_inflater) {
            undecodable(QStringLiteral("it is compressed as ") + QString::fromLatin1(m_encoding.left(100)));
            return;
        }
        if (m_inflater) {
            const HttpInflater::Fed fed = m_inflater->feed(chunk, [this, &room](QByteArrayView bytes) {
                room -= bytes.size();
                return take(bytes);
            }, room);
            m_heldFrom += fed.used;
            if (!fed.error.isEmpty())
                undecodable(fed.error);
            if (!fed.error.isEmpty() || !m_refusal.isEmpty() || !m_sinkError.isEmpty())
                return;
        } else {
            m_heldFrom = m_heldTo;
            if (!take(chunk))
                return;
            room -= chunk.size();
        }
    }
    if (room <= 0 && m_reply && (m_heldFrom < m_heldTo || m_reply->bytesAvailable() > 0))
        readNextTurn();
    if (m_progress)
        m_progress(m_received, m_total);
}

void HttpFetch::readNextTurn()
{
    if (m_nextTurnPosted)
        return;
    m_nextTurnPosted = true;
    QMetaObject::invokeMethod(this, [this] {
        m_nextTurnPosted = false;
        if (m_endWhenRead)
            transferFinished();
        else
            readAvailable();
    }, Qt::QueuedConnection);
}

bool HttpFetch::take(QByteArrayView bytes)
{
    if (!allAgree([&](HttpCheck &check) { return check.onChunk(bytes, m_received); }))
        return false;
    if (m_sink && !m_sink->write(bytes, &m_sinkError)) {
        m_reply->abort();
        return false;
    }
    m_received += bytes.size();
    return true;
}

void HttpFetch::undecodable(const QString &why)
{
    if (!m_refusal.isEmpty() || !m_decodeError.isEmpty() || !m_reply)
        return;
    m_decodeError = QStringLiteral("the answer could not be decoded: ") + why;
    m_reply->abort();
}

void HttpFetch::transferFinished()
{
    if (!m_reply)
        return;
    // What a failed transfer left unread is no answer: its head is not shown to the checks.
    if (!isTransportError(m_reply->error())) {
        readAvailable();
        // The answer ends once what it left is read, a turn at a time.
        if (m_nextTurnPosted) {
            m_endWhenRead = true;
            return;
        }
    }
    QNetworkReply *reply = m_reply;
    reply->disconnect(this);
    reply->deleteLater();
    if (m_refusal.isEmpty() && m_sinkError.isEmpty() && m_decodeError.isEmpty() && m_timeout.isEmpty()
        && !isTransportError(reply->error()) && !isAnswerHead() && reply->hasRawHeader("Location")) {
        m_reply = nullptr;
        if (followRedirect(reply))
            return;
        m_reply = reply;
    }

    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.status = status.toInt();
    for (const auto &pair : reply->rawHeaderPairs())
        result.headers.append({pair.first, pair.second});
    result.networkError = reply->error();
    result.received = m_received;

    auto fail = [&result](HttpResult::Failure failure, const QString &error) {
        result.failure = failure;
        result.error = error;
    };
    if (!m_refusal.isEmpty()) {
        fail(HttpResult::Failure::Refused, m_refusal);
    } else if (!m_redirectError.isEmpty()) {
        fail(HttpResult::Failure::Transport, m_redirectError);
    } else if (!m_sinkError.isEmpty()) {
        fail(HttpResult::Failure::Sink, m_sinkError);
    } else if (!m_decodeError.isEmpty()) {
        fail(HttpResult::Failure::Transport, m_decodeError);
    } else if (!m_timeout.isEmpty()) {
        fail(HttpResult::Failure::Transport, m_timeout);
        result.networkError = QNetworkReply::TimeoutError;
    } else if (!status.isValid() || isTransportError(reply->error())) {
        fail(HttpResult::Failure::Transport, transportError(reply));
        if (reply->error() == QNetworkReply::OperationCanceledError)
            result.networkError = QNetworkReply::TimeoutError;
    } else if (result.status < 200) {
        // Qt ends a transfer whose connection closed before any answer (seen
        // in redirect loops) with no error and its placeholder status 100.
        fail(HttpResult::Failure::Transport,
             m_visited.size() > 1 ? QStringLiteral("no answer arrived after %1 redirects").arg(m_visited.size() - 1)
                                  : QStringLiteral("no answer arrived"));
    } else if (reply->error() != QNetworkReply::NoError && result.status < 400) {
        // Qt derives an error from the status only for 4xx and 5xx; any other
        // is the body's own: a compressed body that does not inflate, or
        // inflates past Qt's bomb limit, arrives as nothing.
        QString why = reply->errorString();
        // Qt names no reason for a body that inflates past its bomb limit.
        while (why.endsWith(QLatin1Char(' ')) || why.endsWith(QLatin1Char(':')))
            why.chop(1);
        fail(HttpResult::Failure::Transport, reply->error() == QNetworkReply::UnknownContentError
                                                 ? QStringLiteral("the answer could not be decoded: ") + why
                                                 : why);
    } else if (const QString cut = m_inflater ? m_inflater->finish() : QString(); !cut.isEmpty()) {
        // The transfer ended well, but the body's own stream says it is short.
        fail(HttpResult::Failure::Transport, QStringLiteral("the answer could not be decoded: ") + cut);
    } else {
        // An answer without a body never showed its head to the checks.
        takeHead();
        QString why = m_refusal;
        for (auto it = m_checks.begin(); why.isEmpty() && it != m_checks.end(); ++it)
            why = (*it)->onEnd(m_received);
        QString sinkError;
        if (!why.isEmpty())
            fail(HttpResult::Failure::Refused, why);
        else if (m_sink && !m_sink->commit(&sinkError))
            fail(HttpResult::Failure::Sink, sinkError);
        else if (reply->error() != QNetworkReply::NoError)
            result.error = reply->errorString();
    }
    m_reply = nullptr;
    end(result);
}

void HttpFetch::end(HttpResult result)
{
    leaveHost();
    if (m_ended)
        return;
    if (m_sink && !result.ok())
        m_sink->discard();
    m_ended = true;
    const Done done = std::move(m_done);
    m_done = nullptr;
    m_progress = nullptr;
    deleteLater();
    if (done)
        done(result);
}

} // namespace qv
