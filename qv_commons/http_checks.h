#pragma once
// The rules an HTTP answer can be held to, one check each, and the two places
// its bytes can go: memory (backend calls, manifests, the appcast, pictures)
// or a temporary file that replaces its target (game files).
#include "qv_commons/http_fetch.h"

#include <QFile>
#include <QList>
#include <memory>

namespace qv {

// Refuses an answer past limit bytes, by its Content-Length or by what arrived.
class SizeCapCheck : public HttpCheck
{
public:
    SizeCapCheck(qint64 limit, QString refusal) : m_limit(limit), m_refusal(std::move(refusal)) {}
    // "The answer to <what> is larger than 4 MiB"
    static QString answerTooLarge(const QString &what, qint64 limit);

    QString onHead(const HttpHead &head) override;
    QString onChunk(QByteArrayView bytes, qint64 receivedBefore) override;

private:
    qint64 m_limit;
    QString m_refusal;
};

// Refuses a redirect to another scheme, host or port: keys travel in the
// headers, and files come from the origin that listed them.
class SameOriginRedirectCheck : public HttpCheck
{
public:
    QString onRedirect(const QUrl &from, const QUrl &to) override;
};

// Refuses any other status, so an error page is never taken for the answer.
class ExpectedStatusCheck : public HttpCheck
{
public:
    explicit ExpectedStatusCheck(QList<int> statuses = {200}) : m_statuses(std::move(statuses)) {}
    // "Bad response: 404"
    QString onHead(const HttpHead &head) override;

private:
    QList<int> m_statuses;
};

// Holds the body in memory.
class MemorySink : public HttpSink
{
public:
    // most: the size the checks hold the answer to; bounds what is read ahead
    // and what is reserved.
    explicit MemorySink(qint64 most) : m_most(most) {}
    static constexpr qint64 kReadAheadBytes = 1024 * 1024;
    static constexpr qint64 kSpareBytes = 64;

    qint64 readAheadBytes() const override { return qMin(m_most + 1, kReadAheadBytes); }
    void begin(const HttpHead &head) override;
    bool write(QByteArrayView bytes, QString *error) override;
    bool commit(QString *error) override;
    void discard() override;
    // The body once committed; empty otherwise.
    QByteArray takeBody() { return std::exchange(m_body, {}); }

private:
    qint64 m_most;
    QByteArray m_body;
};

// Writes to a temporary file and, on commit, puts it in place of the target
// with replace (handed in: the platform's rename over a file). A discarded or
// failed file is removed.
class FileSink : public HttpSink
{
public:
    using ReplaceFile = std::function<bool(const QString &from, const QString &to, QString *error)>;
    // name: how the file is called in a write error ("Cannot write <name> (<temp>): ...").
    FileSink(QString tempPath, QString target, QString name, ReplaceFile replace);
    // Marks the temporary file once opened (handed in: the platform's mark of
    // a part file in use); `keep` holds the mark until the file has its
    // target's name or is removed. A refusal closes the file and the open is
    // tried again, a few times, before it fails with the refusal's reason.
    using HoldFile = std::function<bool(QFile &file, std::shared_ptr<void> *keep, QString *error)>;
    void setHoldFile(HoldFile hold) { m_hold = std::move(hold); }

    // The network thread holds no more than this ahead of a slow disk.
    static constexpr qint64 kReadAheadBytes = 4 * 1024 * 1024;
    qint64 readAheadBytes() const override { return kReadAheadBytes; }
    bool open(QString *error) override;
    bool write(QByteArrayView bytes, QString *error) override;
    bool commit(QString *error) override;
    void discard() override;
    // Whether a discarded temporary file could not be removed.
    bool leftTemp() const { return m_leftTemp; }

private:
    QFile m_temp;
    QString m_target;
    QString m_name;
    ReplaceFile m_replace;
    HoldFile m_hold;
    std::shared_ptr<void> m_kept;
    bool m_leftTemp = false;
};

} // namespace qv
