#include "launcher/custom_code/download_service/downloading_files_service.h"

#include "qv_commons/background_work.h"
#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/game_folders.h"
#include "launcher/custom_code/actions/relative_path_check.h"
#include "launcher/custom_code/download_service/file_transfer.h"
#include "qv_commons/whole_file.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QThreadPool>

#include <limits>

namespace {

constexpr int kProgressIntervalMs = 33;
// Missing files handed to the transfer thread before their turn, so it never
// waits for this thread between two of them; it gets more once half are done,
// in one hand-over rather than one per file.
constexpr qsizetype kFilesAhead = 128;
// Room kept free beyond the files themselves (file system overhead, logs).
constexpr qint64 kStorageMarginBytes = 32 * 1024 * 1024;

// Removes temporary files that an earlier run left behind (a crash, a kill).
void removeStaleTempFiles(const QString &folder)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(kDownloadTempSuffix)) && !QFile::remove(path))
            qWarning().noquote() << "Could not remove the stale temporary file " + path;
    }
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

QString toString(DownloadingFilesServiceState state)
{
    switch (state) {
    case DownloadingFilesServiceState::initial: return QStringLiteral("DownloadingFilesServiceState.initial");
    case DownloadingFilesServiceState::downloading: return QStringLiteral("DownloadingFilesServiceState.downloading");
    case DownloadingFilesServiceState::paused: return QStringLiteral("DownloadingFilesServiceState.paused");
    }
    return {};
}

// One run over the list. It owns its transfers and their temporary files; once
// it is stopped it takes no further entry and changes nothing a newer run owns.
// Missing files are handed to the transfer thread a few ahead, so it goes from
// one to the next without waiting for this thread; a file already on disk is
// verified here once the ones before it are done.
class DownloadRun : public QObject
{
public:
    DownloadRun(DownloadingFilesService *service, quint64 id, VersionFolderRule rule)
        : QObject(service), m_service(service), m_id(id), m_rule(std::move(rule)),
          m_stopFlag(std::make_shared<std::atomic<bool>>(false))
    {
    }

    void begin();
    // Stops the transfers at once and removes this run's temporary file.
    void stop();
    const QString &folder() const { return m_folder; }

private:
    bool stopped() const { return m_stopped || m_service->m_run != this; }
    void next();
    void verify(const FileManifestStruct &entry, const QString &target);
    void markDone();
    void setCurrent(qsizetype index);
    // Adds the entry at m_index to requests; false (and the run ended when
    // nothing is in flight) when its folder cannot be made.
    bool queue(const FileManifestStruct &entry, const QString &target, QList<FileTransfer::Request> *requests);
    void send(const QList<FileTransfer::Request> &requests);
    void progressed(qsizetype index, qint64 received, qint64 total, qint64 newBytes);
    void transferred(qsizetype index, const FileTransfer::Outcome &outcome);
    void finish(const QString &error);

    DownloadingFilesService *m_service;
    quint64 m_id;
    // Where the version's folder is, as the caller read it when the run began.
    VersionFolderRule m_rule;
    // Seen by a check on the worker at its next chunk.
    std::shared_ptr<std::atomic<bool>> m_stopFlag;
    QString m_folder;
    // The next entry to look at; the m_inFlight entries before it are with the transfer.
    qsizetype m_index = 0;
    qsizetype m_inFlight = 0;
    bool m_batchOpen = false;
    bool m_stopped = false;
    bool m_finished = false;
    // The folder last made for a file: the next file in it needs no mkpath.
    QString m_madeFolder;
};

void DownloadRun::begin()
{
    QString error;
    // The folder is fixed now: a later change of root or zone does not move this run.
    const auto folder = m_rule.versionFolder(m_service->m_systemName, &error);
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
    runInBackground<bool>(m_service->m_worker.get(), this, [folderPath] {
        removeStaleTempFiles(folderPath);
        return true;
    }, std::function<void(bool)>([this](bool) { next(); }));
}

void DownloadRun::setCurrent(qsizetype index)
{
    m_service->m_currentFile = m_service->m_files.at(index);
    m_service->m_currentFileProgress = 0;
    m_service->notifyProgress(false);
}

void DownloadRun::next()
{
    if (m_inFlight > kFilesAhead / 2 && !stopped())
        return;
    QList<FileTransfer::Request> requests;
    while (!stopped() && m_index < m_service->m_files.size() && m_inFlight < kFilesAhead) {
        const FileManifestStruct entry = m_service->m_files.at(m_index);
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
    else if (m_inFlight == 0 && (stopped() || m_index >= m_service->m_files.size()))
        finish({});
}

void DownloadRun::verify(const FileManifestStruct &entry, const QString &target)
{
    // A file already there counts when it is intact; nothing is fetched then.
    const qint64 size = entry.size();
    const QString hash = entry.hash();
    const auto stopFlag = m_stopFlag;
    runInBackground<FileVerification>(m_service->m_worker.get(), this,
                                      [target, size, hash, stopFlag] {
                                          return verifyFile(target, size, hash, stopFlag.get());
                                      },
                                      std::function<void(FileVerification)>([this, entry, target](FileVerification v) {
                                          if (stopped() || v.verdict == FileVerdict::Stopped) {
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

void DownloadRun::markDone()
{
    m_service->m_files[m_index].setIsDownloaded(true);
    ++m_index;
    m_service->notifyProgress(false);
    next();
}

bool DownloadRun::queue(const FileManifestStruct &entry, const QString &target,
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

void DownloadRun::send(const QList<FileTransfer::Request> &requests)
{
    if (!m_batchOpen) {
        m_batchOpen = true;
        QPointer<DownloadRun> self(this);
        m_service->m_transfer->start(
            [self](qsizetype index, qint64 received, qint64 total, qint64 newBytes) {
                if (self)
                    self->progressed(index, received, total, newBytes);
            },
            [self](qsizetype index, const FileTransfer::Outcome &outcome) {
                if (self)
                    self->transferred(index, outcome);
            });
    }
    m_service->m_transfer->add(requests);
}

void DownloadRun::progressed(qsizetype index, qint64 received, qint64 total, qint64 newBytes)
{
    m_service->m_bytesReceived += newBytes;
    if (stopped() || index != m_index - m_inFlight)
        return;
    // The listed size is known before Qt reports one, so the ring follows the
    // bytes on disk from the first chunk.
    const qint64 listed = m_service->m_files.at(index).size();
    const qint64 expected = listed > 0 ? listed : total;
    if (expected > 0) {
        m_service->m_currentFileProgress = double(received) / double(expected);
        m_service->notifyProgress(false);
    }
}

void DownloadRun::transferred(qsizetype index, const FileTransfer::Outcome &outcome)
{
    m_service->m_bytesReceived += outcome.newBytes;
    --m_inFlight;
    if (stopped()) {
        // A file committed before the stop is whole on disk; stop() ends the run.
        if (outcome.error.isEmpty() && m_service->m_run == this)
            m_service->m_files[index].setIsDownloaded(true);
        return;
    }
    if (!outcome.error.isEmpty()) {
        const FileManifestStruct &entry = m_service->m_files.at(index);
        const QString relativePath = QDir::fromNativeSeparators(entry.relativePath());
        finish(QStringLiteral("%1 from %2: %3")
                   .arg(relativePath, fileDownloadUrl(entry.baseUrl(), relativePath).toDisplayString(),
                        outcome.error));
        return;
    }
    m_service->m_files[index].setIsDownloaded(true);
    if (m_inFlight > 0)
        setCurrent(index + 1);
    else
        m_service->notifyProgress(false);
    next();
}

void DownloadRun::stop()
{
    m_stopped = true;
    m_stopFlag->store(true);
    if (m_inFlight > 0) {
        m_service->m_transfer->discard();  // the temporary file is gone when this returns
        m_inFlight = 0;
        QMetaObject::invokeMethod(this, [this] { finish({}); }, Qt::QueuedConnection);
    }
    // A check on the worker ends by itself and then sees the stop.
}

void DownloadRun::finish(const QString &error)
{
    if (m_finished)
        return;
    m_finished = true;
    m_service->runEnded(this, error);
    deleteLater();
}

DownloadingFilesService *DownloadingFilesService::instance()
{
    static DownloadingFilesService *service = new DownloadingFilesService(QCoreApplication::instance());
    return service;
}

DownloadingFilesService::DownloadingFilesService(QObject *parent)
    : QObject(parent), m_transfer(new FileTransfer(this)), m_worker(makeWorkerPool())
{
    m_progressTimer.setSingleShot(true);
    m_progressTimer.setInterval(kProgressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_progressPending)
            notifyProgress(true);
    });
}

DownloadingFilesService::~DownloadingFilesService()
{
    // A check in hand ends at its next chunk; nobody waits for it here.
    if (m_run)
        m_run->stop();
}

int DownloadingFilesService::checkedFilesCount() const
{
    return int(std::count_if(m_files.begin(), m_files.end(), [](const auto &f) { return f.isDownloaded(); }));
}

double DownloadingFilesService::progress() const
{
    return m_files.isEmpty() ? 0.0 : double(checkedFilesCount()) / double(m_files.size());
}

void DownloadingFilesService::setState(DownloadingFilesServiceState state)
{
    m_state = state;
    Q_EMIT stateChanged();
    Q_EMIT changed();
}

void DownloadingFilesService::notifyProgress(bool now)
{
    if (!now && m_progressTimer.isActive()) {
        m_progressPending = true;
        return;
    }
    m_progressPending = false;
    m_progressTimer.start();
    Q_EMIT progressChanged();
    Q_EMIT changed();
}

void DownloadingFilesService::downloadFiles(const VersionFolderRule &rule)
{
    if (m_state == DownloadingFilesServiceState::downloading)
        return;
    setState(DownloadingFilesServiceState::downloading);
    m_isCancelled = false;
    m_lastError.clear();
    auto *run = new DownloadRun(this, ++m_runCounter, rule);
    m_run = run;
    run->begin();
}

void DownloadingFilesService::stopRun(DownloadRun *run)
{
    if (run)
        run->stop();
}

void DownloadingFilesService::cancel()
{
    m_isCancelled = true;
    setState(DownloadingFilesServiceState::paused);
    // Only this run's temporary file goes; verified files stay.
    stopRun(m_run);
    m_currentFile.reset();
    notifyProgress(true);
}

void DownloadingFilesService::reinitialize(const QList<FileManifestStruct> &files, const QString &systemName,
                                           const std::optional<QDateTime> &lastCheckTime)
{
    if (m_run) {
        DownloadRun *old = m_run;
        m_run = nullptr;  // the old run now ends without touching the new list
        old->stop();
    }
    m_files = files;
    m_systemName = systemName;
    m_lastCheckTime = lastCheckTime;
    m_currentFile.reset();
    m_currentFileProgress = 0;
    m_isCancelled = false;
    m_lastError.clear();
    setState(DownloadingFilesServiceState::initial);
    notifyProgress(true);
}

bool DownloadingFilesService::needsReinitialization(const QString &systemName,
                                                    const std::optional<QDateTime> &lastCheckTime) const
{
    return systemName != m_systemName || lastCheckTime != m_lastCheckTime;
}

void DownloadingFilesService::checkStorageAvailability(const VersionFolderRule &rule, QObject *context,
                                                       std::function<void(bool)> done)
{
    // Every file still to come is written whole beside its old copy, so each
    // needs its full size. The sum saturates instead of wrapping.
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    qint64 needed = kStorageMarginBytes;
    for (const auto &file : std::as_const(m_files)) {
        const qint64 size = std::max<qint64>(file.size(), 0);
        if (!file.isDownloaded())
            needed = size > kMost - needed ? kMost : needed + size;
    }
    bool available = true;
    const auto folder = rule.versionFolder(m_systemName);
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
    QMetaObject::invokeMethod(context ? context : this, [done, available] { done(available); },
                              Qt::QueuedConnection);
}

void DownloadingFilesService::runEnded(DownloadRun *run, const QString &error)
{
    if (m_run != run)
        return;  // a newer run (or a new list) owns the fields now
    m_run = nullptr;
    const bool allDone = isAllFilesUpToDate();
    if (!error.isEmpty()) {
        // The panel only asks for a retry; the day log says which file and why.
        logMessage(QStringLiteral("Download error: ") + error);
        m_lastError = error;
        setState(DownloadingFilesServiceState::paused);
    }
    m_currentFileProgress = 0;
    m_currentFile.reset();
    m_isCancelled = false;
    if (m_state != DownloadingFilesServiceState::paused)
        m_state = DownloadingFilesServiceState::initial;
    Q_EMIT stateChanged();
    notifyProgress(true);
    Q_EMIT finished(error.isEmpty() && allDone, error);
}
