#pragma once
// The version download the rail's panel shows, one for the program: it goes
// on when the panel closes, and a new page's panel follows it. It runs a
// DownloadFilesJob over the list and keeps what each run ended with (the files
// done), so a Retry goes on from there. It reads no app state: the panel
// hands in the list and the folder rule.
#include "launcher/custom_code/download_service/download_files_job.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <optional>

class VersionDownload : public QObject
{
    Q_OBJECT
public:
    struct Pending
    {
        QString systemName;
        QList<FileManifestStruct> files;
        // The check that found the files: with the system name, what tells one download from another.
        std::optional<QDateTime> lastCheckTime;
    };
    enum class State { Idle, Downloading, Paused };

    // The launcher's one download; tests make their own.
    static VersionDownload *instance();
    explicit VersionDownload(QObject *parent = nullptr);
    ~VersionDownload() override;

    // Takes `pending` unless it holds that download already; a run over
    // another list is stopped and its end is not heard.
    void follow(const Pending &pending);
    // Starts a run over the list unless one runs, when the disk of the version
    // folder has room; done(false) and nothing changes when it has not. A
    // paused run that is still ending is followed to its end first, and the
    // new run goes on from the files it left.
    void resume(const VersionFolderRule &rule, QObject *context, std::function<void(bool started)> done = {});
    // The run stops before its next file and its temporary file is removed.
    void pause();

    State state() const { return m_state; }
    const QString &systemName() const { return m_pending.systemName; }
    // Of the whole list: the run's own figures, as they stand, while one goes.
    const DownloadProgress &progress() const { return m_job ? m_job->progress() : m_progress; }
    bool isAllDone() const { return m_progress.doneFiles == m_progress.totalFiles; }
    // A list with files that was not paused (nor failed) goes on when a panel shows it.
    bool shouldAutoResume() const { return !m_pending.files.isEmpty() && m_state != State::Paused; }

Q_SIGNALS:
    // State or progress, at most about 30 times a second for progress.
    void changed();
    // The end of a run: result.complete when every file is done; a pause
    // gives result.stopped, a failure result.error.
    void finished(const DownloadFilesResult &result);

private:
    void startRun(const VersionFolderRule &rule);
    void runEnded(DownloadFilesJob *job, const DownloadFilesResult &result);
    void dropRun();

    Pending m_pending;
    State m_state = State::Idle;
    DownloadProgress m_progress;
    QPointer<DownloadFilesJob> m_job;
    // Set while a resume waits for the paused run's end.
    std::optional<VersionFolderRule> m_restartRule;
};
