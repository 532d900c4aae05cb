/*
 * Implements the checks a fetch puts each answer through and the two places its body can go. Each
 * check returns an empty string to agree, or a reason to refuse. MemorySink appends the body into
 * one array, which is reserved once when its length is known. FileSink writes a temporary file and
 * renames it over the target on commit. On discard it closes and removes that file.
 */
#include "qv_commons/http_checks.h"

namespace qv {

namespace {
QString sizeText(qint64 bytes)
{
    constexpr qint64 mib = 1024 * 1024;
    // For example, 4194304 gives "4 MiB", while 5000000 gives "5000000 bytes".
    return bytes % mib == 0 ? QStringLiteral("%1 MiB").arg(bytes / mib) : QStringLiteral("%1 bytes").arg(bytes);
}

int portOf(const QUrl &url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}
} // namespace

QString SizeCapCheck::answerTooLarge(const QString &what, qint64 limit)
{
    return QStringLiteral("The answer to %1 is larger than %2").arg(what, sizeText(limit));
}

QString SizeCapCheck::onHead(const HttpHead &head)
{
    // An unknown length arrives as -1 and never passes the limit, so only the chunks can refuse
    // such an answer.
    return head.contentLength > m_limit ? m_refusal : QString();
}

QString SizeCapCheck::onChunk(QByteArrayView bytes, qint64 receivedBefore)
{
    // The chunk is counted before it is kept: with a limit of 100, 90 bytes before it and a
    // 20-byte chunk make 110, which is refused.
    return receivedBefore + bytes.size() > m_limit ? m_refusal : QString();
}

QString SameOriginRedirectCheck::onRedirect(const QUrl &from, const QUrl &to)
{
    const bool same = from.scheme().compare(to.scheme(), Qt::CaseInsensitive) == 0
                      && from.host().compare(to.host(), Qt::CaseInsensitive) == 0 && portOf(from) == portOf(to);
    return same ? QString() : QStringLiteral("refused a redirect to another address: ") + to.toDisplayString();
}

QString ExpectedStatusCheck::onHead(const HttpHead &head)
{
    return m_statuses.contains(head.status) ? QString() : QStringLiteral("Bad response: %1").arg(head.status);
}

void MemorySink::begin(const HttpHead &head)
{
    // Within the bound the body is held in one piece, not copied at each
    // growth; the room past its end lets a parser that reads in blocks past
    // the end (simdjson) take it as it is.
    if (head.contentLength > 0 && head.contentLength <= m_most && !head.encoded)
        m_body.reserve(head.contentLength + kSpareBytes);
}

bool MemorySink::write(QByteArrayView bytes, QString *error)
{
    Q_UNUSED(error);
    m_body.append(bytes);
    return true;
}

bool MemorySink::commit(QString *error)
{
    Q_UNUSED(error);
    return true;
}

void MemorySink::discard()
{
    m_body = QByteArray();
}

FileSink::FileSink(QString tempPath, QString target, QString name, ReplaceFile replace)
    : m_temp(tempPath), m_target(std::move(target)), m_name(std::move(name)), m_replace(std::move(replace))
{
}

bool FileSink::open(QString *error)
{
    constexpr int kOpenTries = 3;
    // A failed open returns at once with the file's error. A refused hold closes the file, and the
    // next try truncates it again. The third refusal returns false with the hold's own error.
    for (int tries = 1;; ++tries) {
        if (!m_temp.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            *error = QStringLiteral("Cannot write %1: %2").arg(m_temp.fileName(), m_temp.errorString());
            return false;
        }
        if (!m_hold || m_hold(m_temp, &m_kept, error))
            return true;
        m_temp.close();
        if (tries == kOpenTries)
            return false;
    }
}

bool FileSink::write(QByteArrayView bytes, QString *error)
{
    // QFile sets its error only for a write that wrote nothing, so after a
    // short write (a full disk) the rest is written again: it fails with the cause.
    const char *data = bytes.data();
    qint64 size = bytes.size();
    while (size > 0) {
        const qint64 written = m_temp.write(data, size);
        if (written <= 0) {
            *error = QStringLiteral("Cannot write %1 (%2): %3").arg(m_name, m_temp.fileName(), m_temp.errorString());
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool FileSink::commit(QString *error)
{
    // The error is read only after close, so a failure while closing also fails the commit.
    m_temp.close();
    if (m_temp.error() != QFileDevice::NoError) {
        *error = QStringLiteral("Cannot write %1: %2").arg(m_temp.fileName(), m_temp.errorString());
        return false;
    }
    QString why;
    if (!m_replace(m_temp.fileName(), m_target, &why)) {
        *error = QStringLiteral("Cannot replace %1: %2").arg(m_target, why);
        return false;
    }
    // The mark is released only after the rename, while the file already has the target's name.
    m_kept.reset();
    return true;
}

void FileSink::discard()
{
    if (m_temp.isOpen())
        m_temp.close();
    // A temp file that is already gone counts as removed; only one that exists and cannot be
    // deleted sets m_leftTemp.
    m_leftTemp = QFile::exists(m_temp.fileName()) && !QFile::remove(m_temp.fileName());
    m_kept.reset();
}

} // namespace qv
