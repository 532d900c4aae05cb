/*
 * Runs game-file downloads on a thread of their own through a worker object and sends their
 * results back to the owner's thread. FileTransfer's start, add and discard queue calls onto
 * FileTransferWorker, which fetches the queued requests one after another. Each progress tick or
 * file outcome is written into a mutex-guarded Mailbox the two share, and only the first write
 * since the last delivery queues a deliver() call, which empties the mailbox into the callbacks. A
 * batch number handed out by start tags all of it, so whatever an ended batch still produces is
 * dropped on both sides.
 */
#include "launcher/custom_code/download_service/file_transfer.h"

#include "launcher/custom_code/actions/arriving_crc32_check.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/game_file_request.h"
#include "launcher/custom_code/platform/file_replace.h"
#include "launcher/custom_code/platform/part_file_hold.h"
#include "qv_commons/http_checks.h"
#include "qv_commons/web_address.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {
// 33 ms between progress reports gives about 30 a second; quicker ticks are merged into the next
// report.
constexpr qint64 kProgressIntervalMs = 33;
}

// What the transfer thread has to tell the caller's thread and it has not yet
// taken: one queued delivery carries everything that piled up meanwhile.
struct FileTransfer::Mailbox
{
    QMutex mutex;
    // Batch the contents belong to; a post from a newer batch first clears what an older one left.
    quint64 batch = 0;
    // Outcomes in the order the worker reported them, each paired with the caller's index.
    QList<std::pair<qsizetype, Outcome>> outcomes;
    // Only the latest progress is kept: index, received and total are overwritten by each report,
    // while newBytes adds up so no bytes are lost between deliveries.
    bool hasProgress = false;
    qsizetype progressIndex = 0;
    qint64 received = 0;
    qint64 total = 0;
    qint64 newBytes = 0;
    // True while a deliver() call is queued and has not yet run, so at most one is queued at a
    // time.
    bool posted = false;
};

// Lives on the transfer thread.
class FileTransferWorker : public QObject
{
public:
    FileTransferWorker(FileTransfer *owner, std::shared_ptr<FileTransfer::Mailbox> mailbox)
        : m_owner(owner), m_mailbox(std::move(mailbox))
    {
    }

    void begin(quint64 batch);
    void add(quint64 batch, const QList<FileTransfer::Request> &requests);
    void discard();

private:
    void startNext();
    void transferFinished(const qv::HttpResult &result);
    void report(qsizetype index, const FileTransfer::Outcome &outcome);
    void logLeftTemp();
    void sendProgress(bool now);
    void post(const std::function<void(FileTransfer::Mailbox &)> &fill);

    FileTransfer *m_owner;
    std::shared_ptr<FileTransfer::Mailbox> m_mailbox;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<qv::HttpFetch> m_fetch;
    std::shared_ptr<qv::FileSink> m_sink;
    quint64 m_batch = 0;
    bool m_failed = false;
    QList<FileTransfer::Request> m_queue;
    FileTransfer::Request m_request;
    qint64 m_received = 0;
    qint64 m_total = 0;
    qint64 m_unreported = 0;
    QElapsedTimer m_sinceProgress;
    // Sends the bytes a skipped report left, so a stall shows what is on disk.
    QTimer *m_pendingProgress = nullptr;
};

void FileTransferWorker::begin(quint64 batch)
{
    // Created here, on the transfer thread, the first time a batch opens, so the network manager
    // and timer belong to that thread and not to the one that built the worker.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    if (!m_pendingProgress) {
        m_pendingProgress = new QTimer(this);
        m_pendingProgress->setSingleShot(true);
        connect(m_pendingProgress, &QTimer::timeout, this, [this] { sendProgress(true); });
    }
    discard();  // one batch at a time: an older one still going hands nothing back
    m_batch = batch;
    // A new batch clears the failure that stopped the previous one.
    m_failed = false;
    m_sinceProgress.start();
}

void FileTransferWorker::add(quint64 batch, const QList<FileTransfer::Request> &requests)
{
    // Requests for an older batch or sent after a failure are ignored; add with batch 3 arriving
    // after begin(4) does nothing.
    if (batch != m_batch || m_failed)
        return;
    m_queue.append(requests);
    startNext();
}

void FileTransferWorker::startNext()
{
    // Starts at most one fetch; the loop goes on only past a request rejected before fetching, and
    // that rejection is an error, which sets m_failed and empties the queue.
    while (!m_fetch && !m_failed && !m_queue.isEmpty()) {
        m_request = m_queue.takeFirst();
        // Per-file counters start from zero so the deltas in the progress callback count only this
        // file.
        m_received = 0;
        m_total = 0;
        m_unreported = 0;
        const FileTransfer::Request &request = m_request;
        if (!isWebAddress(request.url)) {
            report(request.index,
                   {QStringLiteral("%1 is not an http(s) address").arg(request.url.toDisplayString()), 0, 0});
            continue;
        }
        auto sink = std::make_shared<qv::FileSink>(request.tempPath, request.target, request.relativePath,
                                                   &file_replace::replaceFile);
        // Held while open, so no clean-up of another run or launcher removes it.
        sink->setHoldFile(&part_file_hold::holdPartFile);
        auto *fetch = new qv::HttpFetch(m_network, gameFileRequest(request.url));
        // An error page is never written to the file.
        fetch->addCheck(std::make_shared<qv::ExpectedStatusCheck>());
        fetch->addCheck(std::make_shared<qv::SameOriginRedirectCheck>());
        addListedFileChecks(*fetch, request.expectedSize, request.expectedHash);
        fetch->setSink(sink);
        m_sink = sink;
        // received is the running total for this file, so its growth since the last tick goes to
        // m_unreported; ticks at 1000 and then 2500 bytes add 1000 and 1500.
        fetch->setProgress([this](qint64 received, qint64 total) {
            m_unreported += received - m_received;
            m_received = received;
            m_total = total;
            sendProgress(false);
        });
        // Once m_fetch is set the loop stops; the next request is started from transferFinished.
        m_fetch = fetch;
        fetch->start([this](const qv::HttpResult &result) { transferFinished(result); });
    }
}

void FileTransferWorker::post(const std::function<void(FileTransfer::Mailbox &)> &fill)
{
    bool wake = false;
    {
        QMutexLocker lock(&m_mailbox->mutex);
        FileTransfer::Mailbox &box = *m_mailbox;
        // Data of an older batch is wiped before the new data goes in, so deliver never mixes
        // batches.
        if (box.batch != m_batch) {
            box.outcomes.clear();
            box.hasProgress = false;
            box.newBytes = 0;
            box.batch = m_batch;
        }
        fill(box);
        // Only the first post since the last deliver queues a call; later posts pile into the same
        // mailbox.
        wake = !box.posted;
        box.posted = true;
    }
    if (wake) {
        FileTransfer *owner = m_owner;
        QMetaObject::invokeMethod(owner, [owner] { owner->deliver(); }, Qt::QueuedConnection);
    }
}

void FileTransferWorker::sendProgress(bool now)
{
    // With no fetch in hand nothing is sent, so a tick after a file ended or was discarded is
    // ignored.
    if (!m_fetch)
        return;
    // A tick 10 ms after the last report only arms the timer, which fires 33 ms later and sends
    // the bytes of every tick since then.
    if (!now && m_sinceProgress.elapsed() < kProgressIntervalMs) {
        if (!m_pendingProgress->isActive())
            m_pendingProgress->start(int(kProgressIntervalMs));
        return;
    }
    m_pendingProgress->stop();
    m_sinceProgress.restart();
    // The unreported bytes are taken now and added to the mailbox, where they sum with any report
    // deliver has not yet taken.
    const qint64 newBytes = m_unreported;
    m_unreported = 0;
    post([this, newBytes](FileTransfer::Mailbox &box) {
        box.hasProgress = true;
        box.progressIndex = m_request.index;
        box.received = m_received;
        box.total = m_total;
        box.newBytes += newBytes;
    });
}

void FileTransferWorker::report(qsizetype index, const FileTransfer::Outcome &outcome)
{
    if (!outcome.error.isEmpty()) {
        // m_failed stays set until the next begin, so later add calls for this batch are ignored
        // too.
        m_failed = true;  // the files after a failed one are not fetched
        m_queue.clear();
    }
    post([index, outcome](FileTransfer::Mailbox &box) { box.outcomes.append({index, outcome}); });
}

void FileTransferWorker::logLeftTemp()
{
    if (m_sink && m_sink->leftTemp())
        logMessage(QStringLiteral("Error deleting file: ") + m_request.tempPath);
    m_sink.reset();
}

void FileTransferWorker::transferFinished(const qv::HttpResult &result)
{
    // Cleared first so no further progress is sent for this file; the bytes since its last report
    // go in the outcome's newBytes instead.
    m_fetch = nullptr;
    m_pendingProgress->stop();
    m_unreported += result.received - m_received;
    m_received = result.received;
    QString error = gameFileTransferError(result);
    // A connection lost midway names how far it got, for example "after 4096 of 10000 bytes", the
    // second figure taken from the expected size.
    if (result.failure == qv::HttpResult::Failure::Transport && m_received > 0)
        error += QStringLiteral(" after %1 of %2 bytes").arg(m_received).arg(m_request.expectedSize);
    logLeftTemp();
    // Reported before the next file starts, so outcomes reach the caller in file order.
    report(m_request.index, {error, m_received, m_unreported});
    m_unreported = 0;
    startNext();
}

void FileTransferWorker::discard()
{
    // Batch 0 matches none the owner opens, as the owner's counter is incremented before each use,
    // so late add calls are ignored.
    m_batch = 0;
    m_queue.clear();
    if (m_pendingProgress)
        m_pendingProgress->stop();
    if (m_fetch) {
        // The fetch removes its temporary file.
        m_fetch->cancel();
        m_fetch = nullptr;
        logLeftTemp();
    }
}

FileTransfer::FileTransfer(QObject *parent) : QObject(parent), m_mailbox(std::make_shared<Mailbox>()) {}

FileTransfer::~FileTransfer()
{
    if (!m_thread)
        return;
    // Callbacks are cleared first so the deliver inside discard hands nothing to them.
    m_done = nullptr;
    m_progress = nullptr;
    discard();
    m_thread->quit();
    m_thread->wait();  // the loop ends at once: a transfer holds no blocking call
    delete m_thread;
}

void FileTransfer::start(ProgressCallback progress, DoneCallback done)
{
    // Thread and worker are made on the first start; moving the worker makes its queued calls and
    // the children it creates run on that thread.
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("file transfer"));
        m_worker = new FileTransferWorker(this, m_mailbox);
        m_worker->moveToThread(m_thread);
        connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread->start();
    }
    // Whatever an older batch still hands back is dropped.
    const quint64 batch = ++m_current;
    m_progress = std::move(progress);
    m_done = std::move(done);
    FileTransferWorker *worker = m_worker;
    // Queued calls to one object from one thread run in order, so begin runs before any add sent
    // after it.
    QMetaObject::invokeMethod(worker, [worker, batch] { worker->begin(batch); }, Qt::QueuedConnection);
}

void FileTransfer::add(const QList<Request> &requests)
{
    // add before any start, or with an empty list, does nothing.
    if (!m_thread || requests.isEmpty())
        return;
    FileTransferWorker *worker = m_worker;
    // The batch is captured now, so a worker that has begun a newer batch by then ignores these
    // requests.
    QMetaObject::invokeMethod(worker, [worker, batch = m_current, requests] { worker->add(batch, requests); },
                              Qt::QueuedConnection);
}

void FileTransfer::deliver()
{
    QList<std::pair<qsizetype, Outcome>> outcomes;
    bool hasProgress = false;
    qsizetype progressIndex = 0;
    qint64 received = 0, total = 0, newBytes = 0;
    {
        QMutexLocker lock(&m_mailbox->mutex);
        Mailbox &box = *m_mailbox;
        // posted is cleared even on the early return, so the next post queues a fresh call.
        box.posted = false;
        if (box.batch != m_current)
            return;
        // The swaps take the data and leave the mailbox empty; the callbacks then run outside the
        // lock, so a callback that calls discard, which waits for the worker, cannot meet a worker
        // waiting on this mutex.
        outcomes.swap(box.outcomes);
        std::swap(hasProgress, box.hasProgress);
        progressIndex = box.progressIndex;
        received = box.received;
        total = box.total;
        std::swap(newBytes, box.newBytes);
    }
    // A callback may end the batch or open another: what is left then is dropped.
    const quint64 batch = m_current;
    // Copies keep the callbacks alive even if one of them resets m_done or m_progress.
    const DoneCallback done = m_done;
    const ProgressCallback progress = m_progress;
    for (const auto &[index, outcome] : std::as_const(outcomes)) {
        if (m_current != batch)
            return;
        if (done)
            done(index, outcome);
    }
    // Progress follows the outcomes and is skipped if one of them ended the batch.
    if (m_current == batch && progress && hasProgress)
        progress(progressIndex, received, total, newBytes);
}

void FileTransfer::discard()
{
    if (!m_thread)
        return;
    FileTransferWorker *worker = m_worker;
    // Blocks until the worker has cancelled its fetch and emptied its queue on its own thread.
    QMetaObject::invokeMethod(worker, [worker] { worker->discard(); }, Qt::BlockingQueuedConnection);
    // The files committed before the stop are whole on disk: say so.
    deliver();
    // Incremented after the final delivery, so any deliver still queued finds a batch mismatch and
    // returns.
    ++m_current;
    m_done = nullptr;
    m_progress = nullptr;
}
