#include "launcher/custom_code/download_service/download_files_job.h"

#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/relative_path_check.h"
#include "launcher/custom_code/download_service/part_file_sweep.h"
#include "qv_commons/file_ownership.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <limits>

namespace {

constexpr int kProgressIntervalMs = 33;
// Missing files handed to the transfer thread before their turn, so it never
// waits for this thread between two of them; it gets more once half are done,
// in one hand-over rather than one per file.
constexpr qsizetype kFilesAhead = 128;
// Room kept free beyond the files themselves (file system overhead, logs).
constexpr qint64 kStorageMarginBytes = 32 * 1024 * 1024;

std::atomic<quint64> g_runCounter{0};

// Removes the part files that an earlier run left behind (a crash, a kill);
// one a live run holds stays, whoever runs it.
void removeStaleTempFiles(const QString &folder)
{
    removeOrphanPartFiles(folder);
}

// The temporary file beside a target: short whatever the target's name (a
// 250-byte name plus a suffix would pass the file system's limit), and unique
// per run so a stopped run's clean-up never meets a newer run's file.
QString temporaryPathFor(const QString &target, quint64 runId)
{
    const QFileInfo info(target);
    const QByteArray hash =
        QCryptographicHash::hash(info.fileName().toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return info.dir().filePath(QStringLiteral(".%1.%2-%3")
                                   .arg(QString::fromLatin1(hash))
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(runId)
                               + QLatin1String(kDownloadTempSuffix));
}

// The nearest folder on the way to path that exists: where its bytes will land.
QString nearestExistingFolder(QString path)
{
    while (!path.isEmpty() && !QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            break;
        path = parent;
    }
    return path;
}

} // namespace

DownloadFilesJob::DownloadFilesJob(DownloadFilesInput input, QObject *parent)
    : Job(parent), m_systemName(std::move(input.systemName)), m_files(std::move(input.files)),
      m_rule(std::move(input.rule)), m_id(++g_runCounter), m_stopFlag(std::make_shared<std::atomic<bool>>(false)),
      m_transfer(new FileTransfer(this)), m_worker(makeWorkerPool())
{
    m_progress.totalFiles = int(m_files.size());
    m_progress.doneFiles =
        int(std::count_if(m_files.begin(), m_files.end(), [](const auto &f) { return f.isDownloaded(); }));
    m_progressTimer.setSingleShot(true);
    m_progressTimer.setInterval(kProgressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_progressPending)
            publishProgress(true);
    });
}

DownloadFilesJob::~DownloadFilesJob()
{
    // A check in hand ends at its next chunk; nobody waits for it here. The
    // transfer in hand ends at once with its temporary file.
    m_stopFlag->store(true);
    delete m_transfer;
}

void DownloadFilesJob::doStart()
{
    QString error;
    // The folder is fixed now: a later change of root or zone does not move this run.
    const auto folder = m_rule.versionFolder(m_systemName, &error);
    if (!folder) {
        finish(error);
        return;
    }
    m_folder = *folder;
    if (!QFileInfo(m_folder).isDir()) {
        if (!makeFolder(m_folder)) {
            finish(QStringLiteral("The version folder %1 could not be created").arg(m_folder));
            return;
        }
        qInfo().noquote() << "Created root directory: " + m_folder;
    }
    const QString folderPath = m_folder;
    runInBackground<bool>(m_worker.get(), this, [folderPath] {
        removeStaleTempFiles(folderPath);
        return true;
    }, std::function<void(bool)>([this](bool) { next(); }));
}

void DownloadFilesJob::setCurrent(qsizetype index)
{
    m_progress.currentFile = m_files.at(index).relativePath();
    m_progress.currentFileShare = 0;
    publishProgress(false);
}

void DownloadFilesJob::next()
{
    if (hasEnded())
        return;
    if (m_inFlight > kFilesAhead / 2 && !isStopped())
        return;
    QList<FileTransfer::Request> requests;
    while (!isStopped() && m_index < m_files.size() && m_inFlight < kFilesAhead) {
        const FileManifestStruct entry = m_files.at(m_index);
        QString why;
        const auto checked = checkRelativePath(entry.relativePath(), &why);
        if (!checked) {
            if (m_inFlight == 0)
                finish(QStringLiteral("Refused file path: ") + why);
            break;  // else it is refused once the files before it are done
        }
        const QString target = QDir(m_folder).filePath(*checked);
        const bool exists = QFileInfo::exists(target);
        if (exists && m_inFlight > 0)
            break;
        if (m_inFlight == 0)
            setCurrent(m_index);
        if (exists) {
            verify(entry, target);
            break;
        }
        if (!queue(entry, target, &requests))
            break;
    }
    if (!requests.isEmpty())
        send(requests);
    else if (m_inFlight == 0 && (isStopped() || m_index >= m_files.size()))
        finish({});
}

void DownloadFilesJob::verify(const FileManifestStruct &entry, const QString &target)
{
    // A file already there counts when it is intact; nothing is fetched then.
    const qint64 size = entry.size();
    const QString hash = entry.hash();
    const auto stopFlag = m_stopFlag;
    runInBackground<FileVerification>(m_worker.get(), this,
                                      [target, size, hash, stopFlag] {
                                          return verifyFile(target, size, hash, stopFlag.get());
                                      },
                                      std::function<void(FileVerification)>([this, entry, target](FileVerification v) {
                                          if (isStopped() || v.verdict == FileVerdict::Stopped) {
                                              finish({});
                                          } else if (v.verdict == FileVerdict::Intact) {
                                              markDone();
                                          } else if (v.verdict == FileVerdict::Unreadable) {
                                              finish(QStringLiteral("Cannot read %1: %2").arg(target, v.error));
                                          } else {
                                              QList<FileTransfer::Request> requests;
                                              if (queue(entry, target, &requests))
                                                  send(requests);
                                          }
                                      }));
}

void DownloadFilesJob::markDone()
{
    if (!m_files[m_index].isDownloaded()) {
        m_files[m_index].setIsDownloaded(true);
        ++m_progress.doneFiles;
    }
    ++m_index;
    publishProgress(false);
    next();
}

bool DownloadFilesJob::queue(const FileManifestStruct &entry, const QString &target,
                             QList<FileTransfer::Request> *requests)
{
    const QString relativePath = QDir::fromNativeSeparators(entry.relativePath());
    const QString parent = QFileInfo(target).absolutePath();
    if (parent != m_madeFolder) {
        if (!makeFolder(parent)) {
            if (m_inFlight == 0)
                finish(QStringLiteral("The folder %1 could not be created").arg(parent));
            return false;  // else tried again once the files before it are done
        }
        m_madeFolder = parent;
    }
    qInfo().noquote() << "download " + entry.relativePath();
    requests->append({fileDownloadUrl(entry.baseUrl(), relativePath), temporaryPathFor(target, m_id), target,
                      relativePath, entry.size(), entry.hash(), m_index});
    ++m_index;
    ++m_inFlight;
    return true;
}

void DownloadFilesJob::send(const QList<FileTransfer::Request> &requests)
{
    if (!m_batchOpen) {
        m_batchOpen = true;
        // The transfer is this job's own and drops its callbacks when it goes.
        m_transfer->start(
            [this](qsizetype index, qint64 received, qint64 total, qint64 newBytes) {
                progressed(index, received, total, newBytes);
            },
            [this](qsizetype index, const FileTransfer::Outcome &outcome) {
                transferred(index, outcome.error, outcome.newBytes);
            });
    }
    m_transfer->add(requests);
}

void DownloadFilesJob::progressed(qsizetype index, qint64 received, qint64 total, qint64 newBytes)
{
    m_progress.bytesReceived += newBytes;
    if (isStopped() || index != m_index - m_inFlight)
        return;
    // The listed size is known before Qt reports one, so the ring follows the
    // bytes on disk from the first chunk.
    const qint64 listed = m_files.at(index).size();
    const qint64 expected = listed > 0 ? listed : total;
    if (expected > 0) {
        m_progress.currentFileShare = double(received) / double(expected);
        publishProgress(false);
    }
}

void DownloadFilesJob::transferred(qsizetype index, const QString &error, qint64 newBytes)
{
    m_progress.bytesReceived += newBytes;
    --m_inFlight;
    if (error.isEmpty() && !m_files[index].isDownloaded()) {
        // Also after a stop: a file committed before it is whole on disk.
        m_files[index].setIsDownloaded(true);
        ++m_progress.doneFiles;
    }
    if (isStopped() || hasEnded())
        return;  // kill() ends the run
    if (!error.isEmpty()) {
        const FileManifestStruct &entry = m_files.at(index);
        const QString relativePath = QDir::fromNativeSeparators(entry.relativePath());
        finish(QStringLiteral("%1 from %2: %3")
                   .arg(relativePath, fileDownloadUrl(entry.baseUrl(), relativePath).toDisplayString(), error));
        return;
    }
    if (m_inFlight > 0)
        setCurrent(index + 1);
    else
        publishProgress(false);
    next();
}

void DownloadFilesJob::doKill()
{
    m_stopFlag->store(true);
    if (m_inFlight > 0) {
        m_transfer->discard();  // the temporary file is gone when this returns
        m_inFlight = 0;
        finish({});
    }
    // Else a check or the clean-up on the worker ends by itself and then sees the stop.
}

void DownloadFilesJob::publishProgress(bool now)
{
    if (hasEnded())
        return;  // the last value goes with finished
    if (!now && m_progressTimer.isActive()) {
        m_progressPending = true;
        return;
    }
    m_progressPending = false;
    m_progressTimer.start();
    Q_EMIT progressChanged(m_progress);
}

void DownloadFilesJob::finish(const QString &error)
{
    if (hasEnded())
        return;
    m_progressTimer.stop();
    if (!error.isEmpty()) {
        // The panel only asks for a retry; the day log says which file and why.
        logMessage(QStringLiteral("Download error: ") + error);
    }
    m_result.error = error;
    m_progress.currentFile.clear();
    m_progress.currentFileShare = 0;
    emitResult();
}

void DownloadFilesJob::sendFinished()
{
    // Also after a kill before start(): the files come back as they went in.
    m_progressTimer.stop();
    m_result.files = m_files;
    m_result.complete = !m_result.stopped && m_result.error.isEmpty() && m_progress.doneFiles == m_progress.totalFiles;
    m_result.bytesReceived = m_progress.bytesReceived;
    Q_EMIT progressChanged(m_progress);
    Q_EMIT finished(m_result);
}

void checkStorageAvailability(const DownloadFilesInput &input, QObject *context, std::function<void(bool)> done)
{
    // Every file still to come is written whole beside its old copy, so each
    // needs its full size. The sum saturates instead of wrapping.
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    qint64 needed = kStorageMarginBytes;
    for (const auto &file : input.files) {
        const qint64 size = std::max<qint64>(file.size(), 0);
        if (!file.isDownloaded())
            needed = size > kMost - needed ? kMost : needed + size;
    }
    bool available = true;
    const auto folder = input.rule.versionFolder(input.systemName);
    // A refused name is left to the run, which says why.
    if (folder) {
        const QStorageInfo storage(nearestExistingFolder(*folder));
        if (storage.isValid() && storage.isReady() && storage.bytesAvailable() < needed) {
            available = false;
            logMessage(QStringLiteral("Not enough room for %1: %2 bytes free on %3, %4 needed")
                           .arg(*folder)
                           .arg(storage.bytesAvailable())
                           .arg(storage.rootPath())
                           .arg(needed));
        }
    }
    QMetaObject::invokeMethod(context ? context : QCoreApplication::instance(),
                              [done, available] { done(available); }, Qt::QueuedConnection);
}
