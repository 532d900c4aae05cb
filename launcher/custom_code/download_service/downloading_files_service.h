#pragma once
// Fetches the files a synchronisation found missing or changed, one at a time,
// into the version's folder. Each file is written to a temporary name beside
// its target while its CRC-32 is computed, checked for size and CRC against
// the manifest, and only then renamed over the target.
#include "launcher/backend/schema/structs/file_manifest_struct.h"
#include "launcher/custom_code/actions/game_folders.h"
#include "qv_commons/background_work.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class FileTransfer;
class QThreadPool;
class DownloadRun;

enum class DownloadingFilesServiceState { initial, downloading, paused };
QString toString(DownloadingFilesServiceState state);

class DownloadingFilesService : public QObject
{
    Q_OBJECT
public:
    // The launcher's one service; tests make their own.
    static DownloadingFilesService *instance();
    explicit DownloadingFilesService(QObject *parent = nullptr);
    ~DownloadingFilesService() override;

    DownloadingFilesServiceState state() const { return m_state; }
    QString systemName() const { return m_systemName; }
    std::optional<QDateTime> lastCheckTime() const { return m_lastCheckTime; }
    const QList<FileManifestStruct> &filesToDownload() const { return m_files; }
    double currentFileProgress() const { return m_currentFileProgress; }
    std::optional<FileManifestStruct> currentFile() const { return m_currentFile; }
    bool isCancelled() const { return m_isCancelled; }
    // Why the last run failed; empty after a run that did not fail.
    QString lastError() const { return m_lastError; }
    // Bytes received by all runs of this service (for speed figures).
    qint64 bytesReceived() const { return m_bytesReceived; }

    int totalFilesCount() const { return int(m_files.size()); }
    int checkedFilesCount() const;
    double progress() const;
    bool isAllFilesUpToDate() const { return checkedFilesCount() == totalFilesCount(); }
    QString relativeFilePath() const { return m_currentFile ? m_currentFile->relativePath() : QString(); }
    bool shouldAutoResume() const { return !m_files.isEmpty() && m_state != DownloadingFilesServiceState::paused; }

    // Starts a run unless one is downloading, in the version folder that
    // `rule` gives (the caller reads it from the app state).
    void downloadFiles(const VersionFolderRule &rule);
    // Pause: the run stops before its next entry and its temporary file is removed.
    void cancel();
    void reinitialize(const QList<FileManifestStruct> &files, const QString &systemName,
                      const std::optional<QDateTime> &lastCheckTime);
    bool needsReinitialization(const QString &systemName, const std::optional<QDateTime> &lastCheckTime) const;
    // Asked before every start: whether the disk of the version folder has room
    // for the files still to come. A false answer leaves the service untouched.
    void checkStorageAvailability(const VersionFolderRule &rule, QObject *context, std::function<void(bool)> done);

Q_SIGNALS:
    void stateChanged();
    // Marks and transfer progress, at most about 30 times a second.
    void progressChanged();
    // Any of the above.
    void changed();
    // End of a run, the one way to hear it: ok when every entry is done;
    // error is empty unless it failed (a pause gives neither).
    void finished(bool ok, const QString &error);

private:
    friend class DownloadRun;

    void setState(DownloadingFilesServiceState state);
    void notifyProgress(bool now);
    void stopRun(DownloadRun *run);
    void runEnded(DownloadRun *run, const QString &error);

    DownloadingFilesServiceState m_state = DownloadingFilesServiceState::initial;
    QString m_systemName;
    std::optional<QDateTime> m_lastCheckTime;
    QList<FileManifestStruct> m_files;
    double m_currentFileProgress = 0;
    std::optional<FileManifestStruct> m_currentFile;
    bool m_isCancelled = false;
    QString m_lastError;
    qint64 m_bytesReceived = 0;
    quint64 m_runCounter = 0;
    QPointer<DownloadRun> m_run;
    // Network manager and file writes of the runs, on a thread of their own.
    FileTransfer *m_transfer = nullptr;
    WorkerPool m_worker;
    QTimer m_progressTimer;
    bool m_progressPending = false;
};
