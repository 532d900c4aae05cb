#pragma once
// Synchronisation of a version's folder with its manifests: fetch them, trust
// a matching sync marker, otherwise compare every listed file by size and
// CRC-32 on one background worker. Results that are synchronised are held in
// QVAppState::downloadedVersions.
#include "launcher/backend/schema/structs/version_sync_state_struct.h"
#include "launcher/custom_code/actions/background_work.h"
#include "launcher/custom_code/actions/game_folders.h"
#include "launcher/custom_code/actions/manifest_file_list.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// What a failed run could not do, for a short line in the operator's language;
// the details (addresses, paths) go to the day log.
enum class SyncFailure { None, Manifest, Folder };

struct SyncFilesResult
{
    VersionSyncStateStruct state;
    // Stopped before the end: not synchronised and nothing offered for download.
    bool stopped = false;
    bool markerHit = false;
    // Why the run failed (a manifest, the version's names, the folder); empty on success.
    QString error;
    SyncFailure failure = SyncFailure::None;
};

// One run of syncFiles. It stops before its next file when cancel() is called,
// when QVAppState::isSyncInProgress is cleared, or when a newer run starts; a
// stopped run never writes the marker or a held result.
class SyncFilesJob : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Fetching, Checking, Finished };

    SyncFilesJob(const QString &systemName, const QStringList &manifestUrls, QObject *parent = nullptr);
    ~SyncFilesJob() override;

    void start();
    void cancel();

    State state() const { return m_state; }
    double progress() const { return m_progress; }
    const SyncFilesResult &result() const { return m_result; }
    // The version folder, fixed when the run started ("" before).
    QString folder() const { return m_folder; }

Q_SIGNALS:
    // 0..1, at most about 30 times a second, and always the last value.
    void progressChanged(double progress);
    void finished(const SyncFilesResult &result);

private:
    struct ScanState;

    bool isStopped();
    void fetchNext();
    void manifestRead(const std::shared_ptr<const ManifestFileList> &list);
    void stopFetching();
    void manifestsFetched();
    void afterMarkerCheck(bool hit);
    void startScan();
    void scanFinished();
    void publishProgress(double value, bool force);
    void finish();
    void fail(const QString &error, SyncFailure failure = SyncFailure::Manifest);

    QString m_systemName;
    QStringList m_urls;
    qsizetype m_nextUrl = 0;
    quint64 m_generation = 0;
    bool m_cancelled = false;
    State m_state = State::Idle;
    double m_progress = 0;
    qint64 m_lastPublishMs = -1;
    QString m_zoneCode;
    VersionFolderRule m_rule;
    QString m_folder;
    std::vector<std::shared_ptr<const ManifestFileList>> m_lists;
    qsizetype m_fileCount = 0;
    QList<qint64> m_manifestCrcs;
    SyncFilesResult m_result;
    QNetworkReply *m_reply = nullptr;
    bool m_manifestTooLarge = false;
    WorkerPool m_worker;
    std::shared_ptr<ScanState> m_scan;
    QTimer m_pollTimer;
};

// Starts a run; onProgress and done run on context's thread and are dropped
// when context is gone. The job belongs to context and deletes itself after done.
SyncFilesJob *syncFiles(const QString &systemName, const QStringList &manifestUrls, QObject *context,
                        std::function<void(double)> onProgress, std::function<void(SyncFilesResult)> done);

// Sets isSynchronized of the listed version (and of the current game version
// when it is that one); false when no version has that text.
bool updateRelease(const QString &version, bool isSynchronized);
// Drops the first held result of that system name and zone code.
void removeDownloadedVersion(const QString &systemName, const QString &gameZoneCode);
