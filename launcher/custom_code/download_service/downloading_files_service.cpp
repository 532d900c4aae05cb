#include "launcher/custom_code/download_service/downloading_files_service.h"

#include "launcher/custom_code/actions/background_work.h"
#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/game_file_request.h"
#include "launcher/custom_code/actions/game_folders.h"
#include "launcher/custom_code/actions/relative_path_check.h"
#include "launcher/custom_code/platform/file_replace.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStorageInfo>
#include <QThreadPool>

#include <limits>

namespace {

constexpr int kProgressIntervalMs = 33;
// Room kept free beyond the files themselves (file system overhead, logs).
constexpr qint64 kStorageMarginBytes = 32 * 1024 * 1024;
constexpr qint64 kReadChunk = 256 * 1024;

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

// One run over the list. It owns its transfer and its temporary file; once it
// is stopped it takes no further entry and changes nothing a newer run owns.
class DownloadRun : public QObject
{
public:
    DownloadRun(DownloadingFilesService *service, quint64 id)
        : QObject(service), m_service(service), m_id(id), m_stopFlag(std::make_shared<std::atomic<bool>>(false))
    {
        m_buffer.resize(kReadChunk);
    }

    void begin();
    // Stops the transfer at once and removes this run's temporary file.
    void stop();
    const QString &folder() const { return m_folder; }

private:
    bool stopped() const { return m_stopped || m_service->m_run != this; }
    void next();
    void markDone();
    void download(const FileManifestStruct &entry, const QString &target);
    void readAvailable();
    void transferFinished();
    void discardTemp();
    void finish(const QString &error);

    DownloadingFilesService *m_service;
    quint64 m_id;
    // Seen by a check on the worker at its next chunk.
    std::shared_ptr<std::atomic<bool>> m_stopFlag;
    QString m_folder;
    qsizetype m_index = 0;
    bool m_stopped = false;
    bool m_finished = false;
    QNetworkReply *m_reply = nullptr;
    QFile m_temp;
    QString m_target;
    QString m_relativePath;
    QByteArray m_buffer;
    quint32 m_crc = 0;
    qint64 m_received = 0;
    qint64 m_expectedSize = 0;
    QString m_expectedHash;
    QString m_transferError;
};

void DownloadRun::begin()
{
    QString error;
    // The folder is fixed now: a later change of root or zone does not move this run.
    const auto folder = VersionFolderRule::current().versionFolder(m_service->m_systemName, &error);
    if (!folder) {
        finish(error);
        return;
    }
    m_folder = *folder;
    if (!QFileInfo(m_folder).isDir()) {
        if (!QDir().mkpath(m_folder)) {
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

void DownloadRun::next()
{
    if (stopped() || m_index >= m_service->m_files.size()) {
        finish({});
        return;
    }
    const FileManifestStruct entry = m_service->m_files.at(m_index);
    QString why;
    const auto checked = checkRelativePath(entry.relativePath(), &why);
    if (!checked) {
        finish(QStringLiteral("Refused file path: ") + why);
        return;
    }
    const QString target = QDir(m_folder).filePath(*checked);
    m_service->m_currentFile = entry;
    m_service->m_currentFileProgress = 0;
    m_service->notifyProgress(false);

    if (!QFileInfo::exists(target)) {
        download(entry, target);
        return;
    }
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
                                              download(entry, target);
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

void DownloadRun::download(const FileManifestStruct &entry, const QString &target)
{
    m_relativePath = QDir::fromNativeSeparators(entry.relativePath());
    qInfo().noquote() << "download " + entry.relativePath();
    m_target = target;
    m_expectedSize = entry.size();
    m_expectedHash = entry.hash();
    m_crc = 0;
    m_received = 0;
    m_transferError.clear();

    const QString parent = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(parent)) {
        finish(QStringLiteral("The folder %1 could not be created").arg(parent));
        return;
    }
    m_temp.setFileName(temporaryPathFor(target, m_id));
    if (!m_temp.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        finish(QStringLiteral("Cannot write %1: %2").arg(m_temp.fileName(), m_temp.errorString()));
        return;
    }
    m_reply = m_service->m_network->get(gameFileRequest(fileDownloadUrl(entry.baseUrl(), m_relativePath)));
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadRun::readAvailable);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (total > 0 && !stopped()) {
            m_service->m_currentFileProgress = double(received) / double(total);
            m_service->notifyProgress(false);
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &DownloadRun::transferFinished);
}

void DownloadRun::readAvailable()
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
        if (m_received + n > m_expectedSize) {
            m_transferError = QStringLiteral("The server sent more than the %1 bytes listed for %2")
                                  .arg(m_expectedSize)
                                  .arg(m_relativePath);
            m_reply->abort();
            return;
        }
        if (m_temp.write(m_buffer.constData(), n) != n) {
            m_transferError = QStringLiteral("Cannot write %1: %2").arg(m_temp.fileName(), m_temp.errorString());
            m_reply->abort();
            return;
        }
        m_crc = crc32Update(m_crc, QByteArrayView(m_buffer.constData(), n));
        m_received += n;
        m_service->m_bytesReceived += n;
    }
}

void DownloadRun::transferFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    readAvailable();
    m_reply = nullptr;
    reply->deleteLater();
    if (stopped()) {
        discardTemp();
        finish({});
        return;
    }
    QString error = m_transferError;
    if (error.isEmpty()) {
        error = gameFileTransferError(reply);
        if (!error.isEmpty() && m_received > 0)
            error += QStringLiteral(" after %1 of %2 bytes").arg(m_received).arg(m_expectedSize);
    }
    if (error.isEmpty() && (m_received != m_expectedSize
                            || !crc32TextsMatch(crc32Text(m_crc), m_expectedHash))) {
        error = QStringLiteral("%1 arrived damaged: %2 bytes with CRC-32 %3, the manifest lists %4 bytes with %5")
                    .arg(m_relativePath)
                    .arg(m_received)
                    .arg(crc32Text(m_crc))
                    .arg(m_expectedSize)
                    .arg(m_expectedHash);
    }
    if (error.isEmpty()) {
        m_temp.close();
        if (m_temp.error() != QFileDevice::NoError)
            error = QStringLiteral("Cannot write %1: %2").arg(m_temp.fileName(), m_temp.errorString());
    }
    if (error.isEmpty() && !file_replace::replaceFile(m_temp.fileName(), m_target, &error))
        error = QStringLiteral("Cannot replace %1: %2").arg(m_target, error);
    if (!error.isEmpty()) {
        discardTemp();
        finish(error);
        return;
    }
    markDone();
}

void DownloadRun::discardTemp()
{
    if (m_temp.isOpen())
        m_temp.close();
    if (!m_temp.fileName().isEmpty() && QFile::exists(m_temp.fileName()) && !QFile::remove(m_temp.fileName()))
        logMessage(QStringLiteral("Error deleting file: ") + m_temp.fileName());
}

void DownloadRun::stop()
{
    m_stopped = true;
    m_stopFlag->store(true);
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        discardTemp();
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
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_worker(makeWorkerPool())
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

void DownloadingFilesService::downloadFiles()
{
    if (m_state == DownloadingFilesServiceState::downloading)
        return;
    setState(DownloadingFilesServiceState::downloading);
    m_isCancelled = false;
    m_lastError.clear();
    auto *run = new DownloadRun(this, ++m_runCounter);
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

void DownloadingFilesService::checkStorageAvailability(QObject *context, std::function<void(bool)> done)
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
    const auto folder = VersionFolderRule::current().versionFolder(m_systemName);
    // A refused name is left to the run, which says why.
    if (folder) {
        const QStorageInfo storage(nearestExistingFolder(*folder));
        if (storage.isValid() && storage.isReady() && storage.bytesAvailable() < needed) {
            available = false;
            qWarning().noquote() << QStringLiteral("Not enough room for %1: %2 bytes free on %3, %4 needed")
                                        .arg(*folder)
                                        .arg(storage.bytesAvailable())
                                        .arg(storage.rootPath())
                                        .arg(needed);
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
        qWarning().noquote() << "Download error: " + error;
        m_lastError = error;
        setState(DownloadingFilesServiceState::paused);
        if (m_onComplete)
            m_onComplete(false);
    } else if (allDone && m_onComplete) {
        m_onComplete(true);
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
