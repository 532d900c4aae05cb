#pragma once
// A download of the files a synchronisation found missing or changed into the
// version's folder. Each file is written to a temporary name beside its target
// while its CRC-32 is computed, checked for size and CRC against the manifest,
// and only then renamed over the target.
#include "launcher/backend/schema/structs/file_manifest_struct.h"
#include "launcher/custom_code/actions/game_folders.h"
#include "launcher/custom_code/actions/job.h"
#include "launcher/custom_code/download_service/file_transfer.h"
#include "qv_commons/background_work.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

struct DownloadFilesInput
{
    QString systemName;
    // Every file of the download; one found whole on disk is not fetched.
    QList<FileManifestStruct> files;
    // Where the version's folder is, as the caller read it.
    VersionFolderRule rule;
};

struct DownloadProgress
{
    // Files found whole or fetched, of all listed.
    int doneFiles = 0;
    int totalFiles = 0;
    // The file in hand ("" for none) and the share of it on disk, 0..1.
    QString currentFile;
    double currentFileShare = 0;
    // Bytes received by this run.
    qint64 bytesReceived = 0;
};

struct DownloadFilesResult : JobResult
{
    // The input's files, isDownloaded set for each one whole on disk (also
    // those committed just before a stop).
    QList<FileManifestStruct> files;
    // Every file is done: neither stopped nor failed.
    bool complete = false;
    qint64 bytesReceived = 0;
};

// Missing files are handed to its transfer thread up to 128 ahead and fetched
// back to back; the first failure ends the run; a file already on disk is
// verified here once those before it are done. kill() ends the transfer in
// hand at once and removes its temporary file.
class DownloadFilesJob : public Job
{
    Q_OBJECT
public:
    explicit DownloadFilesJob(DownloadFilesInput input, QObject *parent = nullptr);
    ~DownloadFilesJob() override;

    const DownloadProgress &progress() const { return m_progress; }

Q_SIGNALS:
    // At most about 30 times a second; the last value always comes before finished.
    void progressChanged(const DownloadProgress &progress);
    void finished(const DownloadFilesResult &result);

private:
    void doStart() override;
    void doKill() override;
    JobResult &endResult() override { return m_result; }
    void sendFinished() override;
    void next();
    void verify(const FileManifestStruct &entry, const QString &target);
    void markDone();
    void setCurrent(qsizetype index);
    // Adds the entry at m_index to the batch; false (and the run ended when
    // nothing is in flight) when its folder cannot be made.
    bool queue(const FileManifestStruct &entry, const QString &target, QList<FileTransfer::Request> *requests);
    void send(const QList<FileTransfer::Request> &requests);
    void progressed(qsizetype index, qint64 received, qint64 total, qint64 newBytes);
    void transferred(qsizetype index, const QString &error, qint64 newBytes);
    void publishProgress(bool now);
    void finish(const QString &error);

    QString m_systemName;
    QList<FileManifestStruct> m_files;
    VersionFolderRule m_rule;
    quint64 m_id;
    // Seen by a check on the worker at its next chunk.
    std::shared_ptr<std::atomic<bool>> m_stopFlag;
    QString m_folder;
    // The next entry to look at; the m_inFlight entries before it are with the transfer.
    qsizetype m_index = 0;
    qsizetype m_inFlight = 0;
    bool m_batchOpen = false;
    // The folder last made for a file: the next file in it needs no mkpath.
    QString m_madeFolder;
    DownloadProgress m_progress;
    QTimer m_progressTimer;
    bool m_progressPending = false;
    DownloadFilesResult m_result;
    // Network manager and file writes of the run, on a thread of their own.
    FileTransfer *m_transfer;
    WorkerPool m_worker;
};

// Whether the disk of the version folder has room for the files not yet done
// (each needs its full size beside its old copy). done runs on context's thread.
void checkStorageAvailability(const DownloadFilesInput &input, QObject *context, std::function<void(bool)> done);
