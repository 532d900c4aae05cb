#include "launcher/custom_code/download_service/downloading_files_service.h"

#include "launcher/custom_code/actions/background_work.h"
#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/game_folders.h"
#include "launcher/custom_code/actions/relative_path_check.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>

#include <filesystem>

namespace {

constexpr int kNetworkTimeoutMs = 10000;
constexpr int kProgressIntervalMs = 33;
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

// Replaces the target in one step where the platform can (rename over it).
bool replaceFile(const QString &from, const QString &to, QString *error)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdWString()), std::filesystem::path(to.toStdWString()), ec);
    if (ec) {
        *error = QString::fromStdString(ec.message());
        return false;
    }
    return true;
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
    DownloadRun(DownloadingFilesService *service, quint64 id) : QObject(service), m_service(service), m_id(id)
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
    runInBackground<FileVerification>(m_service->m_worker.get(), this,
                                      [target, size, hash] { return verifyFile(target, size, hash); },
                                      std::function<void(FileVerification)>([this, entry, target](FileVerification v) {
                                          if (stopped()) {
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
    // Unique per run, so a stopped run's clean-up never meets a newer run's file.
    m_temp.setFileName(target + QStringLiteral(".%1-%2").arg(QCoreApplication::applicationPid()).arg(m_id)
                       + QLatin1String(kDownloadTempSuffix));
    if (!m_temp.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        finish(QStringLiteral("Cannot write %1: %2").arg(m_temp.fileName(), m_temp.errorString()));
        return;
    }
    QNetworkRequest request(fileDownloadUrl(entry.baseUrl(), m_relativePath));
    request.setTransferTimeout(kNetworkTimeoutMs);
    m_reply = m_service->m_network->get(request);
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
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString error = m_transferError;
    if (error.isEmpty() && reply->error() != QNetworkReply::NoError)
        error = reply->errorString();
    else if (error.isEmpty() && status != 200)
        error = QStringLiteral("Bad response: %1").arg(status);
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
    if (error.isEmpty() && !replaceFile(m_temp.fileName(), m_target, &error))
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
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_worker(new QThreadPool)
{
    m_worker->setMaxThreadCount(1);
    m_progressTimer.setSingleShot(true);
    m_progressTimer.setInterval(kProgressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_progressPending)
            notifyProgress(true);
    });
}

DownloadingFilesService::~DownloadingFilesService()
{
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
    QMetaObject::invokeMethod(context ? context : this, [done] { done(true); }, Qt::QueuedConnection);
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
