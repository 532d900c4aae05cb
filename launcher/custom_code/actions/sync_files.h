#pragma once
// Synchronisation of a version's folder with its manifests: fetch them, trust
// a matching sync marker, otherwise compare every listed file by size and
// CRC-32 on one background worker. The job takes its inputs and hands back a
// result; syncFiles() (launcher/actions/sync_version.h) is the caller that
// reads them from the app state and stores the result there.
#include "launcher/backend/schema/structs/version_sync_state_struct.h"
#include "qv_commons/background_work.h"
#include "launcher/custom_code/actions/game_folders.h"
#include "launcher/custom_code/actions/job.h"
#include "launcher/custom_code/actions/manifest_file_list.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>


// What a failed run could not do, for a short line in the operator's language;
// the details (addresses, paths) go to the day log.
enum class SyncFailure { None, Manifest, Folder };

// stopped: not synchronised and nothing offered for download. error: why the
// run failed (a manifest, the version's names, the folder).
struct SyncFilesResult : JobResult
{
    VersionSyncStateStruct state;
    bool markerHit = false;
    SyncFailure failure = SyncFailure::None;
    // The version folder the run checked ("" when it never got one), and
    // whether its manifests listed any file.
    QString folder;
    bool listedFiles = false;
};

struct SyncFilesInput
{
    QString systemName;
    QStringList manifestUrls;
    QString gameZoneCode;
    VersionFolderRule rule;
    // "ip:port" of the PIN-selected game server the version's config names,
    // "" for none (the config files are removed then).
    QString gameServerAddress;
    // Every file's CRC even when the marker matches: a check the operator asked for.
    bool fullCheck = false;
};

// One run, a Job (job.h). kill() stops it before its next file (a manifest
// fetch at once); a stopped run leaves no marker, also when the kill came
// while the marker was being written.
class SyncFilesJob : public Job
{
    Q_OBJECT
public:
    enum class State { Idle, Fetching, Checking, Finished };

    explicit SyncFilesJob(SyncFilesInput input, QObject *parent = nullptr);
    ~SyncFilesJob() override;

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

    void doStart() override;
    void doKill() override;
    JobResult &endResult() override { return m_result; }
    void sendFinished() override;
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
    State m_state = State::Idle;
    double m_progress = 0;
    qint64 m_lastPublishMs = -1;
    QString m_zoneCode;
    VersionFolderRule m_rule;
    QString m_gameServerAddress;
    bool m_fullCheck = false;
    QString m_folder;
    std::vector<std::shared_ptr<const ManifestFileList>> m_lists;
    qsizetype m_fileCount = 0;
    QList<qint64> m_manifestCrcs;
    SyncFilesResult m_result;
    // The manifest fetch in hand (0 for none).
    quint64 m_fetch = 0;
    WorkerPool m_worker;
    std::shared_ptr<ScanState> m_scan;
    QTimer m_pollTimer;
};
