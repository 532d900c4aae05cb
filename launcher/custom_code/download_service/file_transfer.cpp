#include "launcher/custom_code/download_service/file_transfer.h"

#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/game_file_request.h"
#include "launcher/custom_code/platform/file_replace.h"
#include "qv_commons/web_address.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>

namespace {
constexpr qint64 kReadChunk = 256 * 1024;
constexpr qint64 kProgressIntervalMs = 33;

// QFile sets its error only for a write that wrote nothing, so after a short
// write (a full disk) the rest is written again: it fails with the cause.
bool writeWhole(QFile &file, const char *data, qint64 size)
{
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}
}

// Lives on the transfer thread.
class FileTransferWorker : public QObject
{
public:
    using Report = std::function<void(quint64 id, const FileTransfer::Outcome &)>;
    using Progress = std::function<void(quint64 id, qint64 received, qint64 total, qint64 newBytes)>;

    void start(quint64 id, const FileTransfer::Request &request, Progress progress, Report report);
    void discard();

private:
    void readAvailable();
    void transferFinished();
    void discardTemp();
    void sendProgress(bool now);

    QNetworkAccessManager *m_network = nullptr;
    QNetworkReply *m_reply = nullptr;
    quint64 m_id = 0;
    FileTransfer::Request m_request;
    Progress m_progress;
    Report m_report;
    QFile m_temp;
    QByteArray m_buffer;
    quint32 m_crc = 0;
    qint64 m_received = 0;
    qint64 m_total = 0;
    qint64 m_unreported = 0;
    QElapsedTimer m_sinceProgress;
    // Sends the bytes a skipped report left, so a stall shows what is on disk.
    QTimer *m_pendingProgress = nullptr;
    QString m_transferError;
};

void FileTransferWorker::start(quint64 id, const FileTransfer::Request &request, Progress progress, Report report)
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    if (m_buffer.isEmpty())
        m_buffer.resize(kReadChunk);
    if (!m_pendingProgress) {
        m_pendingProgress = new QTimer(this);
        m_pendingProgress->setSingleShot(true);
        connect(m_pendingProgress, &QTimer::timeout, this, [this] { sendProgress(true); });
    }
    m_pendingProgress->stop();
    m_id = id;
    m_request = request;
    m_progress = std::move(progress);
    m_report = std::move(report);
    m_crc = 0;
    m_received = 0;
    m_total = 0;
    m_unreported = 0;
    m_transferError.clear();
    m_sinceProgress.start();

    if (!isWebAddress(request.url)) {
        m_report(m_id, {QStringLiteral("%1 is not an http(s) address").arg(request.url.toDisplayString()), 0});
        return;
    }
    m_temp.setFileName(request.tempPath);
    if (!m_temp.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_report(m_id, {QStringLiteral("Cannot write %1: %2").arg(m_temp.fileName(), m_temp.errorString()), 0});
        return;
    }
    m_reply = m_network->get(gameFileRequest(request.url));
    connect(m_reply, &QNetworkReply::readyRead, this, &FileTransferWorker::readAvailable);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64, qint64 total) {
        m_total = total;
    });
    connect(m_reply, &QNetworkReply::finished, this, &FileTransferWorker::transferFinished);
}

void FileTransferWorker::sendProgress(bool now)
{
    if (!now && m_sinceProgress.elapsed() < kProgressIntervalMs) {
        if (!m_pendingProgress->isActive())
            m_pendingProgress->start(int(kProgressIntervalMs));
        return;
    }
    m_pendingProgress->stop();
    m_sinceProgress.restart();
    if (m_progress)
        m_progress(m_id, m_received, m_total, m_unreported);
    m_unreported = 0;
}

void FileTransferWorker::readAvailable()
{
    if (!m_reply || !m_transferError.isEmpty())
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        return;  // an error page is never written to the file
    for (;;) {
        const qint64 n = m_reply->read(m_buffer.data(), m_buffer.size());
        if (n <= 0)
            break;
        if (m_received + n > m_request.expectedSize) {
            m_transferError = QStringLiteral("the server sent more than the %1 bytes listed")
                                  .arg(m_request.expectedSize);
            m_reply->abort();
            return;
        }
        if (!writeWhole(m_temp, m_buffer.constData(), n)) {
            m_transferError = QStringLiteral("Cannot write %1 (%2): %3")
                                  .arg(m_request.relativePath, m_temp.fileName(), m_temp.errorString());
            m_reply->abort();
            return;
        }
        m_crc = crc32Update(m_crc, QByteArrayView(m_buffer.constData(), n));
        m_received += n;
        m_unreported += n;
    }
    sendProgress(false);
}

void FileTransferWorker::transferFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    readAvailable();
    m_reply = nullptr;
    reply->deleteLater();
    QString error = m_transferError;
    if (error.isEmpty()) {
        error = gameFileTransferError(reply);
        if (!error.isEmpty() && m_received > 0)
            error += QStringLiteral(" after %1 of %2 bytes").arg(m_received).arg(m_request.expectedSize);
    }
    if (error.isEmpty() && (m_received != m_request.expectedSize
                            || !crc32TextsMatch(crc32Text(m_crc), m_request.expectedHash))) {
        error = QStringLiteral("arrived damaged: %1 bytes with CRC-32 %2, the manifest lists %3 bytes with %4")
                    .arg(m_received)
                    .arg(crc32Text(m_crc))
                    .arg(m_request.expectedSize)
                    .arg(m_request.expectedHash);
    }
    if (error.isEmpty()) {
        m_temp.close();
        if (m_temp.error() != QFileDevice::NoError)
            error = QStringLiteral("Cannot write %1: %2").arg(m_temp.fileName(), m_temp.errorString());
    }
    if (error.isEmpty() && !file_replace::replaceFile(m_temp.fileName(), m_request.target, &error))
        error = QStringLiteral("Cannot replace %1: %2").arg(m_request.target, error);
    if (!error.isEmpty())
        discardTemp();
    sendProgress(true);
    const Report report = std::move(m_report);
    m_report = nullptr;
    m_progress = nullptr;
    if (report)
        report(m_id, {error, m_received});
}

void FileTransferWorker::discard()
{
    m_report = nullptr;
    m_progress = nullptr;
    if (m_reply) {
        dropReply(m_reply, this);
        discardTemp();
    }
}

void FileTransferWorker::discardTemp()
{
    if (m_temp.isOpen())
        m_temp.close();
    if (!m_temp.fileName().isEmpty() && QFile::exists(m_temp.fileName()) && !QFile::remove(m_temp.fileName()))
        logMessage(QStringLiteral("Error deleting file: ") + m_temp.fileName());
}

FileTransfer::FileTransfer(QObject *parent) : QObject(parent) {}

FileTransfer::~FileTransfer()
{
    if (!m_thread)
        return;
    discard();
    m_thread->quit();
    m_thread->wait();  // the loop ends at once: a transfer holds no blocking call
    delete m_thread;
}

void FileTransfer::start(const Request &request, ProgressCallback progress, DoneCallback done)
{
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("file transfer"));
        m_worker = new FileTransferWorker;
        m_worker->moveToThread(m_thread);
        connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread->start();
    }
    const quint64 id = ++m_current;
    QPointer<FileTransfer> self(this);
    // Both hand-backs are queued to this object and dropped once a newer
    // transfer started or this one was discarded.
    auto onProgress = [self, progress](quint64 of, qint64 received, qint64 total, qint64 newBytes) {
        QMetaObject::invokeMethod(self, [self, of, progress, received, total, newBytes] {
            if (self && self->m_current == of && progress)
                progress(received, total, newBytes);
        }, Qt::QueuedConnection);
    };
    auto onDone = [self, done](quint64 of, const Outcome &outcome) {
        QMetaObject::invokeMethod(self, [self, of, done, outcome] {
            if (self && self->m_current == of && done)
                done(outcome);
        }, Qt::QueuedConnection);
    };
    FileTransferWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, id, request, onProgress, onDone] {
        worker->start(id, request, onProgress, onDone);
    }, Qt::QueuedConnection);
}

void FileTransfer::discard()
{
    if (!m_thread)
        return;
    ++m_current;  // whatever the old transfer still hands back is dropped
    FileTransferWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->discard(); }, Qt::BlockingQueuedConnection);
}
