#include "launcher/custom_code/download_service/file_transfer.h"

#include "launcher/custom_code/actions/arriving_crc32_check.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/game_file_request.h"
#include "launcher/custom_code/platform/file_replace.h"
#include "qv_commons/http_checks.h"
#include "qv_commons/web_address.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>

namespace {
constexpr qint64 kProgressIntervalMs = 33;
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
    void transferFinished(const qv::HttpResult &result);
    void logLeftTemp();
    void sendProgress(bool now);

    QNetworkAccessManager *m_network = nullptr;
    QPointer<qv::HttpFetch> m_fetch;
    std::shared_ptr<qv::FileSink> m_sink;
    quint64 m_id = 0;
    FileTransfer::Request m_request;
    Progress m_progress;
    Report m_report;
    qint64 m_received = 0;
    qint64 m_total = 0;
    qint64 m_unreported = 0;
    QElapsedTimer m_sinceProgress;
    // Sends the bytes a skipped report left, so a stall shows what is on disk.
    QTimer *m_pendingProgress = nullptr;
};

void FileTransferWorker::start(quint64 id, const FileTransfer::Request &request, Progress progress, Report report)
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    if (!m_pendingProgress) {
        m_pendingProgress = new QTimer(this);
        m_pendingProgress->setSingleShot(true);
        connect(m_pendingProgress, &QTimer::timeout, this, [this] { sendProgress(true); });
    }
    m_pendingProgress->stop();
    discard();  // one transfer at a time: an older one still going hands nothing back
    m_id = id;
    m_request = request;
    m_progress = std::move(progress);
    m_report = std::move(report);
    m_received = 0;
    m_total = 0;
    m_unreported = 0;
    m_sinceProgress.start();

    if (!isWebAddress(request.url)) {
        m_report(m_id, {QStringLiteral("%1 is not an http(s) address").arg(request.url.toDisplayString()), 0});
        return;
    }
    auto sink = std::make_shared<qv::FileSink>(request.tempPath, request.target, request.relativePath,
                                               &file_replace::replaceFile);
    auto *fetch = new qv::HttpFetch(m_network, gameFileRequest(request.url));
    // An error page is never written to the file.
    fetch->addCheck(std::make_shared<qv::ExpectedStatusCheck>());
    fetch->addCheck(std::make_shared<qv::SameOriginRedirectCheck>());
    fetch->addCheck(std::make_shared<ArrivingCrc32Check>(request.expectedSize, request.expectedHash));
    fetch->setSink(sink);
    m_sink = sink;
    fetch->setProgress([this](qint64 received, qint64 total) {
        m_unreported += received - m_received;
        m_received = received;
        m_total = total;
        sendProgress(false);
    });
    m_fetch = fetch;
    fetch->start([this](const qv::HttpResult &result) { transferFinished(result); });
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

void FileTransferWorker::logLeftTemp()
{
    if (m_sink && m_sink->leftTemp())
        logMessage(QStringLiteral("Error deleting file: ") + m_request.tempPath);
    m_sink.reset();
}

void FileTransferWorker::transferFinished(const qv::HttpResult &result)
{
    m_fetch = nullptr;
    m_unreported += result.received - m_received;
    m_received = result.received;
    QString error = gameFileTransferError(result);
    if (result.failure == qv::HttpResult::Failure::Transport && m_received > 0)
        error += QStringLiteral(" after %1 of %2 bytes").arg(m_received).arg(m_request.expectedSize);
    logLeftTemp();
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
    if (m_fetch) {
        // The fetch removes its temporary file.
        m_fetch->cancel();
        m_fetch = nullptr;
        logLeftTemp();
    }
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
