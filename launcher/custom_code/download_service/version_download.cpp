/*
 * Keeps one download's list, state and progress, and runs a DownloadFilesJob over that list. The
 * files each run leaves are folded back into the list, so the next run goes on from there. follow
 * swaps in a new list and drops any run. resume checks disk room before startRun. pause kills the
 * job, whose end arrives later through runEnded. m_job and m_restartRule link a pause to a quick
 * resume: while the killed job has not yet finished, the resume is only recorded, and the new run
 * starts once runEnded has taken in the old run's files.
 */
#include "launcher/custom_code/download_service/version_download.h"

#include <QCoreApplication>

namespace {
// Counts the done files with each entry's own isDownloaded, so 10 files with 3 downloaded give 3
// of 10; the current file and its share keep their defaults.
DownloadProgress progressOf(const QList<FileManifestStruct> &files)
{
    DownloadProgress progress;
    progress.totalFiles = int(files.size());
    progress.doneFiles = int(std::count_if(files.begin(), files.end(), [](const auto &f) { return f.isDownloaded(); }));
    return progress;
}
} // namespace

VersionDownload *VersionDownload::instance()
{
    // Created once, on the first call, and parented to the application object, so a
    // QCoreApplication must exist before that first call.
    static VersionDownload *download = new VersionDownload(QCoreApplication::instance());
    return download;
}

VersionDownload::VersionDownload(QObject *parent) : QObject(parent) {}

VersionDownload::~VersionDownload()
{
    dropRun();
}

void VersionDownload::dropRun()
{
    if (!m_job)
        return;
    DownloadFilesJob *job = m_job;
    // Cleared before the kill, so nothing here takes the dropped job for the current one any more.
    m_job = nullptr;
    // A resume waiting on this run must not start over a list it no longer belongs to.
    m_restartRule.reset();
    // Its end changes nothing here: the list it ran over is gone. It deletes
    // itself once it has stopped.
    job->disconnect(this);
    job->kill();
}

void VersionDownload::follow(const Pending &pending)
{
    // The same system name and check time mean the same download, so a panel that hands the same
    // list in again does not stop a run in progress.
    if (pending.systemName == m_pending.systemName && pending.lastCheckTime == m_pending.lastCheckTime)
        return;
    dropRun();
    m_pending = pending;
    m_state = State::Idle;
    m_progress = progressOf(m_pending.files);
    Q_EMIT changed();
}

void VersionDownload::resume(const VersionFolderRule &rule, QObject *context, std::function<void(bool)> done)
{
    // Here done is not called at all.
    if (m_state == State::Downloading)
        return;
    // The guard makes the later answer do nothing once this object is gone; the name and check
    // time are kept so the answer can tell whether the list changed in the meantime.
    QPointer<VersionDownload> self(this);
    const QString systemName = m_pending.systemName;
    const std::optional<QDateTime> checked = m_pending.lastCheckTime;
    checkStorageAvailability({m_pending.systemName, m_pending.files, rule}, context,
                             [self, rule, systemName, checked, done](bool room) {
                                 // Another list taken meanwhile is not started by this answer.
                                 const bool same = self && self->m_pending.systemName == systemName
                                                   && self->m_pending.lastCheckTime == checked;
                                 if (room && same)
                                     self->startRun(rule);
                                 // done gets the disk answer itself, also when a changed list kept
                                 // this answer from starting a run.
                                 if (done)
                                     done(room);
                             });
}

void VersionDownload::startRun(const VersionFolderRule &rule)
{
    if (m_state == State::Downloading)
        return;
    // A job still set after a pause is a killed job whose end has not arrived yet; the restart
    // waits for runEnded.
    if (m_job) {
        // The paused run has not ended yet: its files done count for the next.
        m_restartRule = rule;
        m_state = State::Downloading;
        Q_EMIT changed();
        return;
    }
    // Parented to this object; the job is handed a copy of the current list and the rule.
    auto *job = new DownloadFilesJob({m_pending.systemName, m_pending.files, rule}, this);
    m_job = job;
    m_state = State::Downloading;
    connect(job, &DownloadFilesJob::progressChanged, this, [this](const DownloadProgress &progress) {
        m_progress = progress;
        Q_EMIT changed();
    });
    connect(job, &DownloadFilesJob::finished, this,
            [this, job](const DownloadFilesResult &result) { runEnded(job, result); });
    Q_EMIT changed();
    // Started only after the connections are made, so its first progress and its end reach the
    // handlers above.
    job->start();
}

void VersionDownload::pause()
{
    // Set even when no job runs, which keeps shouldAutoResume false.
    m_state = State::Paused;
    // Cancels a resume that was waiting for the end of this same run.
    m_restartRule.reset();
    if (m_job)
        m_job->kill();  // only this run's temporary file goes; verified files stay
    // Only the stored figures are cleared; while the killed job is still set, progress() keeps
    // reading the job's own figures.
    m_progress.currentFile.clear();
    m_progress.currentFileShare = 0;
    Q_EMIT changed();
}

void VersionDownload::runEnded(DownloadFilesJob *job, const DownloadFilesResult &result)
{
    // The end of a dropped or replaced job changes nothing.
    if (m_job != job)
        return;
    m_job = nullptr;
    // The result's list records which files this run finished, so the next run skips them.
    m_pending.files = result.files;
    m_progress = progressOf(m_pending.files);
    // The rule is read and cleared in one step; the state is set to Paused first because m_state
    // is still Downloading from the resume, and startRun would otherwise return at its own guard.
    if (const std::optional<VersionFolderRule> restart = std::exchange(m_restartRule, std::nullopt)) {
        // A resume came while this run was stopping: its end is no pause any more.
        m_state = State::Paused;
        startRun(*restart);
        return;
    }
    // An error or a stop leaves the download Paused, so it does not auto-resume; a clean end gives
    // Idle.
    if (!result.error.isEmpty() || result.stopped)
        m_state = State::Paused;
    else
        m_state = State::Idle;
    // changed goes out before finished, so listeners see the new state when they handle the end.
    Q_EMIT changed();
    Q_EMIT finished(result);
}
